// A desktop notification server of our own for the end-to-end tests, so that they need no desktop: on
// the session bus it names (a private one), it takes org.freedesktop.Notifications, writes "PID" to
// STATE.ready once it is ready, and appends one line to STATE.calls for each Notify call, the fields
// separated by tabs: application name, icon, summary, body, the "desktop-entry" hint.
//
//   notification-server STATE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

class Server : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit Server(QString callsFile) : m_callsFile(std::move(callsFile)) {}

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        (void)actions;
        (void)expireTimeout;
        const QString entry = hints.value(QStringLiteral("desktop-entry")).toString();
        const QStringList fields = {appName, appIcon, summary, body, entry};
        QFile file(m_callsFile);
        if (file.open(QIODevice::Append)) {
            file.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
            file.close();
        }
        return replacesId ? replacesId : ++m_lastId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Pelmora tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notification-server");
    }

private:
    QString m_callsFile;
    uint m_lastId = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: notification-server STATE\n");
        return 2;
    }
    const QString state = QString::fromLocal8Bit(argv[1]);
    Server server(state + QStringLiteral(".calls"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    if (!bus.registerObject(path, &server, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification-server: cannot take the notification server's name\n");
        return 1;
    }
    // Written whole under another name, then renamed: a reader never sees half of it.
    QFile ready(state + QStringLiteral(".ready.part"));
    if (!ready.open(QIODevice::WriteOnly))
        return 1;
    ready.write(QByteArray::number(getpid()) + '\n');
    ready.close();
    QFile::rename(ready.fileName(), state + QStringLiteral(".ready"));
    return app.exec();
}

#include "main.moc"
