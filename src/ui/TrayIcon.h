#pragma once
// The icon in the notification area and its menu: show or hide the settings window, open the
// author's site, dismiss the assistant.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace ui {

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);

    // Shows the icon (again, if the panel lost it). Harmless while it is shown.
    void add();
    void remove();
    bool isShown() const { return m_icon.isVisible(); }

    void setWindowShown(bool shown);         // the first item's caption follows the window
    void setExitCaption(const QString& text); // "Прогнать " + the accusative name

    QMenu& menu() { return m_menu; }
    QAction* settingsAction = nullptr;
    QAction* siteAction = nullptr;
    QAction* dismissAction = nullptr;

signals:
    void toggleRequested();
    void siteRequested();
    void exitRequested();

private:
    QSystemTrayIcon m_icon;
    QMenu m_menu; // menu
};

} // namespace ui
