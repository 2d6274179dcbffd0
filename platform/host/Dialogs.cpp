#include "host/Dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFileDialog>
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

}  // namespace

void HostDialogs::showError(const std::string& title, const std::string& message)
{
    if (headless()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.exec();
}

DialogButton HostDialogs::confirm(const std::string& title, const std::string& message, DialogType type,
                                  DialogButton defaultButton)
{
    if (headless()) {
        std::fprintf(stderr, "%s: %s (answered No: no screen)\n", title.c_str(), message.c_str());
        return DialogButton::No;
    }
    QMessageBox box(iconOf(type), QString::fromStdString(title), QString::fromStdString(message),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(defaultButton == DialogButton::No ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? DialogButton::Yes : DialogButton::No;
}

std::optional<std::string> HostDialogs::openFile(const std::string& title, const std::string& filter,
                                                 const std::string& initial)
{
    if (headless())
        return std::nullopt;
    const QString chosen = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(title),
                                                        QString::fromStdString(initial), qtFilter(filter));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

}  // namespace platform::host
