/*
 * Builds the fixed-size settings window with absolute geometry, turns what the user does into the
 * signals that the program's logic connects to, and reads and writes the controls for the options
 * code. The window shares the AssistantState with that logic. It writes InTray when it hides or
 * shows and FadingIn when it fades, and it reads the names and CurrentIndex in SetCaptions.
 * Minimising, and closing while the close gate says no, both hide the window to the tray instead.
 * A fade runs Timer2 inside a nested event loop and returns only once the opacity has reached its
 * end.
 */
#include "TForm1.h"

#include "CommandMenu.h"
#include "IdleWatchdog.h"
#include "Pictures.h"
#include "TrayIcon.h"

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

// Fade steps are 50 on the 0–255 opacity scale. Fading out from 255 goes 205, 155, 105 and stops
// at DimmedOpacity; fading in from 105 comes back to exactly 255, which the fade-in's stop test
// needs.
constexpr int ClientWidth = 273;
constexpr int ClientHeight = 337;
constexpr int FadeStep = 50;
constexpr int DimmedOpacity = 105;

// Sizes the label to its text, since only its position is given.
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

TForm1::TForm1(app::AssistantState& state, QWidget* parent)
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

    // Centres the window after setFixedSize and buildControls, so rect() is already the final
    // size; with no screen the window keeps its place.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // Timer2Timer is connected here, before any fade adds its own handler, so on each tick it runs
    // first and has already stopped the timer when that handler checks it.
    Timer2.setInterval(50);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
}

TForm1::~TForm1() = default;

void TForm1::buildControls()
{
    auto* background = new QLabel(this); // Image1
    background->setGeometry(0, 0, ClientWidth, ClientHeight);
    background->setScaledContents(true);
    background->setPixmap(pictures::background());

    QGroupBox* GroupBox2 = groupBox(QStringLiteral(" Настройка помощника "), this, {8, 8, 257, 129});
    label(QStringLiteral("Выберите персонажа:"), GroupBox2, 9, 24);
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setGeometry(128, 20, 97, 22);
    QFont bold = ComboBox1->font();
    bold.setBold(true);
    ComboBox1->setFont(bold);
    // activated comes only from the user's choice, so setting the index in selectCharacter or
    // SetCaptions emits no ComboBox1Change.
    connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);

    BitBtn1 = new QToolButton(GroupBox2);
    BitBtn1->setGeometry(225, 19, 24, 24);
    BitBtn1->setToolTip(QStringLiteral("Открыть инструкцию по добавлению новых персонажей"));
    connect(BitBtn1, &QToolButton::clicked, this, &TForm1::helpClicked);

    QGroupBox* GroupBox3 = groupBox(QString(), GroupBox2, {8, 48, 241, 41});
    label(QStringLiteral("Не давать простаивать более"), GroupBox3, 8, 14);
    Edit1 = new QLineEdit(GroupBox3);
    Edit1->setGeometry(172, 10, 32, 22);
    Edit1->setMaxLength(3);
    Edit1->installEventFilter(this);
    // textChanged also fires on setText, so setPeriodText reports Edit1Change just as typing
    // would.
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    label(QStringLiteral("сек."), GroupBox3, 212, 14);

    Button1 = new QPushButton(QStringLiteral("Переименовать помощника"), GroupBox2);
    Button1->setGeometry(8, 96, 241, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    QGroupBox* GroupBox1 =
        groupBox(QStringLiteral(" Настройка появления помощника "), this, {8, 144, 257, 121});
    CheckBox1 = new QCheckBox(QStringLiteral("Показать помощника при запуске Windows"), GroupBox1);
    CheckBox1->setGeometry(8, 24, 241, 17);
    // clicked comes only from the user, so setAutostartChecked reports nothing.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm1::autostartClicked);
    label(QStringLiteral("Ниже можно ввести текст приветствия:"), GroupBox1, 8, 48);
    RichEdit1 = new QPlainTextEdit(GroupBox1);
    RichEdit1->setGeometry(8, 64, 241, 49);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->installEventFilter(this);
    // textChanged also fires on setPlainText, so loading the greeting emits greetingChanged.
    connect(RichEdit1, &QPlainTextEdit::textChanged, this, &TForm1::greetingChanged);
    buildGreetingMenu();

    Button2 = new QPushButton(QStringLiteral("Прогнать помощника с рабочего стола"), this);
    Button2->setGeometry(8, 272, 257, 33);
    Button2->setFont(bold);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    Label2 = new QLabel(QStringLiteral("Velmora: помощник на рабочем столе"), this);
    Label2->setGeometry(56, 312, 205, 14);
    Label2->setFont(bold);
    Label2->setStyleSheet(QStringLiteral("color: yellow"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->installEventFilter(this);

    // The tray's signals reach the window's slots, and windowShownChanged keeps the tray's
    // settings entry in step with whether the window shows.
    m_tray = new TrayIcon(this);
    connect(m_tray, &TrayIcon::toggleRequested, this, &TForm1::toggleWindow);
    connect(m_tray, &TrayIcon::siteRequested, this, &TForm1::creditClicked);
    connect(this, &TForm1::windowShownChanged, m_tray, &TrayIcon::setWindowShown);
}

void TForm1::buildGreetingMenu()
{
    PopupMenu1 = new QMenu(this);
    using pictures::MenuImage;
    PopupMenu1->addAction(pictures::menuImage(MenuImage::Paste),
                          QStringLiteral("Вставить из буфера обмена"), RichEdit1,
                          &QPlainTextEdit::paste);
    PopupMenu1->addAction(pictures::menuImage(MenuImage::Copy),
                          QStringLiteral("Копировать в буфер обмена"), RichEdit1,
                          &QPlainTextEdit::copy);
    PopupMenu1->addAction(pictures::menuImage(MenuImage::Cut),
                          QStringLiteral("Вырезать в буфер обмена"), RichEdit1,
                          &QPlainTextEdit::cut);
    // The placeholder replaces the selection, or goes in at the caret.
    PopupMenu1->addAction(QStringLiteral("Вставить имя в именительном падеже"), this,
                          [this] { RichEdit1->insertPlainText(QStringLiteral("%ИМЯ-И%")); });
    PopupMenu1->addAction(QStringLiteral("Вставить имя в винительном падеже"), this,
                          [this] { RichEdit1->insertPlainText(QStringLiteral("%ИМЯ-В%")); });
    // The custom policy replaces the editor's own menu with PopupMenu1; the position arrives in
    // viewport coordinates, hence the mapping from the viewport.
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        PopupMenu1->popup(RichEdit1->viewport()->mapToGlobal(at));
    });
}

void TForm1::LoadHelpIcon()
{
    QPixmap glyph(24, 24);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.drawPixmap(3, 3, pictures::helpIcon());
    painter.end();
    BitBtn1->setIcon(QIcon(glyph));
    BitBtn1->setIconSize(glyph.size());
}

bool TForm1::autostartChecked() const
{
    return CheckBox1->isChecked();
}

void TForm1::setAutostartChecked(bool on)
{
    CheckBox1->setChecked(on);
}

QString TForm1::greetingText() const
{
    return RichEdit1->toPlainText();
}

void TForm1::setGreetingText(const QString& text)
{
    RichEdit1->setPlainText(text);
}

void TForm1::setPeriodText(const QString& text)
{
    Edit1->setText(text);
}

void TForm1::selectCharacter(int index)
{
    ComboBox1->setCurrentIndex(index);
}

QSize TForm1::screenSize() const
{
    const QScreen* s = screen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

void TForm1::setCharacterNames(const QStringList& displayNames)
{
    ComboBox1->clear();
    ComboBox1->addItems(displayNames);
}

void TForm1::setHints(const QString& periodHint, const QString& creditHint)
{
    Edit1->setToolTip(periodHint);
    Label2->setToolTip(creditHint);
}

void TForm1::SetCaptions()
{
    // The command menu is optional: with none set, only the window's captions change.
    if (m_commandMenu)
        m_commandMenu->AddCommands();
    // Needs CurrentIndex to name an existing item, so setCharacterNames must come first; the entry
    // then shows the nominative name as the user last set it.
    ComboBox1->setItemText(m_state.CurrentIndex, m_state.NominativeName);
    ComboBox1->setCurrentIndex(m_state.CurrentIndex);
    Button1->setText(QStringLiteral("Переименовать ") + m_state.AccusativeName);
    Button2->setText(QStringLiteral("Прогнать ") + m_state.AccusativeName +
                     QStringLiteral(" с рабочего стола"));
    m_tray->setExitCaption(QStringLiteral("Прогнать ") + m_state.AccusativeName);
}

void TForm1::fade(bool in)
{
    // FadingIn tells Timer2Timer which way to step; it lives in the shared state, not in the
    // window.
    m_state.FadingIn = in;
    QEventLoop loop;
    // The loop is the context, so this handler goes away with the loop; it quits once Timer2Timer,
    // connected earlier, has stopped the timer on this same tick.
    connect(&Timer2, &QTimer::timeout, &loop, [this, &loop] {
        if (!Timer2.isActive())
            loop.quit();
    });
    Timer2.start();
    // Blocks the caller until the fade ends while other events and timers still run; fading out
    // from 255 takes four ticks, about 200 ms.
    loop.exec();
}

void TForm1::AlphaBlendFadeOut()
{
    fade(false);
}

void TForm1::AlphaBlendFadeIn()
{
    fade(true);
}

void TForm1::Timer2Timer()
{
    if (m_state.FadingIn) {
        // An exact match: fading in from 105 lands on 255 after three steps and stops on the
        // fourth tick, and a start at 255 stops on the first.
        if (m_opacity == 255)
            Timer2.stop();
        else
            m_opacity += FadeStep;
    } else {
        // Fading out from 255 ends at 105 after 205 and 155; an opacity already at or below 105
        // stops at once.
        if (m_opacity <= DimmedOpacity)
            Timer2.stop();
        else
            m_opacity -= FadeStep;
    }
    setWindowOpacity(m_opacity / 255.0);
}

void TForm1::setWindowEnabled(bool enabled)
{
    setEnabled(enabled);
}

void TForm1::WindowToIcon()
{
    hide();
    // toggleWindow goes by InTray, not by isVisible, so both moves keep it in step.
    m_state.InTray = true;
    emit windowShownChanged(false);
}

void TForm1::IconToWindow()
{
    showNormal();
    raise();
    activateWindow();
    m_state.InTray = false;
    emit windowShownChanged(true);
}

void TForm1::toggleWindow()
{
    if (m_state.InTray)
        IconToWindow();
    else
        WindowToIcon();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        // Already closing (the departing character's hide event asks again): nothing to add.
        event->ignore();
        return;
    }
    // With no gate set, closing always goes through; a gate that says no leaves the program
    // running in the tray.
    if (m_closeGate && !m_closeGate()) {
        event->ignore();
        WindowToIcon();
        return;
    }
    // Set before FormClose, so any close asked for while its handlers run is ignored by the check
    // above.
    m_closing = true;
    emit FormClose();
    // Runs after FormClose's handlers; remove also withdraws the bus item, since the icon is
    // hidden by then.
    m_tray->remove();
    event->accept();
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Minimising hides the window to the tray instead.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        WindowToIcon();
    }
    QWidget::changeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == RichEdit1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return true; // the greeting is typed as one line
        // Only printable keys are vetted. Backspace, arrows and the like have no printable first
        // character and always reach the field; a key that IdleWatchdog::Edit1KeyPress refuses is
        // swallowed.
        if (watched == Edit1 && !key->text().isEmpty()) {
            const QChar c = key->text().front();
            if (c.isPrint() && !behaviour::IdleWatchdog::Edit1KeyPress(c))
                return true;
        }
    }
    if (watched == Label2) {
        // Lime while hovered, then back to yellow, its starting colour, on leaving; a release over
        // the label acts as a link.
        if (event->type() == QEvent::Enter)
            Label2->setStyleSheet(QStringLiteral("color: lime"));
        else if (event->type() == QEvent::Leave)
            Label2->setStyleSheet(QStringLiteral("color: yellow"));
        else if (event->type() == QEvent::MouseButtonRelease)
            emit creditClicked();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
