// The application object and forms in the native backend: the system's message loop, the guard, and
// the ending requests of Windows (console control events, the end of the user's session) closing the
// main form as its close button would. Forms are registered under their class name as real windows, so
// another process finds them with FindWindowA.
#include "vcl/Forms.h"

#include "Machine.h"
#include "bridge/Window.h"
#include "services/Dialogs.h"
#include "services/NotificationArea.h"
#include "services/WindowList.h"
#include "vcl/win32/NativeTypes.h"
#include "win32/Window.h"
#include "win32/windows/NativeWindows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace vcl {

namespace {

TApplication g_application;
std::vector<TForm*> g_formsByShowing;

// The window the ending requests are posted to from the system's thread, and the message they carry.
constexpr UINT EndingMessage = WM_USER + 1;
HWND g_endingWindow = nullptr;
std::atomic<void*> g_endingNative{nullptr};
std::atomic<bool> g_endingSignalled{false};
// Set once Run has freed the forms, so a closing console waits for the program's own end.
std::atomic<bool> g_runEnded{false};
bool g_looping = false;

// How long a console's close, log-off or shut-down event waits for the program to end before the
// system ends it: well inside the system's own grace period.
constexpr auto EndingGrace = std::chrono::seconds(4);

bool onConsoleControl(std::uint32_t event)
{
    g_endingSignalled = true;
    if (void* native = g_endingNative.load())
        platform::bridge::postMessage(native, EndingMessage, 0, 0);
    // Ctrl+C and Ctrl+Break leave the process running: the loop ends it. The others end the process
    // as soon as this returns.
    if (event >= 2) {
        const auto deadline = std::chrono::steady_clock::now() + EndingGrace;
        while (!g_runEnded && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

TApplication* Application = &g_application;

TApplication::TApplication() = default;

TApplication::~TApplication() { (void)m_qtApp.release(); }

void TApplication::Initialize(int& argc, char**)
{
    m_argc = argc;
    if (!Handle)
        if (auto* windows = platform::machine().windows)
            Handle = windows->add("TApplication", Title);
    catchEndingSignals();
}

void TApplication::catchEndingSignals()
{
    if (m_signalNotifier)
        return;
    m_signalNotifier = std::make_unique<native::SocketNotifier>();
    g_endingSignalled = false;
    g_runEnded = false;
    g_endingWindow = platform::createWindow("TPUtilWindow", "", [this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == EndingMessage)
            closeOnSignal();
        return 0;
    });
    g_endingNative = platform::windows::nativeWindow(g_endingWindow);
    platform::windows::onSessionEnd([this] {
        g_endingSignalled = true;
        closeOnSignal();
    });
    static const bool handlerSet = [] {
        platform::bridge::onConsoleControl(onConsoleControl);
        return true;
    }();
    (void)handlerSet;
}

void TApplication::releaseEndingSignals()
{
    if (!m_signalNotifier)
        return;
    g_endingNative = nullptr;
    platform::destroyWindow(g_endingWindow);
    g_endingWindow = nullptr;
    platform::windows::onSessionEnd(nullptr);
    m_signalNotifier.reset();
    g_endingSignalled = false;
}

bool TApplication::EndingSignalled() const { return g_endingSignalled; }

void TApplication::closeOnSignal()
{
    Guard([this] {
        if (MainForm)
            MainForm->Close();
        else
            Terminate();
    });
}

void TApplication::adoptForm(TForm* form)
{
    m_forms.push_back(form);
    if (!MainForm)
        MainForm = form;
}

void TApplication::Run()
{
    if (MainForm && ShowMainForm && !Terminated)
        MainForm->Show();
    // Until the quit that Terminate posts arrives: one left in the queue would end the next loop at once.
    g_looping = true;
    if (!Terminated)
        while (platform::bridge::waitAndDispatch()) {
        }
    g_looping = false;
    while (!m_forms.empty()) {
        TForm* form = m_forms.back();
        m_forms.pop_back();
        delete form;
    }
    MainForm = nullptr;
    if (Handle) {
        if (auto* windows = platform::machine().windows)
            windows->remove(Handle);
        Handle = nullptr;
    }
    releaseEndingSignals();
    g_runEnded = true;
}

void TApplication::Terminate()
{
    Terminated = true;
    // Wakes the loop (or a modal one inside it, which passes the request on); before the loop runs
    // there is nothing to wake, and a quit left queued would end the next loop at once.
    if (g_looping)
        platform::bridge::postQuit();
}

void TApplication::ProcessMessages()
{
    if (!platform::bridge::dispatchWaiting()) {
        Terminated = true;
        platform::bridge::postQuit();
    }
}

native::Widget* TApplication::DialogOwner() const { return nullptr; }

// --- TForm -----------------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner, const std::string& className)
    : TWinControl(AOwner, new native::Widget), m_className(className)
{
    SetFont(TFont{});
    SetBounds(0, 0, 320, 240);
    // Registered as soon as it exists, shown or hidden, as a window is from its creation.
    if (auto* windows = platform::machine().windows)
        m_handle = windows->add(m_className, m_caption);
    g_formsByShowing.push_back(this);
}

TForm::~TForm()
{
    std::erase(g_formsByShowing, this);
    if (OnDestroy)
        Application->Guard([this] { OnDestroy(this); });
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    if (m_handle)
        if (auto* windows = platform::machine().windows)
            windows->remove(m_handle);
}

void TForm::SetCaption(const std::string& caption)
{
    m_caption = caption;
    if (m_handle)
        if (auto* windows = platform::machine().windows)
            windows->setCaption(m_handle, caption);
}

void TForm::SetClientWidth(int width) { SetBounds(Left(), Top(), width, Height()); }

void TForm::SetClientHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TForm::SetBorderStyle(TFormBorderStyle style) { m_borderStyle = style; }

void TForm::SetBorderIcons(TBorderIcons icons) { m_borderIcons = icons; }

void TForm::SetPosition(TPosition position) { m_position = position; }

void TForm::SetFormStyle(TFormStyle style) { m_formStyle = style; }

void TForm::applyWindowFlags() {}

void TForm::SetIconXpm(const char* const*) {}

void TForm::placeOnDesktop() { m_placed = true; }

void TForm::Show()
{
    std::erase(g_formsByShowing, this);
    g_formsByShowing.push_back(this);
    placeOnDesktop();
    TControl::SetVisible(true);
}

void TForm::Hide() { TControl::SetVisible(false); }

void TForm::DoCreate()
{
    ApplyTabOrder();
    if (OnCreate)
        Application->Guard([this] { OnCreate(this); });
}

bool TForm::WidgetEvent(native::Object* watched, native::Event* event)
{
    return TWinControl::WidgetEvent(watched, event);
}

}  // namespace vcl
