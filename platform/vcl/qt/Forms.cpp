#include "vcl/Forms.h"

#include "Machine.h"
#include "services/Dialogs.h"
#include "services/NotificationArea.h"
#include "services/WindowList.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace vcl {

namespace {
TApplication g_application;
// Every form alive, the one shown last at the end.
std::vector<TForm*> g_formsByShowing;

// The signals that ask a program to end, and what they did before the application took them. A signal
// handler may do next to nothing: it writes one byte into a pipe, and the message loop, watching the
// other end, does the closing on its own thread.
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction g_previous[std::size(EndingSignals)];
int g_signalPipe[2] = {-1, -1};
// Set by the handler as well, for work that holds the loop and cannot wait for the pipe to be read.
volatile std::sig_atomic_t g_endingSignalled = 0;

extern "C" void onEndingSignal(int)
{
    g_endingSignalled = 1;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}
}

TApplication* Application = &g_application;

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    // Run frees the forms and the Qt application. A program that ends without running its loop leaves
    // them to the system rather than tearing Qt down among the program's last static objects.
    (void)m_qtApp.release();
}

void TApplication::Initialize(int& argc, char** argv)
{
    if (!qApp) {
        m_argc = argc;
        m_qtApp = std::make_unique<QApplication>(argc, argv);
    }
    if (!Handle)
        if (auto* windows = platform::machine().windows)
            Handle = windows->add("TApplication", Title);
    catchEndingSignals();
}

void TApplication::catchEndingSignals()
{
    if (m_signalNotifier || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_endingSignalled = 0;
    m_signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_signalNotifier.get(), &QSocketNotifier::activated, [this] { closeOnSignal(); });
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
        ::sigaction(EndingSignals[i], &action, &g_previous[i]);
}

void TApplication::releaseEndingSignals()
{
    if (!m_signalNotifier)
        return;
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
        ::sigaction(EndingSignals[i], &g_previous[i], nullptr);
    m_signalNotifier.reset();
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
    g_endingSignalled = 0;
}

bool TApplication::EndingSignalled() const
{
    return g_endingSignalled != 0;
}

void TApplication::closeOnSignal()
{
    char bytes[16];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // The main form closes as its close button closes it; before there is one, the loop never starts.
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
    if (qApp) {
        // The main form's closing ends the loop, not the last window's: the tray monitor has none shown.
        qApp->setQuitOnLastWindowClosed(false);
        if (MainForm && ShowMainForm && !Terminated)
            MainForm->Show();
        if (!Terminated)
            QApplication::exec();
    }
    // Last made, first freed, while the Qt application is still there for them.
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
    m_qtApp.reset();
}

void TApplication::Terminate()
{
    Terminated = true;
    if (qApp)
        QCoreApplication::quit();
}

void TApplication::ProcessMessages()
{
    if (qApp)
        QCoreApplication::processEvents();
}

QWidget* TApplication::DialogOwner() const
{
    // Only a form owns a dialog: a popup menu or a box that happens to be active goes away under it.
    QWidget* active = QApplication::activeWindow();
    for (TForm* form : g_formsByShowing)
        if (active && form->Widget() == active && active->isVisible())
            return active;
    for (auto it = g_formsByShowing.rbegin(); it != g_formsByShowing.rend(); ++it)
        if ((*it)->Widget() && (*it)->Widget()->isVisible())
            return (*it)->Widget();
    return nullptr;
}

// --- TForm -----------------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner, const std::string& className)
    : TWinControl(AOwner, new QWidget(nullptr, Qt::Window)), m_className(className)
{
    Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
    SetFont(TFont{});
    SetBounds(0, 0, 320, 240);
    applyWindowFlags();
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
    // The form's components go while its window still stands, so none of them sees a torn-down parent.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    if (m_handle)
        if (auto* windows = platform::machine().windows)
            windows->remove(m_handle);
}

void TForm::SetCaption(const std::string& caption)
{
    m_caption = caption;
    if (Widget())
        Widget()->setWindowTitle(QString::fromStdString(caption));
    if (m_handle)
        if (auto* windows = platform::machine().windows)
            windows->setCaption(m_handle, caption);
}

void TForm::SetClientWidth(int width)
{
    SetBounds(Left(), Top(), width, Height());
    applyWindowFlags();
}

void TForm::SetClientHeight(int height)
{
    SetBounds(Left(), Top(), Width(), height);
    applyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style;
    applyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    m_borderIcons = icons;
    applyWindowFlags();
}

void TForm::SetPosition(TPosition position)
{
    m_position = position;
}

void TForm::SetFormStyle(TFormStyle style)
{
    if (style == m_formStyle)
        return;
    m_formStyle = style;
    applyWindowFlags();
}

void TForm::applyWindowFlags()
{
    QWidget* w = Widget();
    if (!w)
        return;
    Qt::WindowFlags flags = Qt::Window;
    if (m_borderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_borderIcons & biSystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((m_borderIcons & biMinimize) && m_borderStyle != bsDialog)
            flags |= Qt::WindowMinimizeButtonHint;
        if ((m_borderIcons & biMaximize) && m_borderStyle == bsSizeable)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (m_formStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;

    if (m_borderStyle == bsSizeable) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        w->setFixedSize(Width(), Height());
    }

    if (flags == w->windowFlags())
        return;
    if (w->isVisible() && w->windowHandle()) {
        // Changing the flags of a shown window through the widget would hide it; the native window
        // takes the new stacking at once instead.
        w->overrideWindowFlags(flags);
        w->windowHandle()->setFlags(flags);
    } else {
        w->setWindowFlags(flags);
    }
}

void TForm::SetIconXpm(const char* const* xpm)
{
    if (Widget())
        Widget()->setWindowIcon(QIcon(QPixmap(xpm)));
}

void TForm::placeOnDesktop()
{
    if (m_placed || !Widget())
        return;
    m_placed = true;
    if (m_position == poDesigned)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desk = screen->geometry();
    SetBounds(desk.x() + (desk.width() - Width()) / 2, desk.y() + (desk.height() - Height()) / 2, Width(),
              Height());
}

void TForm::Show()
{
    std::erase(g_formsByShowing, this);
    g_formsByShowing.push_back(this);
    placeOnDesktop();
    TControl::SetVisible(true);
    if (QWidget* w = Widget()) {
        w->show();
        // Headless there is no stacking to change and no focus to take.
        if (QGuiApplication::platformName() != "offscreen") {
            w->raise();
            w->activateWindow();
        }
    }
}

void TForm::Hide()
{
    TControl::SetVisible(false);
    if (Widget())
        Widget()->hide();
}

void TForm::DoCreate()
{
    nameControlsByLabels(this);
    ApplyTabOrder();
    if (OnCreate)
        Application->Guard([this] { OnCreate(this); });
}

bool TForm::WidgetEvent(QObject* watched, QEvent* event)
{
    if (watched == Widget() && event->type() == QEvent::Close) {
        // The title bar's close button: the form closes as Close() closes it.
        event->accept();
        Application->Guard([this] { Close(); });
        return true;
    }
    return TWinControl::WidgetEvent(watched, event);
}

} // namespace vcl
