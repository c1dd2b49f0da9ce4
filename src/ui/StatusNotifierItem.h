#pragma once
// The tray icon as a StatusNotifierItem on the session bus: for a notification area that speaks
// only that protocol and comes after the program (Qt asks for one once, when its first tray icon
// is made). The item follows the org.kde.StatusNotifierWatcher name and the watcher's news of
// notification areas without polling: it registers with a watcher that appears, and again with
// one that restarts.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;

namespace ui {

class StatusNotifierItem : public QObject
{
    Q_OBJECT
public:
    // `menu` is shown for the host's ContextMenu; it outlives the item.
    StatusNotifierItem(const QIcon& icon, const QString& title, QMenu& menu,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Whether the item is offered on the bus. Withdrawn, its name leaves the bus, which is
    // how a watcher learns that an item has gone.
    void setPublished(bool published);
    bool isPublished() const { return m_published; }
    // A watcher has taken the item and a notification area shows what it holds.
    bool isHosted() const { return m_hosted; }
    QString serviceName() const { return m_serviceName; }

    // What a notification area on the bus asks of the item: its data and its two actions.
    QString title() const { return m_title; }
    const QIcon& icon() const { return m_icon; }
    void activate() { emit activated(); }
    void showMenu();

    // Whether Qt's own tray icon went onto the bus: the question its platform theme asks once,
    // when the first tray icon is made (a watcher with a host registered).
    static bool qtDocksOnBus();

signals:
    void activated(); // the host's Activate: what a click on the icon does
    void hostedChanged();

private slots:
    void askForHost(); // whether the watcher has a notification area to show its items

private:
    void registerWithWatcher();
    void setHosted(bool hosted);

    QIcon m_icon;
    QString m_title;
    QMenu& m_menu;
    QDBusConnection m_bus;
    QString m_serviceName;
    QDBusServiceWatcher m_watcherName;
    bool m_published = false;
    bool m_registered = false; // with the watcher there now
    bool m_hosted = false;
    unsigned m_registration = 0; // tells a reply to an earlier registration from the last one
};

} // namespace ui
