// The framework's speed button: a small button that shows a picture, never takes the keyboard focus,
// and draws its picture as a grey outline while it is disabled.
#pragma once

#include "vcl/Controls.h"

namespace vcl {

class TSpeedButton : public TGraphicControl {
  public:
    explicit TSpeedButton(TComponent* AOwner);

    // The picture, from an image in XPM form (a resource compiled into the program). Its disabled look
    // is made from it: every dark pixel becomes grey with a white edge below and to the right, and
    // light pixels vanish, so a picture drawn with a dark outline turns into a grey outline.
    void SetGlyphXpm(const char* const* xpm);

    // A user's click runs OnClick under the application's guard; Click() runs it directly.
    void Click();
    TNotifyEvent OnClick;

  private:
    native::ToolButton* button() const;
};

} // namespace vcl
