#pragma once
// The icon in the notification area and its menu: show or hide the settings window, open the
// author's site, dismiss the assistant.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

namespace ui {

class StatusNotifierItem;

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon. Qt keeps it there by itself: it registers it again with a restarted
    // panel, and with a tray that appears only after this call.
    void add();
    void remove();
    bool isShown() const { return m_icon.isVisible(); }
    // A notification area holds the icon: an XEmbed tray (known before the icon is added), or
    // one on the session bus that shows the program's own item (known once it is added).
    bool isAvailable() const;

    void setWindowShown(bool shown); // the first item's caption follows the window
    // "Прогнать " + the accusative name; a long one is shortened when the menu opens, whole in
    // its tooltip.
    void setExitCaption(const QString& text);

    QMenu& menu() { return m_menu; }
    QAction* settingsAction = nullptr;
    QAction* siteAction = nullptr;
    QAction* dismissAction = nullptr;

signals:
    void toggleRequested();
    void siteRequested();
    void exitRequested();
    // A tray may have come or gone (a panel started or ended): ask isSystemTrayAvailable().
    void availabilityChanged();

private:
    class X11TrayWatch;
    void watchAvailability();
    void offerOnBus();

    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QString m_exitCaption; // as given, before it is fitted to the menu
    std::unique_ptr<X11TrayWatch> m_x11Watch;
    // Empty when Qt's own icon is on the session bus.
    std::unique_ptr<StatusNotifierItem> m_busItem;
};

} // namespace ui
