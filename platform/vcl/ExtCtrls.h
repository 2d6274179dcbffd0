// The framework's timer and image.
#pragma once

#include "vcl/Controls.h"

#include <memory>

namespace vcl {

// Ticks every Interval milliseconds on the user-interface thread while Enabled (the default), also
// inside modal loops. Switching it on, or changing the interval, starts a fresh interval; switching it
// on when it is on changes nothing. Each tick runs OnTimer under the application's guard.
class TTimer : public TComponent {
  public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned interval);

    TNotifyEvent OnTimer;

    // Runs OnTimer as one tick does (for the program's own use and for tests, whose time is not real).
    void Tick();

  private:
    void update();

    std::unique_ptr<native::Timer> m_timer;
    bool m_enabled = true;
    unsigned m_interval = 1000;
};

// A picture on a form.
class TImage : public TGraphicControl {
  public:
    explicit TImage(TComponent* AOwner);
    // The picture, from an image in XPM form; shown at its own size from the top left, or centred.
    void SetPictureXpm(const char* const* xpm);
    void SetCenter(bool center);

    TNotifyEvent OnClick;

  protected:
    bool WidgetEvent(native::Object* watched, native::Event* event) override;

  private:
    native::Label* label() const;
};

} // namespace vcl
