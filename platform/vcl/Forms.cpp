#include "vcl/Forms.h"

#include "Machine.h"
#include "services/Dialogs.h"
#include "services/WindowList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace vcl {

namespace {
TApplication g_application;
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

void TApplication::ShowException(const std::exception& e)
{
    if (auto* dialogs = platform::machine().dialogs)
        dialogs->showError(Title, e.what());
    else
        std::fprintf(stderr, "%s: %s\n", Title.c_str(), e.what());
}

void TApplication::HandleException(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        ShowException(ex);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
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
}

TForm::~TForm()
{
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

void TForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

void TForm::Show()
{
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

void TForm::Close()
{
    Hide();
    if (Application->MainForm == this)
        Application->Terminate();
}

void TForm::DoCreate()
{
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
