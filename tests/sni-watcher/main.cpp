// A StatusNotifierWatcher of our own for the end-to-end tests and the benchmarks, so that they need no
// desktop's panel: run on a private bus (dbus-run-session), it takes the watcher's name, writes
// "ADDRESS PID" to STATE.address once it is ready, and appends "SERVICE PATH" to STATE.items for each
// item that registers, as a panel would learn of it. With --host it also behaves as a panel does with
// an item: on NewIcon it fetches IconPixmap, on NewToolTip the ToolTip, and notes each answer as it
// arrives: the largest image of each IconPixmap answer as STATE.icon-N.png (N counting from 1, written
// whole before the next answer is taken) and the title of each ToolTip answer as a line of
// STATE.tooltips. With --hostless no panel has registered as a host yet (IsStatusNotifierHostRegistered
// is false) until one calls RegisterStatusNotifierHost.
//
//   sni-watcher [--host | --hostless] STATE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QImage>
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
    Watcher(QString state, bool host, bool hostless)
        : m_state(std::move(state)), m_itemsFile(m_state + QStringLiteral(".items")), m_host(host),
          m_hostRegistered(!hostless)
    {
    }
    QStringList items() const { return m_items; }
    bool hostRegistered() const { return m_hostRegistered; }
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
    void RegisterStatusNotifierHost(const QString&)
    {
        m_hostRegistered = true;
        emit StatusNotifierHostRegistered();
    }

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
        auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this, property](QDBusPendingCallWatcher* answer) {
            answer->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *answer;
            if (reply.isError())
                return;
            const QDBusArgument arg = reply.value().variant().value<QDBusArgument>();
            if (property == QLatin1String("IconPixmap"))
                noteIcon(arg);
            else
                noteToolTip(arg);
        });
    }

    // a(iiay): ARGB32 pixels in network byte order.
    static QImage largest(const QDBusArgument& arg)
    {
        QImage image;
        arg.beginArray();
        while (!arg.atEnd()) {
            int width = 0, height = 0;
            QByteArray pixels;
            arg.beginStructure();
            arg >> width >> height >> pixels;
            arg.endStructure();
            if (width <= image.width() || width <= 0 || height <= 0 || pixels.size() < width * height * 4)
                continue;
            image = QImage(width, height, QImage::Format_ARGB32);
            const auto* p = reinterpret_cast<const uchar*>(pixels.constData());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, p += 4)
                    image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
        }
        arg.endArray();
        return image;
    }

    void noteIcon(const QDBusArgument& arg)
    {
        const QString name = m_state + QStringLiteral(".icon-%1.png").arg(++m_icons);
        largest(arg).save(name + QStringLiteral(".part"), "PNG");
        QFile::rename(name + QStringLiteral(".part"), name);
    }

    // (s a(iiay) s s): icon name, icon pixmaps, title, text.
    void noteToolTip(const QDBusArgument& arg)
    {
        QString iconName, title, text;
        arg.beginStructure();
        arg >> iconName;
        largest(arg);
        arg >> title >> text;
        arg.endStructure();
        QFile file(m_state + QStringLiteral(".tooltips"));
        if (file.open(QIODevice::Append))
            file.write((title + QLatin1Char('\n')).toUtf8());
    }

    QString m_state;
    QString m_itemsFile;
    bool m_host;
    bool m_hostRegistered;
    int m_icons = 0;
    QString m_service, m_path;
    QStringList m_items;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool host = argc == 3 && QByteArray(argv[1]) == "--host";
    const bool hostless = argc == 3 && QByteArray(argv[1]) == "--hostless";
    if (argc != 2 && !host && !hostless) {
        std::fprintf(stderr, "usage: sni-watcher [--host | --hostless] STATE\n");
        return 2;
    }
    const QString state = QString::fromLocal8Bit(argv[argc - 1]);
    Watcher watcher(state, host, hostless);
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
