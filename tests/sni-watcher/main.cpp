// A StatusNotifierWatcher of our own for the end-to-end tests and the benchmarks, so that they need no
// desktop's panel: run on a private bus (dbus-run-session), it takes the watcher's name, writes
// "ADDRESS PID" to STATE.address once it is ready, and appends "SERVICE PATH" to STATE.items for each
// item that registers, as a panel would learn of it. With --host it also behaves as a panel does with
// an item: on NewIcon it fetches IconPixmap, on NewToolTip the ToolTip.
//
//   sni-watcher [--host] STATE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    Watcher(QString itemsFile, bool host) : m_itemsFile(std::move(itemsFile)), m_host(host) {}
    QStringList items() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath)
    {
        // An item names its bus name (its object is then /StatusNotifierItem) or its object's path.
        const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
        const QString service = isPath ? message().service() : serviceOrPath;
        const QString path = isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        m_items << service + path;
        QFile file(m_itemsFile);
        if (file.open(QIODevice::Append)) {
            file.write((service + QLatin1Char(' ') + path + QLatin1Char('\n')).toUtf8());
            file.close();
        }
        emit StatusNotifierItemRegistered(service + path);
        if (m_host) {
            m_service = service;
            m_path = path;
            QDBusConnection bus = connection();
            const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
            bus.connect(service, path, iface, QStringLiteral("NewIcon"), this, SLOT(fetchIcon()));
            bus.connect(service, path, iface, QStringLiteral("NewToolTip"), this, SLOT(fetchToolTip()));
            fetchIcon();
            fetchToolTip();
        }
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private slots:
    void fetchIcon() { fetch(QStringLiteral("IconPixmap")); }
    void fetchToolTip() { fetch(QStringLiteral("ToolTip")); }

private:
    void fetch(const QString& property)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(m_service, m_path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << property;
        QDBusConnection::sessionBus().asyncCall(get);
    }

    QString m_itemsFile;
    bool m_host;
    QString m_service, m_path;
    QStringList m_items;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool host = argc == 3 && QByteArray(argv[1]) == "--host";
    if (argc != 2 && !host) {
        std::fprintf(stderr, "usage: sni-watcher [--host] STATE\n");
        return 2;
    }
    const QString state = QString::fromLocal8Bit(argv[argc - 1]);
    Watcher watcher(state + QStringLiteral(".items"), host);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "sni-watcher: cannot take the watcher's name\n");
        return 1;
    }
    // Written whole under another name, then renamed: a reader never sees half of it.
    QFile address(state + QStringLiteral(".address.part"));
    if (!address.open(QIODevice::WriteOnly))
        return 1;
    address.write(QByteArray(std::getenv("DBUS_SESSION_BUS_ADDRESS")) + ' ' + QByteArray::number(getpid()) + '\n');
    address.close();
    QFile::rename(address.fileName(), state + QStringLiteral(".address"));
    return app.exec();
}

#include "main.moc"
