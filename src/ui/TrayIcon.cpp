#include "ui/TrayIcon.h"

#include "core/Names.h"
#include "ui/Pictures.h"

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

    m_icon.setIcon(pictures::applicationIcon());
    m_icon.setToolTip(core::ApplicationTitle);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            emit toggleRequested();
    });
}

void TrayIcon::add()
{
    if (!m_icon.isVisible())
        m_icon.show();
}

void TrayIcon::remove()
{
    m_icon.hide();
}

void TrayIcon::setWindowShown(bool shown)
{
    settingsAction->setText(shown ? QStringLiteral("Закрыть окно настроек")
                              : QStringLiteral("Настройка помощника"));
}

void TrayIcon::setExitCaption(const QString& text)
{
    dismissAction->setText(text);
}

} // namespace ui
