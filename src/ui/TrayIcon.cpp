#include "TrayIcon.h"

#include "AssistantState.h"
#include "Pictures.h"

namespace ui {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent)
{
    MainWindow = m_menu.addAction(pictures::menuImage(pictures::MenuImage::Settings),
                                  QStringLiteral("Настройка помощника"));
    WWW = m_menu.addAction(pictures::menuImage(pictures::MenuImage::Web),
                           QStringLiteral("Перейти на сайт автора программы"));
    Exit = m_menu.addAction(pictures::menuImage(pictures::MenuImage::Exit),
                            QStringLiteral("Прогнать помощника"));
    connect(MainWindow, &QAction::triggered, this, &TrayIcon::toggleRequested);
    connect(WWW, &QAction::triggered, this, &TrayIcon::siteRequested);
    connect(Exit, &QAction::triggered, this, &TrayIcon::exitRequested);

    m_icon.setIcon(pictures::applicationIcon());
    m_icon.setToolTip(app::ApplicationTitle);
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
    MainWindow->setText(shown ? QStringLiteral("Закрыть окно настроек")
                              : QStringLiteral("Настройка помощника"));
}

void TrayIcon::setExitCaption(const QString& text)
{
    Exit->setText(text);
}

} // namespace ui
