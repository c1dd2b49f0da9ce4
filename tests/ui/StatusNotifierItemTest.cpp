// The tray icon on the session bus, for a notification area that comes after the program: on a
// private bus, with a watcher of the test's own that comes, goes and comes back.

#include "core/Names.h"
#include "ui/Pictures.h"
#include "ui/TrayIcon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {

// Bus name the test's watcher owns; an item learns of a watcher by this name appearing on the bus.
const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// Item bus names are matched by this prefix; itemNamesOnBus keeps every registered name that
// contains it.
const QString ItemNamePrefix = QStringLiteral("org.kde.StatusNotifierItem-");

// A notification area's watcher as a panel runs it: it takes the items' registrations.
class WatcherObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered CONSTANT)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion CONSTANT)
public:
    // The flag given here is what IsStatusNotifierHostRegistered reports to an item that asks as
    // soon as the watcher appears.
    explicit WatcherObject(bool host) : m_host(host) {}
    bool hostRegistered() const { return m_host; }
    void setHostRegistered(bool host) { m_host = host; }
    int protocolVersion() const { return 0; }

public slots:
    // QtDBus fills the trailing QDBusMessage with the incoming call, so message.service() is the
    // unique name of the connection that registered. The slot runs on the watcher's thread, and
    // the emitted signal reaches the test's thread queued.
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        emit itemRegistered(service, message.service());
    }

signals:
    void itemRegistered(const QString& service, const QString& sender);

private:
    // setHost writes it from the test's thread while the exported property is read on the
    // watcher's thread.
    std::atomic<bool> m_host; // read on the watcher's thread
};

// The watcher on a connection and a thread of its own, as another process would be: the
// program's blocking questions to it are answered while the test's thread waits.
class Watcher
{
public:
    explicit Watcher(bool host) : m_object(host)
    {
        // Each Watcher gets a connection name not used before in this process, so connectToBus
        // opens a fresh connection with its own unique name instead of handing back an existing
        // one of that name.
        static int count = 0;
        m_connectionName = QStringLiteral("watcher-%1").arg(++count);
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), m_connectionName));
        // m_receiver lives on the test's thread, so the lambda runs there queued. services and
        // senders are therefore only touched on the test's thread, and only while its event loop
        // runs.
        QObject::connect(&m_object, &WatcherObject::itemRegistered, &m_receiver,
                         [this](const QString& service, const QString& sender) {
                             services.append(service);
                             senders.append(sender);
                         });
        // Once the object is on its own thread, a blocking call from the tray icon on the test's
        // thread can still be answered.
        m_object.moveToThread(&m_thread);
        m_thread.start();
    }
    ~Watcher()
    {
        // The name and object leave the bus before the thread stops, so no call arrives for an
        // object whose thread is gone.
        stop();
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool start()
    {
        // ExportAllSlots exposes RegisterStatusNotifierItem, and ExportAllProperties exposes the
        // host flag and ProtocolVersion. The object is registered before the name is owned, so an
        // item reacting to the name finds the object there. Returns false if either step fails.
        return m_bus->registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_object,
                                     QDBusConnection::ExportAllSlots |
                                         QDBusConnection::ExportAllProperties) &&
               m_bus->registerService(WatcherService);
    }
    // A notification area registers with the watcher, or ends.
    void setHost(bool host)
    {
        m_object.setHostRegistered(host);
        // The property changes before the signal goes out, so a listener that reads
        // IsStatusNotifierHostRegistered on receipt already sees the new value.
        m_bus->send(
            QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), WatcherService,
                                       host ? QStringLiteral("StatusNotifierHostRegistered")
                                            : QStringLiteral("StatusNotifierHostUnregistered")));
    }
    bool hasHost() const { return m_object.hostRegistered(); }
    void stop()
    {
        // The well-known name leaves the bus, which is how an item sees the panel end.
        m_bus->unregisterService(WatcherService);
        m_bus->unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    // Asks the item something without blocking the test's thread, where the item answers.
    QDBusMessage ask(const QString& service, const QString& interface, const QString& method,
                     const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/StatusNotifierItem"), interface, method);
        call.setArguments(arguments);
        const QDBusPendingCall pending = m_bus->asyncCall(call);
        // qWaitFor runs the test thread's event loop, which lets the item on this thread answer
        // and delivers the reply. On timeout a default QDBusMessage comes back, whose type is
        // InvalidMessage, so callers' ReplyMessage checks fail.
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }))
            return {};
        return pending.reply();
    }
    QVariant property(const QString& service, const QString& name)
    {
        // Properties.Get takes the interface name and the property name.
        const QDBusMessage reply = ask(service, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"), {ItemInterface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get answers with one variant argument, wrapped as a QDBusVariant that has to be
        // unwrapped.
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QStringList services; // what registered, in order
    // The unique name of each registering connection, kept parallel to services.
    QStringList senders;

private:
    WatcherObject m_object;
    QThread m_thread;
    QObject m_receiver; // on the test's thread
    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_bus;
};

bool nameOnBus(const QString& name)
{
    // This is a blocking question to the bus daemon, answered by that separate process and not by
    // anything on the test's thread.
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name);
}

QStringList itemNamesOnBus()
{
    return QDBusConnection::sessionBus().interface()->registeredServiceNames().value().filter(
        ItemNamePrefix);
}

struct Picture
{
    int width = 0;
    int height = 0;
    QByteArray data;
};

// Reads an array of (width, height, bytes) structures. On return the argument sits just past the
// array, so a caller can go on reading the fields that follow, as toolTipIsTheTitle does.
QList<Picture> readPictures(const QDBusArgument& argument)
{
    QList<Picture> pictures;
    argument.beginArray();
    while (!argument.atEnd()) {
        Picture picture;
        argument.beginStructure();
        argument >> picture.width >> picture.height >> picture.data;
        argument.endStructure();
        pictures.append(picture);
    }
    argument.endArray();
    return pictures;
}

} // namespace

class StatusNotifierItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registration_data();
    void registration();
    void properties_data();
    void properties();
    void pictureIsBigEndianArgb();
    void toolTipIsTheTitle();
    void actions_data();
    void actions();
    void watcherThatRestartsIsToldAgain();
    void notificationAreaComesAndGoes();
    void leavingTheBus_data();
    void leavingTheBus();

private:
    // A tray icon shown before any watcher, and a watcher that then comes and takes it.
    struct Registered
    {
        std::unique_ptr<ui::TrayIcon> tray;
        std::unique_ptr<Watcher> watcher;
        bool registered = false; // the watcher has the item, and the tray icon knows it
    };
    static Registered registeredTray();

    // Holds bus.conf and the directory where the daemon makes its socket.
    QTemporaryDir m_folder;
    QProcess m_daemon;
};

void StatusNotifierItemTest::initTestCase()
{
    // Searches PATH.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed: no private session bus to test on");
    QVERIFY(m_folder.isValid());
    // A bus of the test's own: no service on it is started on demand.
    QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(
        QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
            "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
            "</policy></busconfig>\n")
            .arg(m_folder.path())
            .toUtf8());
    config.close();
    // --nofork keeps the daemon as QProcess's own child so terminate reaches it. --print-address
    // writes the bus address as a line on its standard output.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(),
                            QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY(m_daemon.waitForStarted());
    QVERIFY(m_daemon.waitForReadyRead());
    // Only the first line is read, and that is the address.
    const QByteArray address = m_daemon.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Before anything in this process connects to a session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // This is the first use of sessionBus(), so it connects to the private daemon through the
    // variable just set. Watcher reads the same variable for its own connections.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void StatusNotifierItemTest::cleanupTestCase()
{
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

StatusNotifierItemTest::Registered StatusNotifierItemTest::registeredTray()
{
    Registered result;
    result.tray = std::make_unique<ui::TrayIcon>();
    // The icon is added while no watcher exists, so every test built on this covers the path where
    // the watcher arrives later.
    result.tray->add();
    result.watcher = std::make_unique<Watcher>(true);
    result.watcher->start();
    // Both conditions must hold within qWaitFor's timeout. The tray must report itself available,
    // and exactly one registration must have reached the test's thread through the queued signal.
    result.registered = QTest::qWaitFor(
        [&] { return result.tray->isAvailable() && result.watcher->services.size() == 1; });
    return result;
}

void StatusNotifierItemTest::registration_data()
{
    QTest::addColumn<bool>("watcherBefore"); // there as the tray icon is made
    QTest::addColumn<bool>("hostBefore");    // ... with a notification area registered
    QTest::addColumn<bool>("expectItem");
    QTest::newRow("no watcher at first: the item goes to the one that comes")
        << false << false << true;
    // Qt put its icon into an XEmbed tray: the bus gets the program's own item.
    QTest::newRow("a watcher without a host at first") << true << false << true;
    // Qt put its icon on the bus itself: a second icon would show twice.
    QTest::newRow("a watcher with a host at first: Qt's icon alone") << true << true << false;
}

void StatusNotifierItemTest::registration()
{
    QFETCH(bool, watcherBefore);
    QFETCH(bool, hostBefore);
    QFETCH(bool, expectItem);

    std::unique_ptr<Watcher> watcher;
    if (watcherBefore) {
        // Rows one and two leave hostBefore false. Only the third row starts with a watcher that
        // already has a host.
        watcher = std::make_unique<Watcher>(hostBefore);
        QVERIFY(watcher->start());
    }
    ui::TrayIcon tray;
    // The spy is made before add(), so a change that happens during add() is caught.
    QSignalSpy availability(&tray, &ui::TrayIcon::availabilityChanged);
    tray.add();
    if (!expectItem) {
        // No name with the item prefix may be on the bus at all.
        QCOMPARE(itemNamesOnBus(), QStringList{});
        QVERIFY(!tray.isAvailable());
        return;
    }
    if (!watcher) {
        QVERIFY(!tray.isAvailable()); // no tray of any kind yet
        // The late watcher comes with a host, so once it has the item the icon can show without a
        // setHost call.
        watcher = std::make_unique<Watcher>(true);
        QVERIFY(watcher->start());
    }
    // QTRY_ is needed because the registration reaches the test's thread queued from the watcher's
    // thread.
    QTRY_COMPARE(watcher->services.size(), 1);
    // The single item name on the bus must be exactly the one the watcher was given.
    QCOMPARE(itemNamesOnBus(), watcher->services);
    // The registration must come from this process's own session connection, not from some other
    // connection.
    QCOMPARE(watcher->senders.constFirst(), QDBusConnection::sessionBus().baseService());
    // Only the row whose watcher started without a host gets here. That row checks that a held
    // item alone does not make the tray available.
    if (!watcher->hasHost()) {
        QVERIFY(!tray.isAvailable()); // nothing shows the icon yet
        watcher->setHost(true);
    }
    QTRY_VERIFY(tray.isAvailable());
    QVERIFY(!availability.isEmpty()); // the window may now go to the tray
}

void StatusNotifierItemTest::properties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("Id") << "Id" << QVariant(QStringLiteral("velmora"));
    QTest::newRow("Title") << "Title" << QVariant(core::ApplicationTitle);
    QTest::newRow("Status") << "Status" << QVariant(QStringLiteral("Active"));
    QTest::newRow("Category") << "Category" << QVariant(QStringLiteral("ApplicationStatus"));
    QTest::newRow("ItemIsMenu: a click is not the menu") << "ItemIsMenu" << QVariant(false);
}

void StatusNotifierItemTest::properties()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    const Registered item = registeredTray();
    QVERIFY(item.registered);
    // The registered service name is the item's bus name, used as the destination for the Get
    // call.
    QCOMPARE(item.watcher->property(item.watcher->services.constFirst(), name), expected);
}

void StatusNotifierItemTest::pictureIsBigEndianArgb()
{
    const Registered item = registeredTray();
    QVERIFY(item.registered);
    const QVariant value =
        item.watcher->property(item.watcher->services.constFirst(), QStringLiteral("IconPixmap"));
    QVERIFY(value.canConvert<QDBusArgument>());
    const QList<Picture> pictures = readPictures(value.value<QDBusArgument>());
    QVERIFY(!pictures.isEmpty());
    bool compared = false;
    for (const Picture& picture : pictures) {
        // Each picture must have 4 bytes per pixel. For example, 22×22 makes 1936 bytes, and the
        // qsizetype product avoids an int overflow on large sizes.
        QCOMPARE(picture.data.size(), qsizetype{picture.width} * picture.height * 4);
        const QImage expected = ui::pictures::applicationIcon()
                                    .pixmap(picture.width)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        // Sizes the application icon cannot produce exactly at that extent are skipped. The check
        // after the loop still requires at least one picture to be compared.
        if (expected.size() != QSize(picture.width, picture.height))
            continue;
        // Every pixel: alpha, red, green, blue in that order, whatever the machine's order.
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb pixel = expected.pixel(x, y);
                const auto* bytes = reinterpret_cast<const uchar*>(picture.data.constData()) +
                                    (qsizetype{y} * picture.width + x) * 4;
                // Network byte order: byte 0 is alpha, whatever the endianness of the machine.
                const QList<int> got{bytes[0], bytes[1], bytes[2], bytes[3]};
                const QList<int> want{qAlpha(pixel), qRed(pixel), qGreen(pixel), qBlue(pixel)};
                if (got != want)
                    QFAIL(qPrintable(QStringLiteral("%1×%2 picture, pixel (%3,%4)")
                                         .arg(picture.width)
                                         .arg(picture.height)
                                         .arg(x)
                                         .arg(y)));
            }
        compared = true;
    }
    QVERIFY(compared);
}

void StatusNotifierItemTest::toolTipIsTheTitle()
{
    const Registered item = registeredTray();
    QVERIFY(item.registered);
    const QVariant value =
        item.watcher->property(item.watcher->services.constFirst(), QStringLiteral("ToolTip"));
    QVERIFY(value.canConvert<QDBusArgument>());
    const QDBusArgument tip = value.value<QDBusArgument>();
    QString iconName, title, text;
    tip.beginStructure();
    tip >> iconName;
    // The tooltip structure has the icon name, a picture array, the title and the text.
    // readPictures only moves past the array so the title can be read.
    readPictures(tip);
    tip >> title >> text;
    tip.endStructure();
    QCOMPARE(title, core::ApplicationTitle);
}

void StatusNotifierItemTest::actions_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("toggles");
    QTest::addColumn<bool>("menuShown");
    // What a click on the tray icon does: the settings window shown or put away.
    QTest::newRow("the host's Activate: as a click") << "Activate" << 1 << false;
    QTest::newRow("the host's ContextMenu: the tray menu") << "ContextMenu" << 0 << true;
    QTest::newRow("the host's SecondaryActivate: nothing") << "SecondaryActivate" << 0 << false;
}

void StatusNotifierItemTest::actions()
{
    QFETCH(QString, method);
    QFETCH(int, toggles);
    QFETCH(bool, menuShown);
    const Registered item = registeredTray();
    QVERIFY(item.registered);
    QSignalSpy toggle(item.tray.get(), &ui::TrayIcon::toggleRequested);
    const QDBusMessage reply =
        item.watcher->ask(item.watcher->services.constFirst(), ItemInterface, method, {12, 34});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(toggle.size(), toggles);
    // Reads the menu's state right after the reply, with no QTRY_, so whatever the method does has
    // to happen before it answers.
    QCOMPARE(item.tray->menu().isVisible(), menuShown);
    // The menu is hidden so the next data row starts with it hidden.
    item.tray->menu().hide();
}

void StatusNotifierItemTest::watcherThatRestartsIsToldAgain()
{
    const Registered item = registeredTray();
    QVERIFY(item.registered);
    QSignalSpy availability(item.tray.get(), &ui::TrayIcon::availabilityChanged);

    item.watcher->stop(); // the panel ends
    // The tray must notice the owner of the watcher name leaving.
    QTRY_VERIFY(!item.tray->isAvailable());
    QVERIFY(!availability.isEmpty());
    QVERIFY(item.registered);

    availability.clear();
    QVERIFY(item.watcher->start()); // ... and starts again
    // After the restart the item registers again, so a second entry arrives, and it must carry the
    // same bus name as the first.
    QTRY_COMPARE(item.watcher->services.size(), 2);
    QCOMPARE(item.watcher->services.at(1), item.watcher->services.at(0));
    QTRY_VERIFY(item.tray->isAvailable());
    QVERIFY(!availability.isEmpty());
}

void StatusNotifierItemTest::notificationAreaComesAndGoes()
{
    // A watcher may run alone (a panel's is started by the session): an item it holds is
    // shown only once a notification area registers with it.
    const Registered item = registeredTray();
    QVERIFY(item.registered);
    QSignalSpy availability(item.tray.get(), &ui::TrayIcon::availabilityChanged);
    // The watcher still owns its name here. Only the host flag and signal change.
    item.watcher->setHost(false);
    QTRY_VERIFY(!item.tray->isAvailable());
    QVERIFY(!availability.isEmpty());
    availability.clear();
    item.watcher->setHost(true);
    QTRY_VERIFY(item.tray->isAvailable());
    QVERIFY(!availability.isEmpty());
    // The host coming back must not make the item register again.
    QCOMPARE(item.watcher->services.size(), 1); // taken once: the watcher keeps it
}

void StatusNotifierItemTest::leavingTheBus_data()
{
    QTest::addColumn<bool>("destroyed"); // else removed
    QTest::newRow("icon removed") << false;
    QTest::newRow("icon destroyed") << true;
}

void StatusNotifierItemTest::leavingTheBus()
{
    QFETCH(bool, destroyed);
    Registered item = registeredTray();
    QVERIFY(item.registered);
    const QString name = item.watcher->services.constFirst();
    QVERIFY(nameOnBus(name));
    // A watcher forgets an item whose name leaves the bus.
    if (destroyed) {
        // Destroying the icon must release its bus name by itself, with no remove() call.
        item.tray.reset();
    } else {
        item.tray->remove();
        QVERIFY(!item.tray->isAvailable());
    }
    // This is checked at once, without QTRY_, so the name must already be released when reset() or
    // remove() returns.
    QVERIFY(!nameOnBus(name));
}

QTEST_MAIN(StatusNotifierItemTest)
#include "StatusNotifierItemTest.moc"
