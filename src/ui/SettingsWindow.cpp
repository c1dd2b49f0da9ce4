#include "ui/SettingsWindow.h"

#include "behaviour/CommandMenu.h"
#include "behaviour/IdleWatchdog.h"
#include "ui/Pictures.h"
#include "ui/TrayIcon.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWindowStateChangeEvent>

namespace ui {

namespace {

constexpr int ClientWidth = 273;
constexpr int ClientHeight = 337;
constexpr int FadeStep = 50;
constexpr int DimmedOpacity = 105;

QLabel* label(const QString& text, QWidget* parent, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QGroupBox* groupBox(const QString& title, QWidget* parent, QRect geometry)
{
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(geometry);
    return box;
}

} // namespace

SettingsWindow::SettingsWindow(app::AssistantState& state, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_state(state)
{
    setWindowTitle(app::ApplicationTitle);
    setFixedSize(ClientWidth, ClientHeight);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    buildControls();

    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    fadeTimer.setInterval(50);
    connect(&fadeTimer, &QTimer::timeout, this, &SettingsWindow::fadeStep);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::buildControls()
{
    auto* background = new QLabel(this);
    background->setGeometry(0, 0, ClientWidth, ClientHeight);
    background->setScaledContents(true);
    background->setPixmap(pictures::background());

    QGroupBox* assistantGroup = groupBox(QStringLiteral(" Настройка помощника "), this, {8, 8, 257, 129});
    label(QStringLiteral("Выберите персонажа:"), assistantGroup, 9, 24);
    characterChooser = new QComboBox(assistantGroup);
    characterChooser->setGeometry(128, 20, 97, 22);
    QFont bold = characterChooser->font();
    bold.setBold(true);
    characterChooser->setFont(bold);
    connect(characterChooser, &QComboBox::activated, this, &SettingsWindow::characterChosen);

    helpButton = new QToolButton(assistantGroup);
    helpButton->setGeometry(225, 19, 24, 24);
    helpButton->setToolTip(QStringLiteral("Открыть инструкцию по добавлению новых персонажей"));
    connect(helpButton, &QToolButton::clicked, this, &SettingsWindow::helpClicked);

    QGroupBox* idleGroup = groupBox(QString(), assistantGroup, {8, 48, 241, 41});
    label(QStringLiteral("Не давать простаивать более"), idleGroup, 8, 14);
    idlePeriodEdit = new QLineEdit(idleGroup);
    idlePeriodEdit->setGeometry(172, 10, 32, 22);
    idlePeriodEdit->setMaxLength(3);
    idlePeriodEdit->installEventFilter(this);
    connect(idlePeriodEdit, &QLineEdit::textChanged, this, &SettingsWindow::idlePeriodEdited);
    label(QStringLiteral("сек."), idleGroup, 212, 14);

    renameButton = new QPushButton(QStringLiteral("Переименовать помощника"), assistantGroup);
    renameButton->setGeometry(8, 96, 241, 25);
    connect(renameButton, &QPushButton::clicked, this, &SettingsWindow::renameRequested);

    QGroupBox* appearanceGroup =
        groupBox(QStringLiteral(" Настройка появления помощника "), this, {8, 144, 257, 121});
    autostartBox = new QCheckBox(QStringLiteral("Показать помощника при запуске Windows"), appearanceGroup);
    autostartBox->setGeometry(8, 24, 241, 17);
    connect(autostartBox, &QCheckBox::clicked, this, &SettingsWindow::autostartClicked);
    label(QStringLiteral("Ниже можно ввести текст приветствия:"), appearanceGroup, 8, 48);
    greetingEdit = new QPlainTextEdit(appearanceGroup);
    greetingEdit->setGeometry(8, 64, 241, 49);
    greetingEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    greetingEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    greetingEdit->installEventFilter(this);
    connect(greetingEdit, &QPlainTextEdit::textChanged, this, &SettingsWindow::greetingChanged);
    buildGreetingMenu();

    dismissButton = new QPushButton(QStringLiteral("Прогнать помощника с рабочего стола"), this);
    dismissButton->setGeometry(8, 272, 257, 33);
    dismissButton->setFont(bold);
    connect(dismissButton, &QPushButton::clicked, this, &SettingsWindow::dismiss);

    creditLabel = new QLabel(QStringLiteral("Velmora: помощник на рабочем столе"), this);
    creditLabel->setGeometry(56, 312, 205, 14);
    creditLabel->setFont(bold);
    creditLabel->setStyleSheet(QStringLiteral("color: yellow"));
    creditLabel->setCursor(Qt::PointingHandCursor);
    creditLabel->installEventFilter(this);

    m_tray = new TrayIcon(this);
    connect(m_tray, &TrayIcon::toggleRequested, this, &SettingsWindow::toggleWindow);
    connect(m_tray, &TrayIcon::siteRequested, this, &SettingsWindow::creditClicked);
    connect(this, &SettingsWindow::windowShownChanged, m_tray, &TrayIcon::setWindowShown);
}

void SettingsWindow::buildGreetingMenu()
{
    greetingMenu = new QMenu(this);
    using pictures::MenuImage;
    greetingMenu->addAction(pictures::menuImage(MenuImage::Paste),
                          QStringLiteral("Вставить из буфера обмена"), greetingEdit,
                          &QPlainTextEdit::paste);
    greetingMenu->addAction(pictures::menuImage(MenuImage::Copy),
                          QStringLiteral("Копировать в буфер обмена"), greetingEdit,
                          &QPlainTextEdit::copy);
    greetingMenu->addAction(pictures::menuImage(MenuImage::Cut),
                          QStringLiteral("Вырезать в буфер обмена"), greetingEdit,
                          &QPlainTextEdit::cut);
    // The placeholder replaces the selection, or goes in at the caret.
    greetingMenu->addAction(QStringLiteral("Вставить имя в именительном падеже"), this,
                          [this] { greetingEdit->insertPlainText(QStringLiteral("%ИМЯ-И%")); });
    greetingMenu->addAction(QStringLiteral("Вставить имя в винительном падеже"), this,
                          [this] { greetingEdit->insertPlainText(QStringLiteral("%ИМЯ-В%")); });
    greetingEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(greetingEdit, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        greetingMenu->popup(greetingEdit->viewport()->mapToGlobal(at));
    });
}

void SettingsWindow::loadHelpIcon()
{
    QPixmap glyph(24, 24);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.drawPixmap(3, 3, pictures::helpIcon());
    painter.end();
    helpButton->setIcon(QIcon(glyph));
    helpButton->setIconSize(glyph.size());
}

bool SettingsWindow::autostartChecked() const
{
    return autostartBox->isChecked();
}

void SettingsWindow::setAutostartChecked(bool on)
{
    autostartBox->setChecked(on);
}

QString SettingsWindow::greetingText() const
{
    return greetingEdit->toPlainText();
}

void SettingsWindow::setGreetingText(const QString& text)
{
    greetingEdit->setPlainText(text);
}

void SettingsWindow::setPeriodText(const QString& text)
{
    idlePeriodEdit->setText(text);
}

void SettingsWindow::selectCharacter(int index)
{
    characterChooser->setCurrentIndex(index);
}

QSize SettingsWindow::screenSize() const
{
    const QScreen* s = screen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

void SettingsWindow::setCharacterNames(const QStringList& displayNames)
{
    characterChooser->clear();
    characterChooser->addItems(displayNames);
}

void SettingsWindow::setHints(const QString& periodHint, const QString& creditHint)
{
    idlePeriodEdit->setToolTip(periodHint);
    creditLabel->setToolTip(creditHint);
}

void SettingsWindow::updateCaptions()
{
    if (m_commandMenu)
        m_commandMenu->rebuildCommandMenu();
    characterChooser->setItemText(m_state.CurrentIndex, m_state.NominativeName);
    characterChooser->setCurrentIndex(m_state.CurrentIndex);
    renameButton->setText(QStringLiteral("Переименовать ") + m_state.AccusativeName);
    dismissButton->setText(QStringLiteral("Прогнать ") + m_state.AccusativeName +
                     QStringLiteral(" с рабочего стола"));
    m_tray->setExitCaption(QStringLiteral("Прогнать ") + m_state.AccusativeName);
}

void SettingsWindow::fade(bool in)
{
    m_state.FadingIn = in;
    QEventLoop loop;
    connect(&fadeTimer, &QTimer::timeout, &loop, [this, &loop] {
        if (!fadeTimer.isActive())
            loop.quit();
    });
    fadeTimer.start();
    loop.exec();
}

void SettingsWindow::fadeOut()
{
    fade(false);
}

void SettingsWindow::fadeIn()
{
    fade(true);
}

void SettingsWindow::fadeStep()
{
    if (m_state.FadingIn) {
        if (m_opacity == 255)
            fadeTimer.stop();
        else
            m_opacity += FadeStep;
    } else {
        if (m_opacity <= DimmedOpacity)
            fadeTimer.stop();
        else
            m_opacity -= FadeStep;
    }
    setWindowOpacity(m_opacity / 255.0);
}

void SettingsWindow::setWindowEnabled(bool enabled)
{
    setEnabled(enabled);
}

void SettingsWindow::hideToTray()
{
    hide();
    m_state.InTray = true;
    emit windowShownChanged(false);
}

void SettingsWindow::showFromTray()
{
    showNormal();
    raise();
    activateWindow();
    m_state.InTray = false;
    emit windowShownChanged(true);
}

void SettingsWindow::toggleWindow()
{
    if (m_state.InTray)
        showFromTray();
    else
        hideToTray();
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        // Already closing (the departing character's hide event asks again): nothing to add.
        event->ignore();
        return;
    }
    if (m_closeGate && !m_closeGate()) {
        event->ignore();
        hideToTray();
        return;
    }
    m_closing = true;
    emit closing();
    m_tray->remove();
    event->accept();
}

void SettingsWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Minimising hides the window to the tray instead.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        hideToTray();
    }
    QWidget::changeEvent(event);
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == greetingEdit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return true; // the greeting is typed as one line
        if (watched == idlePeriodEdit && !key->text().isEmpty()) {
            const QChar c = key->text().front();
            if (c.isPrint() && !behaviour::IdleWatchdog::acceptsPeriodKey(c))
                return true;
        }
    }
    if (watched == creditLabel) {
        if (event->type() == QEvent::Enter)
            creditLabel->setStyleSheet(QStringLiteral("color: lime"));
        else if (event->type() == QEvent::Leave)
            creditLabel->setStyleSheet(QStringLiteral("color: yellow"));
        else if (event->type() == QEvent::MouseButtonRelease)
            emit creditClicked();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
