// The framework's application object and forms. The application runs the message loop (the toolkit's), owns the
// forms it creates, keeps a hidden window of its own, and guards every event handler: an escaping error
// is shown in the standard error box. A form is a top-level window with a caption, a fixed or sizeable
// border, a place on the desktop and a window class name that FindWindowA matches.
#pragma once

#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "win32/WinTypes.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

class TForm;

class TApplication {
  public:
    TApplication();
    ~TApplication();

    std::string Title; // caption of the error box and of the application's hidden window

    // The first form made by CreateForm; closing it ends Run.
    TForm* MainForm = nullptr;
    // Run shows the main form first (the tray monitor's hidden form sets this false).
    bool ShowMainForm = true;
    // The program's icon: what a window or a notification-area icon shows when it has none of its own.
    const std::unique_ptr<TIcon> Icon = std::make_unique<TIcon>();
    bool Terminated = false;
    // The application's own hidden window, registered under class "TApplication" with the title once
    // Initialize has run; null before, or when the machine keeps no window list.
    HWND Handle = nullptr;

    // Makes the toolkit's application when the program has not made one, and the hidden window. From here
    // until Run returns, SIGTERM, SIGHUP and SIGINT (log-out, kill, Ctrl+C) close the main form on the
    // message loop's thread, as its close button does, so the program ends as it always ends.
    void Initialize(int& argc, char** argv);
    // Makes a form owned by the application; the first one becomes MainForm.
    template <class T> void CreateForm(T*& reference)
    {
        reference = new T(nullptr);
        adoptForm(reference);
    }
    // Shows the main form (when ShowMainForm) and dispatches messages until Terminate; then frees the
    // forms it made, and the toolkit's application when Initialize made it.
    void Run();
    // True from the arrival of SIGTERM, SIGHUP or SIGINT (while Initialize's catching is on) until Run
    // returns: the main form closes as soon as the message loop runs again. Work that holds the loop for long (a recovery's
    // fill) looks at it between steps and stops early, so that the program still ends at once.
    bool EndingSignalled() const;
    // Ends Run's message loop (also when called before Run starts it).
    void Terminate();
    // Dispatches the messages that are waiting, then returns.
    void ProcessMessages();
    // Lets the desktop's panels read what they ask of the program's notification-area icons (a new
    // image) while a handler holds the message loop; handles no message, fires no timer. Work that holds
    // the loop for long calls it between steps, so that the icon it shows meanwhile reaches every panel.
    void AnswerNotificationArea();

    // Shows the exception's message in the standard error box (the machine's Dialogs service, or
    // standard error when the machine has none).
    void ShowException(const std::exception& e);
    void HandleException(std::exception_ptr e);

    // The window the program's dialogs belong to: the active form, else the form shown last that is
    // still visible; null when the program shows no form (the tray monitor).
    native::Widget* DialogOwner() const;

    // Runs `handler` as the framework runs an event handler: an escaping exception is shown, not
    // propagated.
    template <class F> void Guard(F&& handler)
    {
        try {
            std::forward<F>(handler)();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }

  private:
    void adoptForm(TForm* form);
    void catchEndingSignals();
    void releaseEndingSignals();
    void closeOnSignal();

    std::vector<TForm*> m_forms;
    std::unique_ptr<native::SocketNotifier> m_signalNotifier;
    std::unique_ptr<native::Application> m_qtApp;
    int m_argc = 0;
};

extern TApplication* Application; // the one application object of the program

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter };
enum TFormStyle { fsNormal, fsStayOnTop };

class TForm : public TWinControl {
  public:
    // `className` is the window class the form registers under ("TForm1"), with its caption, from the
    // moment it is made until it is freed, shown or not.
    TForm(TComponent* AOwner, const std::string& className);
    ~TForm() override;

    HWND Handle() const { return m_handle; }
    const std::string& ClassName() const { return m_className; }

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position);
    TFormStyle FormStyle() const { return m_formStyle; }
    // fsStayOnTop keeps the window above all others; the change shows at once on a visible window.
    void SetFormStyle(TFormStyle style);

    // The window's icon, from an image in XPM form (as a resource compiled into the program).
    void SetIconXpm(const char* const* xpm);

    void SetVisible(bool visible) override;
    void Show();
    void Hide();
    // Hides the form; closing the main form ends the application. The title bar's close button does
    // the same.
    void Close();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

  protected:
    // Called by the form class once its controls are made (as the framework does after loading a
    // form): chains the tab order and runs OnCreate under the application's guard.
    void DoCreate();
    bool WidgetEvent(native::Object* watched, native::Event* event) override;

  private:
    void applyWindowFlags();
    void placeOnDesktop();

    std::string m_className;
    std::string m_caption;
    HWND m_handle = nullptr;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition m_position = poDesigned;
    TFormStyle m_formStyle = fsNormal;
    bool m_placed = false;
};

} // namespace vcl
