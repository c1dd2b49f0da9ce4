#include "ui/SettingsWindow.h"

#include "core/DroppedFiles.h"
#include "core/MenuCaption.h"
#include "settings/StoredSettings.h"
#include "ui/PeriodValidator.h"
#include "ui/Pictures.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace ui {

namespace {

// The greeting editor takes no more than the program keeps, and breaks a line anywhere: a
// long pasted text without spaces would otherwise be laid out as one word for seconds.
class GreetingEdit : public QPlainTextEdit
{
public:
    explicit GreetingEdit(QWidget* parent) : QPlainTextEdit(parent)
    {
        setWordWrapMode(QTextOption::WrapAnywhere);
        // Typing and the placeholders: what goes past the limit is taken off where it went in.
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            const qsizetype excess = length() - settings::MaxGreetingLength;
            if (excess <= 0)
                return;
            QTextCursor cursor = textCursor();
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor,
                                static_cast<int>(std::min(excess, qsizetype{cursor.position()})));
            cursor.removeSelectedText();
        });
    }

protected:
    // A paste or a drop is cut to the room left before it goes in.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source || !source->hasText())
            return;
        const QString text = source->text();
        qsizetype room =
            settings::MaxGreetingLength - length() + textCursor().selectedText().size();
        if (room < text.size() && room > 0 && text[room - 1].isHighSurrogate())
            --room; // never half a character
        if (room > 0)
            insertPlainText(text.left(room));
    }

private:
    qsizetype length() const { return document()->characterCount() - 1; }
};

constexpr int ClientWidth = 273;
constexpr int ClientHeight = 337;

QLabel* label(const QString& text, QWidget* parent, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The group frames, the period field and the greeting editor are silver; the labels on the
// frames draw no background of their own, so the silver shows through them.
const QColor Silver(0xC0, 0xC0, 0xC0);

QGroupBox* groupBox(const QString& title, QWidget* parent, QRect geometry)
{
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(geometry);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, Silver);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    return box;
}

void paintSilver(QWidget* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Silver);
    edit->setPalette(palette);
}

// The largest pixel size, from the label's own down, at which its text fits its width: the
// font the desktop substitutes for Arial is often wider.
void fitTextToWidth(QLabel* label)
{
    QFont font = label->font();
    while (font.pixelSize() > 6 &&
           QFontMetrics(font).horizontalAdvance(label->text()) > label->width())
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
}

// The credit's colour: yellow, lime under the mouse. Set through the palette, not a style
// sheet, so that its tooltip keeps the tooltip's own dark-on-light colours.
void setTextColour(QLabel* label, QColor colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A name may be of any length: it is shortened in the middle to what fits, and shown whole in
// the tooltip (as plain text, whatever it looks like).
QString fitted(const QString& text, const QFontMetrics& metrics, int width, QString& toolTip)
{
    if (metrics.horizontalAdvance(text) <= width) {
        toolTip.clear();
        return text;
    }
    toolTip = Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

// "prefix name suffix" on the button, the name shortened so that the whole caption fits.
void setButtonCaption(QPushButton* button, const QString& prefix, const QString& name,
                      const QString& suffix = {})
{
    const QStyle* style = button->style();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                             style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    const QFontMetrics metrics = button->fontMetrics();
    const int width = button->width() - margins;
    const QString caption = prefix + name + suffix;
    QString toolTip;
    QString shown = fitted(caption, metrics, width, toolTip);
    const int nameWidth = width - metrics.horizontalAdvance(prefix + suffix);
    if (!toolTip.isEmpty() && nameWidth > 0) {
        QString unused;
        shown = prefix + fitted(name, metrics, nameWidth, unused) + suffix;
    }
    button->setText(core::literalCaption(shown));
    button->setToolTip(toolTip);
}

// The screen a new window is on before it is placed: the one under its first place, at the
// top left of the desktop, else the primary screen.
QScreen* openingScreen()
{
    if (QScreen* s = QGuiApplication::screenAt(QRect(0, 0, ClientWidth, ClientHeight).center()))
        return s;
    return QGuiApplication::primaryScreen();
}

// Screen readers see the window as the dialog it is, not as a plain pane.
QAccessibleInterface* accessibleAsDialog(const QString& className, QObject* object)
{
    if (className == QLatin1String(SettingsWindow::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr; // Qt's own interface; the cache owns what a factory makes
}

} // namespace

SettingsWindow::SettingsWindow(core::Clock& clock, QWidget* parent)
    // A fixed size: no maximise button; minimise stays, as it hides the window to the tray.
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::CustomizeWindowHint),
      m_fade(clock, [this](int opacity) { setWindowOpacity(opacity / 255.0); })
{
    [[maybe_unused]] static const bool asDialog = [] {
        QAccessible::installFactory(&accessibleAsDialog);
        return true;
    }();
    setWindowTitle(core::ApplicationTitle);
    setFixedSize(ClientWidth, ClientHeight);
    setAcceptDrops(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    buildControls();

    if (const QScreen* s = openingScreen())
        move(s->availableGeometry().center() - rect().center());
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::buildControls()
{
    auto* background = new QLabel(this);
    background->setGeometry(0, 0, ClientWidth, ClientHeight);
    background->setScaledContents(true);
    background->setPixmap(pictures::background());

    QGroupBox* assistantGroup =
        groupBox(QStringLiteral(" Настройка помощника "), this, {8, 8, 257, 129});
    QLabel* chooserLabel = label(QStringLiteral("Выберите персонажа:"), assistantGroup, 9, 24);
    characterChooser = new QComboBox(assistantGroup);
    chooserLabel->setBuddy(characterChooser);
    characterChooser->setAccessibleName(QStringLiteral("Выберите персонажа"));
    characterChooser->setGeometry(128, 20, 97, 22);
    QFont bold = characterChooser->font();
    bold.setBold(true);
    characterChooser->setFont(bold);
    connect(characterChooser, &QComboBox::activated, this, &SettingsWindow::characterChosen);

    helpButton = new QToolButton(assistantGroup);
    helpButton->setGeometry(225, 19, 24, 24);
    helpButton->setToolTip(QStringLiteral("Открыть инструкцию по добавлению новых персонажей"));
    helpButton->setAccessibleName(QStringLiteral("Инструкция"));
    helpButton->setAccessibleDescription(helpButton->toolTip());
    connect(helpButton, &QToolButton::clicked, this, &SettingsWindow::helpRequested);

    QGroupBox* idleGroup = groupBox(QString(), assistantGroup, {8, 48, 241, 41});
    QLabel* periodLabel = label(QStringLiteral("&Не давать простаивать более"), idleGroup, 8, 14);
    idlePeriodEdit = new QLineEdit(idleGroup);
    periodLabel->setBuddy(idlePeriodEdit);
    idlePeriodEdit->setAccessibleName(QStringLiteral("Не давать простаивать более, сек."));
    idlePeriodEdit->setGeometry(172, 10, 32, 22);
    idlePeriodEdit->setMaxLength(3);
    idlePeriodEdit->setValidator(new PeriodValidator(idlePeriodEdit)); // typed and pasted alike
    idlePeriodEdit->installEventFilter(this);
    paintSilver(idlePeriodEdit);
    connect(idlePeriodEdit, &QLineEdit::textChanged, this, &SettingsWindow::onIdlePeriodText);
    label(QStringLiteral("сек."), idleGroup, 212, 14);

    renameButton = new QPushButton(QStringLiteral("Переименовать помощника"), assistantGroup);
    renameButton->setGeometry(8, 96, 241, 25);
    connect(renameButton, &QPushButton::clicked, this, &SettingsWindow::renameRequested);

    QGroupBox* appearanceGroup =
        groupBox(QStringLiteral(" Настройка появления помощника "), this, {8, 144, 257, 121});
    autostartBox =
        new QCheckBox(QStringLiteral("Показать помощника при входе в систему"), appearanceGroup);
    autostartBox->setGeometry(8, 24, 241, 17);
    connect(autostartBox, &QCheckBox::clicked, this, &SettingsWindow::startAtLoginClicked);
    QLabel* greetingLabel =
        label(QStringLiteral("Ниже можно ввести &текст приветствия:"), appearanceGroup, 8, 48);
    greetingEdit = new GreetingEdit(appearanceGroup);
    greetingLabel->setBuddy(greetingEdit);
    greetingEdit->setAccessibleName(QStringLiteral("Текст приветствия"));
    greetingEdit->setGeometry(8, 64, 241, 49);
    paintSilver(greetingEdit);
    greetingEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    greetingEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    greetingEdit->installEventFilter(this);
    greetingEdit->viewport()->installEventFilter(this); // where its drops come
    greetingEdit->setTabChangesFocus(true);             // a tab would be saved in the greeting
    connect(greetingEdit, &QPlainTextEdit::textChanged, this,
            [this] { emit greetingEdited(greetingEdit->toPlainText()); });
    buildGreetingMenu();

    dismissButton = new QPushButton(QStringLiteral("Прогнать помощника с рабочего стола"), this);
    dismissButton->setGeometry(8, 272, 257, 33);
    dismissButton->setFont(bold);
    connect(dismissButton, &QPushButton::clicked, this, &SettingsWindow::dismissRequested);

    creditLabel = new QLabel(QStringLiteral("Velmora: помощник на рабочем столе"), this);
    creditLabel->setGeometry(56, 312, 205, 14);
    creditLabel->setFont(bold);
    fitTextToWidth(creditLabel);
    setTextColour(creditLabel, Qt::yellow);
    creditLabel->setCursor(Qt::PointingHandCursor);
    creditLabel->installEventFilter(this);
    idlePeriodEdit->setToolTip(
        QStringLiteral("Период, после которого любое самостоятельно выполняемое\n"
                       "действие простаивающего помощника будет сбрасываться"));
    creditLabel->setToolTip(QStringLiteral("Перейти на сайт автора программы\n") +
                            core::AuthorSite);
    // Screen readers read the hints as descriptions, on one line.
    for (QWidget* described :
         {static_cast<QWidget*>(idlePeriodEdit), static_cast<QWidget*>(creditLabel)})
        described->setAccessibleDescription(described->toolTip().replace(u'\n', u' '));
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
    connect(greetingEdit, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { greetingMenu->popup(greetingEdit->viewport()->mapToGlobal(at)); });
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

void SettingsWindow::setCharacterNames(const QStringList& displayNames)
{
    characterChooser->clear();
    for (qsizetype i = 0; i < displayNames.size(); ++i) {
        characterChooser->addItem(QString());
        setChooserItem(static_cast<int>(i), displayNames[i]);
    }
}

void SettingsWindow::setChooserItem(int index, const QString& name)
{
    // The list opens as wide as its longest item: no wider than a menu's caption.
    const QFontMetrics metrics = characterChooser->view()->fontMetrics();
    QString toolTip;
    characterChooser->setItemText(
        index, fitted(name, metrics, core::captionLimit(metrics, screen()), toolTip));
    characterChooser->setItemData(index, toolTip, Qt::ToolTipRole);
}

void SettingsWindow::selectCharacter(int index)
{
    characterChooser->setCurrentIndex(index);
}

void SettingsWindow::showNames(int index, const core::AssistantNames& names)
{
    if (index >= 0 && index < characterChooser->count()) {
        setChooserItem(index, names.nominative);
        characterChooser->setCurrentIndex(index); // replacing the item clears the selection
    }
    setButtonCaption(renameButton, QStringLiteral("Переименовать "), names.accusative);
    setButtonCaption(dismissButton, QStringLiteral("Прогнать "), names.accusative,
                     QStringLiteral(" с рабочего стола"));
}

void SettingsWindow::showIdlePeriod(int seconds)
{
    // Only a field that says something else is changed, so "007" typed by the user stays.
    if (PeriodValidator::parse(idlePeriodEdit->text()) == seconds)
        return;
    const QSignalBlocker quiet(idlePeriodEdit);
    idlePeriodEdit->setText(seconds == 0 ? QString() : QString::number(seconds));
}

void SettingsWindow::showGreeting(const QString& text)
{
    const QSignalBlocker quiet(greetingEdit);
    greetingEdit->setPlainText(text);
}

void SettingsWindow::showStartAtLogin(bool on)
{
    autostartBox->setChecked(on);
}

void SettingsWindow::onIdlePeriodText(const QString& text)
{
    const auto period = PeriodValidator::parse(text);
    if (!period) {
        idlePeriodEdit->clear(); // reports 0 through this handler again
        return;
    }
    emit idlePeriodEdited(*period);
}

void SettingsWindow::fadeOut(std::function<void()> done)
{
    m_fade.fadeOut(std::move(done));
}

void SettingsWindow::fadeIn(std::function<void()> done)
{
    m_fade.fadeIn(std::move(done));
}

void SettingsWindow::setInputEnabled(bool enabled)
{
    setEnabled(enabled);
}

void SettingsWindow::hideToTray()
{
    // Until the window manager has mapped the window it still holds the request to map it,
    // and would carry it out after the hide: an empty frame on the screen and the taskbar.
    if (isVisible() && !isMinimized() && !m_managed) {
        m_putAwayWhenOnScreen = true;
        return;
    }
    putAway();
}

void SettingsWindow::putAway()
{
    m_putAwayWhenOnScreen = false;
    if (m_trayAvailable)
        hide();
    else
        showMinimized();
    setPutAway(true);
}

void SettingsWindow::showFromTray()
{
    m_putAwayWhenOnScreen = false;
    showNormal();
    raise();
    activateWindow();
    setPutAway(false);
}

void SettingsWindow::toggleWindow()
{
    if (m_inTray)
        showFromTray();
    else
        hideToTray();
}

void SettingsWindow::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
    if (!m_inTray)
        return;
    if (!available && isHidden())
        showMinimized();
    else if (available && isVisible() && isMinimized())
        hide(); // from the taskbar into the tray that has come
}

void SettingsWindow::setPutAway(bool putAway)
{
    if (m_inTray == putAway)
        return;
    m_inTray = putAway;
    emit windowShownChanged(!putAway);
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // The window never closes by itself: the program decides whether this hides it to the
    // tray or ends the program.
    event->ignore();
    emit closeRequested();
}

void SettingsWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        if (!(windowState() & Qt::WindowMinimized)) {
            if (isVisible())
                setPutAway(false); // restored from the taskbar
        } else if (m_trayAvailable) {
            // Minimising hides the window to the tray instead, once the window manager has
            // finished minimising it: undoing the minimise and hiding in one go leaves the
            // window in the taskbar with some window managers.
            QMetaObject::invokeMethod(this, &SettingsWindow::putAwayMinimised,
                                      Qt::QueuedConnection);
        } else {
            setPutAway(true);
        }
    }
    QWidget::changeEvent(event);
}

void SettingsWindow::putAwayMinimised()
{
    if (isVisible() && isMinimized() && m_trayAvailable) {
        hide(); // stays minimised while hidden; showFromTray() restores it
        setPutAway(true);
    }
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    if (QWindow* handle = windowHandle(); handle && !m_watchingHandle) {
        handle->installEventFilter(this);
        m_watchingHandle = true;
    }
    if (!event->spontaneous())
        m_managed = false; // shown by the program: waits for the window manager again
    QWidget::showEvent(event);
}

void SettingsWindow::onExposed()
{
    if (m_managed)
        return;
    m_managed = true;
    emit appeared();
    if (m_putAwayWhenOnScreen) {
        // After the window manager's work on the new window has been taken in.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_putAwayWhenOnScreen)
                    putAway();
            },
            Qt::QueuedConnection);
    }
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        onExposed();
    if (takeCharacterDrop(watched, event))
        return true; // a character file dropped onto a field is not its text
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == greetingEdit &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return true; // the greeting is typed as one line
    }
    if (watched == creditLabel) {
        if (event->type() == QEvent::Enter)
            setTextColour(creditLabel, Qt::green);
        else if (event->type() == QEvent::Leave)
            setTextColour(creditLabel, Qt::yellow);
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit siteRequested();
    }
    return QWidget::eventFilter(watched, event);
}

bool SettingsWindow::takeCharacterDrop(QObject* field, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) ||
        (field != greetingEdit->viewport() && field != idlePeriodEdit))
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData() || core::droppedCharacterFiles(*drop->mimeData()).isEmpty())
        return false; // text for the fields
    if (type == QEvent::Drop)
        dropEvent(drop);
    else
        core::takeCharacterFiles(*drop);
    return true;
}

void SettingsWindow::dragEnterEvent(QDragEnterEvent* event)
{
    core::takeCharacterFiles(*event);
}

void SettingsWindow::dragMoveEvent(QDragMoveEvent* event)
{
    core::takeCharacterFiles(*event);
}

void SettingsWindow::dropEvent(QDropEvent* event)
{
    if (const QStringList files = core::takeCharacterFiles(*event); !files.isEmpty())
        emit charactersDropped(files);
}

} // namespace ui
