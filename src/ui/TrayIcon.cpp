#include "ui/TrayIcon.h"

#include "core/MenuCaption.h"
#include "core/Names.h"
#include "ui/Pictures.h"
#include "ui/StatusNotifierItem.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace ui {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent)
{
    settingsAction = m_menu.addAction(pictures::menuImage(pictures::MenuImage::Settings),
                                      QStringLiteral("Настройка помощника"));
    siteAction = m_menu.addAction(pictures::menuImage(pictures::MenuImage::Web),
                                  QStringLiteral("Перейти на сайт автора программы"));
    dismissAction = m_menu.addAction(pictures::menuImage(pictures::MenuImage::Exit),
                                     QStringLiteral("Прогнать помощника"));
    connect(settingsAction, &QAction::triggered, this, &TrayIcon::toggleRequested);
    connect(siteAction, &QAction::triggered, this, &TrayIcon::siteRequested);
    connect(dismissAction, &QAction::triggered, this, &TrayIcon::exitRequested);
    connect(&m_menu, &QMenu::aboutToShow, this, [this] {
        if (!m_exitCaption.isEmpty())
            core::setMenuCaption(m_menu, *dismissAction, m_exitCaption);
    });

    m_icon.setIcon(pictures::applicationIcon());
    m_icon.setToolTip(core::ApplicationTitle);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger)
                    emit toggleRequested();
            });
    watchAvailability();

    // Qt puts the icon on the session bus only when a notification area was there as this icon
    // was made, and into an XEmbed tray otherwise. A host on the bus that comes later gets the
    // program's own item, while no XEmbed tray holds Qt's icon.
    if (!StatusNotifierItem::qtDocksOnBus()) {
        m_busItem = std::make_unique<StatusNotifierItem>(pictures::applicationIcon(),
                                                         core::ApplicationTitle, m_menu);
        connect(m_busItem.get(), &StatusNotifierItem::activated, this, &TrayIcon::toggleRequested);
        connect(m_busItem.get(), &StatusNotifierItem::hostedChanged, this,
                &TrayIcon::availabilityChanged);
        connect(this, &TrayIcon::availabilityChanged, this, &TrayIcon::offerOnBus);
    }
}

// On X11 a tray that starts announces itself with a MANAGER message to the root window, and
// one that ends destroys its window; Qt's platform plugin follows both (it keeps the root
// window's structure events and the tray window's), and isSystemTrayAvailable() asks it. The
// filter only notices these events and lets the answer be asked once Qt has seen them too.
class TrayIcon::X11TrayWatch : public QAbstractNativeEventFilter
{
public:
    X11TrayWatch(TrayIcon& icon, xcb_connection_t* connection) : m_icon(icon)
    {
        static constexpr char Manager[] = "MANAGER";
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, sizeof Manager - 1, Manager);
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            m_manager = reply->atom;
            std::free(reply);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11TrayWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    X11TrayWatch(const X11TrayWatch&) = delete;
    X11TrayWatch& operator=(const X11TrayWatch&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto kind = event->response_type & 0x7F;
        const bool trayStarted =
            kind == XCB_CLIENT_MESSAGE &&
            static_cast<const xcb_client_message_event_t*>(message)->type == m_manager;
        if (trayStarted || kind == XCB_DESTROY_NOTIFY)
            QMetaObject::invokeMethod(&m_icon, &TrayIcon::availabilityChanged,
                                      Qt::QueuedConnection);
        return false;
    }

private:
    TrayIcon& m_icon;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
};

TrayIcon::~TrayIcon() = default;

void TrayIcon::watchAvailability()
{
    // Other platforms say nothing of a tray that comes or goes: the answer at start-up stands.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        m_x11Watch = std::make_unique<X11TrayWatch>(*this, x11->connection());
}

void TrayIcon::add()
{
    if (!m_icon.isVisible())
        m_icon.show();
    offerOnBus();
}

void TrayIcon::remove()
{
    m_icon.hide();
    offerOnBus();
}

bool TrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable() || (m_busItem && m_busItem->isHosted());
}

void TrayIcon::offerOnBus()
{
    if (m_busItem)
        m_busItem->setPublished(m_icon.isVisible() && !QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayIcon::setWindowShown(bool shown)
{
    settingsAction->setText(shown ? QStringLiteral("Закрыть окно настроек")
                                  : QStringLiteral("Настройка помощника"));
}

void TrayIcon::setExitCaption(const QString& text)
{
    // The name in it is shown as typed: an "&" in it marks no mnemonic. Whole until the menu
    // opens, which shortens it: measuring it loads the menu's font, which nothing else may
    // need for the whole time the program sits in the tray.
    m_exitCaption = core::literalCaption(text);
    dismissAction->setText(m_exitCaption);
    dismissAction->setToolTip(QString());
}

} // namespace ui
