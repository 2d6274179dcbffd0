// TTimer on the system's timers (SetTimer on a hidden window of the backend, so a tick comes through
// whichever loop runs: the program's, a popup menu's, a message box's); TImage keeps its state only.
#include "vcl/ExtCtrls.h"

#include "bridge/Window.h"
#include "vcl/Forms.h"
#include "vcl/win32/NativeTypes.h"
#include "win32/Window.h"
#include "win32/windows/NativeWindows.h"

#include <map>

namespace vcl {

namespace {

constexpr UINT WM_TIMER = 0x0113;

struct Timers {
    HWND window = nullptr;
    std::map<std::uintptr_t, TTimer*> byId;
    std::uintptr_t lastId = 0;
};

Timers& timers()
{
    static auto* t = new Timers;
    return *t;
}

HWND timerWindow()
{
    auto& t = timers();
    if (!t.window)
        t.window = platform::createWindow("TPUtilWindow", "", [](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
            if (msg != WM_TIMER)
                return 0;
            // Looked up now: a timer freed meanwhile gets nothing.
            auto& byId = timers().byId;
            if (auto it = byId.find(wParam); it != byId.end()) {
                TTimer* timer = it->second;
                Application->Guard([timer] { timer->Tick(); });
            }
            return 0;
        });
    return t.window;
}

}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), m_timer(std::make_unique<native::Timer>())
{
    m_timer->id = ++timers().lastId;
    timers().byId[m_timer->id] = this;
    update();
}

TTimer::~TTimer()
{
    if (m_timer->running)
        platform::bridge::killTimer(platform::windows::nativeWindow(timerWindow()), m_timer->id);
    timers().byId.erase(m_timer->id);
}

void TTimer::update()
{
    void* native = platform::windows::nativeWindow(timerWindow());
    if (m_timer->running)
        platform::bridge::killTimer(native, m_timer->id);
    // Setting the timer again starts a fresh interval.
    m_timer->running = m_enabled && m_interval > 0 && platform::bridge::setTimer(native, m_timer->id, m_interval);
}

// ---------------------------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner, new native::Label) {}

native::Label* TImage::label() const { return static_cast<native::Label*>(Widget()); }

void TImage::SetPictureXpm(const char* const*) {}

void TImage::SetCenter(bool) {}

bool TImage::WidgetEvent(native::Object* watched, native::Event* event)
{
    return TGraphicControl::WidgetEvent(watched, event);
}

}  // namespace vcl
