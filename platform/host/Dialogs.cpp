#include "host/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

namespace platform::host {

namespace {

QMessageBox::Icon iconOf(DialogType type)
{
    switch (type) {
    case DialogType::Warning: return QMessageBox::Warning;
    case DialogType::Error: return QMessageBox::Critical;
    case DialogType::Information: return QMessageBox::Information;
    case DialogType::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// "Microsoft Waveform Audio (*.WAV)|*.wav" → "Microsoft Waveform Audio (*.WAV) (*.wav)": Qt takes the
// patterns from the parentheses, so the framework's pattern part is appended in Qt's form.
QString qtFilter(const std::string& filter)
{
    const auto bar = filter.find('|');
    if (bar == std::string::npos)
        return QString::fromStdString(filter);
    const QString label = QString::fromStdString(filter.substr(0, bar));
    QString patterns = QString::fromStdString(filter.substr(bar + 1));
    patterns.replace(';', ' ');
    return label + " (" + patterns + ")";
}

// Without a screen (the offscreen platform) a modal box would wait for ever for a click nobody can make:
// the message goes to standard error instead, and a question is answered No.
bool headless()
{
    return !qApp || QGuiApplication::platformName() == QLatin1String("offscreen");
}

// A dialog with an owner is a child window of it, so the window manager keeps it above the owner; an
// owner that stays on top would still cover an ordinary dialog on some desktops, so the dialog stays on
// top as well. Without an owner (the tray monitor shows no window) nothing brings the dialog forward,
// so it raises and activates itself once shown.
template <class Base> class OwnedDialog : public Base {
public:
    using Base::Base;

protected:
    void showEvent(QShowEvent* event) override
    {
        Base::showEvent(event);
        if (!this->parentWidget()) {
            this->raise();
            this->activateWindow();
        }
    }
};

void keepAbove(QWidget* dialog, QWidget* owner)
{
    if (owner && (owner->window()->windowFlags() & Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

QWidget* ownerWindow(QWidget* owner)
{
    return owner ? owner->window() : nullptr;
}

}  // namespace

std::unique_ptr<QMessageBox> makeErrorBox(QWidget* owner, const std::string& title, const std::string& message)
{
    auto box = std::make_unique<OwnedDialog<QMessageBox>>(QMessageBox::Critical, QString::fromStdString(title),
                                                          QString::fromStdString(message), QMessageBox::Ok,
                                                          ownerWindow(owner));
    keepAbove(box.get(), owner);
    return box;
}

std::unique_ptr<QMessageBox> makeQuestionBox(QWidget* owner, const std::string& title, const std::string& message,
                                             DialogType type, DialogButton defaultButton)
{
    auto box = std::make_unique<OwnedDialog<QMessageBox>>(iconOf(type), QString::fromStdString(title),
                                                          QString::fromStdString(message),
                                                          QMessageBox::Yes | QMessageBox::No, ownerWindow(owner));
    box->setDefaultButton(defaultButton == DialogButton::No ? QMessageBox::No : QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    keepAbove(box.get(), owner);
    return box;
}

DialogButton answerOf(int result)
{
    return result == QMessageBox::Yes ? DialogButton::Yes : DialogButton::No;
}

void HostDialogs::showError(QWidget* owner, const std::string& title, const std::string& message)
{
    if (headless()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
        return;
    }
    makeErrorBox(owner, title, message)->exec();
}

DialogButton HostDialogs::confirm(QWidget* owner, const std::string& title, const std::string& message,
                                  DialogType type, DialogButton defaultButton)
{
    if (headless()) {
        std::fprintf(stderr, "%s: %s (answered No: no screen)\n", title.c_str(), message.c_str());
        return DialogButton::No;
    }
    return answerOf(makeQuestionBox(owner, title, message, type, defaultButton)->exec());
}

std::optional<std::string> HostDialogs::openFile(QWidget* owner, const std::string& title,
                                                 const std::string& filter, const std::string& initial)
{
    if (headless())
        return std::nullopt;
    OwnedDialog<QFileDialog> dialog(ownerWindow(owner), QString::fromStdString(title),
                                    QString::fromStdString(initial), qtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    keepAbove(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

}  // namespace platform::host
