/*
 * Publishes the program's tray icon on the session D-Bus as an org.kde.StatusNotifierItem. An
 * adaptor exports the item's properties and turns the host's clicks into activate() and
 * showMenu(). setPublished() registers the object and a service name, then asks the watcher to
 * register the item; once that succeeds, askForHost() asks whether a host shows items, and
 * setHosted() reports each change through hostedChanged(). m_registration rises with each publish
 * change and each change of watcher owner, so replies from an earlier round are dropped.
 * qtDocksOnBus() asks the same host question synchronously, without an item.
 */
#include "ui/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QtEndian>

namespace ui {

namespace {

// The watcher's bus name also serves as its interface name, in the registration call and in the
// signal subscriptions.
const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString ItemPath = QStringLiteral("/StatusNotifierItem");

// Asks the watcher whether a notification area (a host) shows its items.
QDBusMessage hostQuestion()
{
    // Reads the watcher's property through the standard Properties interface; the reply is a
    // variant holding a bool, read the same way by askForHost() and qtDocksOnBus().
    QDBusMessage get = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false); // no watcher is started for the question
    return get;
}

// One picture of the icon as the protocol carries it (a(iiay)): ARGB32, each pixel big-endian.
struct BusImage
{
    qint32 width = 0;
    qint32 height = 0;
    // width × height × 4 bytes, e.g. 1024 for a 16 × 16 picture.
    QByteArray argb;
};
using BusImages = QList<BusImage>;

// The tooltip ((sa(iiay)ss)): an icon name, pictures, a title and a longer text.
struct BusToolTip
{
    QString iconName;
    BusImages images;
    QString title;
    QString text;
};

// These operators give the structs their bus signatures; qDBusRegisterMetaType in the constructor
// needs both directions.
QDBusArgument& operator<<(QDBusArgument& argument, const BusImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const BusToolTip& tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.images << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusToolTip& tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.images >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace ui

// Q_DECLARE_METATYPE must stand outside any namespace, hence the namespaces closed around it.
Q_DECLARE_METATYPE(ui::BusImage)
Q_DECLARE_METATYPE(ui::BusToolTip)

namespace ui {

namespace {

// The sizes panels draw tray icons at; a host picks the nearest.
BusImages busImages(const QIcon& icon)
{
    BusImages images;
    // A size whose pixmap is null is skipped, so the list can hold fewer than four pictures.
    for (const int side : {16, 22, 32, 48}) {
        // The picture's own size is sent, not `side`, since a pixmap can come out smaller than
        // asked.
        const QImage image = icon.pixmap(side).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        BusImage bus{image.width(), image.height(), {}};
        // Sized in qsizetype so the product is not computed in int.
        bus.argb.resize(qsizetype{image.width()} * image.height() * 4);
        char* out = bus.argb.data();
        for (int y = 0; y < image.height(); ++y) {
            // ARGB32 keeps each pixel as a native-endian 0xAARRGGBB word; writing it big-endian
            // puts the bytes A, R, G, B in order on any host.
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4)
                qToBigEndian(line[x], out);
        }
        images.append(bus);
    }
    return images;
}

// The org.kde.StatusNotifierItem interface of the item's object.
class ItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category CONSTANT)
    Q_PROPERTY(QString Id READ id CONSTANT)
    Q_PROPERTY(QString Title READ title CONSTANT)
    Q_PROPERTY(QString Status READ status CONSTANT)
    Q_PROPERTY(int WindowId READ windowId CONSTANT)
    Q_PROPERTY(QString IconName READ iconName CONSTANT)
    Q_PROPERTY(ui::BusImages IconPixmap READ iconPixmap CONSTANT)
    Q_PROPERTY(ui::BusToolTip ToolTip READ toolTip CONSTANT)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu CONSTANT)

public:
    // The pictures are made once, here; IconPixmap returns that copy on every read.
    explicit ItemAdaptor(StatusNotifierItem& item)
        : QDBusAbstractAdaptor(&item), m_item(item), m_images(busImages(item.icon()))
    {
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("velmora"); }
    QString title() const { return m_item.title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return {}; } // the pictures say it: no theme has the icon
    BusImages iconPixmap() const { return m_images; }
    BusToolTip toolTip() const { return {{}, {}, m_item.title(), {}}; }
    bool itemIsMenu() const { return false; } // a click does what it does on the tray icon

public slots:
    // The host's coordinates are ignored; the click does what a click on the tray icon does.
    void Activate(int, int) { m_item.activate(); }
    void SecondaryActivate(int, int) {}
    void ContextMenu(int, int) { m_item.showMenu(); }
    void Scroll(int, const QString&) {}

private:
    StatusNotifierItem& m_item;
    BusImages m_images;
};

} // namespace

StatusNotifierItem::StatusNotifierItem(const QIcon& icon, const QString& title, QMenu& menu,
                                       QObject* parent)
    : QObject(parent), m_icon(icon), m_title(title), m_menu(menu),
      m_bus(QDBusConnection::sessionBus()),
      m_serviceName(QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                        .arg(QCoreApplication::applicationPid())),
      m_watcherName(WatcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    // Registered before anything on the bus can read IconPixmap or ToolTip.
    qDBusRegisterMetaType<BusImage>();
    qDBusRegisterMetaType<BusImages>();
    qDBusRegisterMetaType<BusToolTip>();
    new ItemAdaptor(*this); // owned by this object, which the bus exports with it
    // A watcher that ends forgets its items: one that comes, or comes back, is told again.
    connect(&m_watcherName, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // Nothing is registered while unpublished, so a watcher coming or going changes
                // nothing.
                if (!m_published)
                    return;
                // Also drops a pending host answer, which setHosted(false) would otherwise
                // overturn.
                ++m_registration; // a reply still to come is from the watcher that went
                m_registered = false;
                setHosted(false);
                // An empty owner means the watcher left: the item stays unhosted until one comes.
                if (!newOwner.isEmpty())
                    registerWithWatcher();
            });
    // A host appearing or leaving prompts a new question; askForHost() ignores it until the
    // watcher has accepted the item.
    for (const char* news : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(WatcherService, WatcherPath, WatcherService, QLatin1String(news), this,
                      SLOT(askForHost()));
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Quietly: whoever listens is being destroyed too.
    if (m_published) {
        // Only the bus registrations are undone: no hostedChanged() is emitted here.
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(ItemPath);
    }
}

void StatusNotifierItem::setPublished(bool published)
{
    // Without a bus connection the item stays unpublished, and a repeated request is ignored.
    if (published == m_published || !m_bus.isConnected())
        return;
    m_published = published;
    // Any registration or host reply still pending belongs to the previous state and is dropped.
    ++m_registration;
    if (published) {
        // Only the adaptor's properties and slots are exported, under ItemPath.
        m_bus.registerObject(ItemPath, this, QDBusConnection::ExportAdaptors);
        m_bus.registerService(m_serviceName);
        registerWithWatcher();
    } else {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(ItemPath);
        m_registered = false;
        setHosted(false);
    }
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, WatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // Without a watcher the call fails at once: the bus must not start one for it.
    call.setAutoStartService(false);
    // Captured now and compared when the reply comes, to tell a stale reply.
    const unsigned registration = m_registration;
    auto* reply = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [this, registration](QDBusPendingCallWatcher* finished) {
                // deleteLater, as the watcher is still inside its own signal.
                finished->deleteLater();
                // A failed registration leaves the item unregistered and unhosted; only a new
                // watcher owner tries again.
                if (registration != m_registration || finished->isError())
                    return;
                m_registered = true;
                askForHost();
            });
}

void StatusNotifierItem::askForHost()
{
    if (!m_registered)
        return;
    const unsigned registration = m_registration;
    auto* reply = new QDBusPendingCallWatcher(m_bus.asyncCall(hostQuestion()), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [this, registration](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // An error reply is not valid and so counts as not hosted.
                const QDBusPendingReply<QDBusVariant> host = *finished;
                if (registration == m_registration)
                    setHosted(host.isValid() && host.value().variant().toBool());
            });
}

void StatusNotifierItem::setHosted(bool hosted)
{
    if (hosted == m_hosted)
        return;
    m_hosted = hosted;
    emit hostedChanged();
}

void StatusNotifierItem::showMenu()
{
    // The host's coordinates are not the same on every panel; the pointer is where it clicked.
    m_menu.popup(QCursor::pos());
}

// Synchronous: false without a bus connection, without the bus's name interface, or when no
// watcher owns its name; otherwise the host answer.
bool StatusNotifierItem::qtDocksOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.interface();
    if (!bus.isConnected() || !names || !names->isServiceRegistered(WatcherService))
        return false;
    // Blocks until the watcher answers or the call fails.
    const QDBusReply<QDBusVariant> host = bus.call(hostQuestion());
    return host.isValid() && host.value().variant().toBool();
}

} // namespace ui

#include "StatusNotifierItem.moc"
