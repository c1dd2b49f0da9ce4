/*
 * Shows one character through a window that is made on the first draw(), a balloon that is made on
 * the first showBalloon(), and a popup menu that each openMenu() replaces. m_topLeft holds the
 * position even while no window exists, and the window and a visible balloon are placed from it.
 * The window's signals are passed on as the view's own. A timed balloon hide lives in
 * m_balloonHide, and every show or hide of the balloon cancels it. The menu shows the visible
 * commands in levels of CommandsPerMenu, each filled when it first opens, and reports the captions
 * it shows.
 */
#include "agent/CharacterView.h"

#include "agent/CharacterWindow.h"
#include "agent/Requests.h"
#include "core/MenuCaption.h"

#include <QMenu>
#include <algorithm>
#include <iterator>

namespace agent {

namespace {

// An action's text as its menu shows it: "&&" is one "&", a single "&" marks the mnemonic.
QString shownCaption(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // The '&' is skipped and the character after it is kept: "A&&B" gives "A&B", "&Open"
            // gives "Open", and a trailing '&' is dropped because the loop ends.
            if (++i == text.size())
                break;
        }
        result += text[i];
    }
    return result;
}

} // namespace

void CharacterView::DeleteLater::operator()(QObject* object) const
{
    // Deferred to the event loop, so a menu replaced inside one of its own action handlers is
    // destroyed only after that handler returns.
    object->deleteLater();
}

CharacterView::CharacterView(QSize size, QString title, SoundPlayer& sound, core::Clock& clock)
    : m_size(size), m_title(std::move(title)), m_sound(sound), m_clock(clock)
{
}

CharacterView::~CharacterView() = default;

void CharacterView::moveTo(QPoint topLeft)
{
    // Stored even with no window, so that ensureWindow() and draw() place the window here later.
    m_topLeft = topLeft;
    if (m_window)
        m_window->place(m_topLeft);
    // A hidden balloon is not moved; showBalloon() places it again when it next appears.
    if (balloonVisible())
        m_balloon->follow(characterRect());
}

void CharacterView::ensureWindow()
{
    // The window and its connections are made only once.
    if (m_window)
        return;
    m_window = std::make_unique<CharacterWindow>(m_size);
    m_window->setWindowTitle(m_title);
    m_window->place(m_topLeft);
    connect(m_window.get(), &CharacterWindow::dragged, this, [this](QPoint topLeft) {
        // The view's own position follows the drag, so the next draw() after a hide shows the
        // character where it was dropped.
        m_topLeft = topLeft;
        if (balloonVisible())
            m_balloon->follow(characterRect());
        emit dragged(topLeft);
    });
    // These lines forward each window signal as the view's signal with the same meaning;
    // dragFinished goes out as dragCompleted.
    connect(m_window.get(), &CharacterWindow::dragFinished, this, &CharacterView::dragCompleted);
    connect(m_window.get(), &CharacterWindow::doubleClicked, this, &CharacterView::doubleClicked);
    connect(m_window.get(), &CharacterWindow::menuRequested, this, &CharacterView::menuRequested);
    connect(m_window.get(), &CharacterWindow::filesDropped, this, &CharacterView::filesDropped);
    connect(m_window.get(), &CharacterWindow::appeared, this, &CharacterView::appeared);
}

void CharacterView::draw(ComposedFramePtr frame)
{
    ensureWindow();
    // The frame is set before show(), so the first paint already has something to draw.
    m_window->setFrame(std::move(frame));
    if (!m_window->isVisible()) {
        // The window is placed again only on the hidden-to-shown step; a window that is already
        // visible just gets the new frame.
        m_window->place(m_topLeft);
        m_window->show();
    }
}

void CharacterView::hide()
{
    // This works before any draw() has made a window, and through hideBalloon() it also cancels a
    // pending timed hide.
    if (m_window)
        m_window->hide();
    hideBalloon();
}

void CharacterView::playSound(const DecodedSoundPtr& sound)
{
    m_sound.play(sound);
}

void CharacterView::showBalloon(const BalloonStyle& style, const QString& fullText,
                                qsizetype shownChars)
{
    // Cancels a pending hideBalloonAfter() so that an older timer cannot hide this new balloon.
    keepBalloon();
    // The balloon is made with the style of the first call, and later calls reuse the same
    // balloon.
    if (!m_balloon)
        m_balloon = std::make_unique<BalloonWindow>(style);
    // Text and the shown part are set before follow() and show(), so the balloon is placed and
    // appears with its content already in it.
    m_balloon->prepare(fullText);
    m_balloon->showUpTo(shownChars);
    m_balloon->follow(characterRect());
    m_balloon->show();
}

void CharacterView::showBalloonUpTo(qsizetype chars)
{
    // Does nothing while the balloon is hidden or not yet made.
    if (balloonVisible())
        m_balloon->showUpTo(chars);
}

void CharacterView::hideBalloon()
{
    keepBalloon();
    if (m_balloon)
        m_balloon->hide();
}

void CharacterView::hideBalloonAfter(int64_t delayMs)
{
    // Kept in m_balloonHide so that keepBalloon(), showBalloon() and hideBalloon() can cancel it.
    m_balloonHide = m_clock.schedule(delayMs, [this] { hideBalloon(); });
}

void CharacterView::keepBalloon()
{
    m_balloonHide.cancel();
}

bool CharacterView::balloonVisible() const
{
    return m_balloon && m_balloon->isVisible();
}

QString CharacterView::balloonText() const
{
    return balloonVisible() ? m_balloon->shownText() : QString();
}

void CharacterView::addCommands(QMenu& menu, const MenuCommands& commands, size_t from)
{
    // With 75 commands: the top level takes 0–29, its "Ещё" takes 30–59, and the next "Ещё" takes
    // 60–74. min() keeps the last level from running past the end.
    const size_t end = std::min(commands->size(), from + CommandsPerMenu);
    for (size_t i = from; i < end; ++i) {
        const Command& command = *(*commands)[i];
        QAction* action = menu.addAction(command.Caption);
        action->setEnabled(command.Enabled);
        // The name is copied into the lambda, so the action does not refer back to the Command.
        connect(action, &QAction::triggered, this,
                [this, name = command.Name] { emit commandChosen(name); });
    }
    // Exactly 30 commands, or an empty list, ends here with no "Ещё".
    if (end == commands->size())
        return;
    // The rest waits in a submenu that is filled when it first opens.
    QMenu* more = menu.addMenu(QStringLiteral("Ещё"));
    // The shared list is captured so that it lives as long as the lazy submenu. The single-shot
    // connection fills the submenu on its first opening only, so reopening it adds no duplicates.
    connect(
        more, &QMenu::aboutToShow, this,
        [this, more, commands, end] {
            addCommands(*more, commands, end);
            core::shortenLongCaptions(*more);
        },
        Qt::SingleShotConnection);
}

QMenu* CharacterView::openMenu(QPoint global, const Commands& commands, AudioSwitches audio)
{
    // The previous menu, if any, is deleted later through DeleteLater.
    m_menu.reset(new QMenu);
    // Only Visible commands go in. The vector of pointers is the list that every lazily built
    // level reads from.
    auto visible = std::make_shared<std::vector<CommandPtr>>();
    std::copy_if(commands.items().begin(), commands.items().end(), std::back_inserter(*visible),
                 [](const CommandPtr& command) { return command->Visible; });
    addCommands(*m_menu, visible, 0);
    m_menu->addSeparator();
    QAction* speech = m_menu->addAction(QStringLiteral("Озвучивать речь"));
    QAction* effects = m_menu->addAction(QStringLiteral("Звуковые эффекты"));
    speech->setCheckable(true);
    speech->setChecked(audio.speechAloud);
    effects->setCheckable(true);
    effects->setChecked(audio.soundEffects);
    // Only the user's choice reports (triggered, not toggled).
    for (QAction* item : {speech, effects}) {
        // Either switch reports both states together, read at the moment of the click.
        connect(item, &QAction::triggered, this, [this, speech, effects] {
            emit audioSwitched(speech->isChecked(), effects->isChecked());
        });
    }
    QAction* hideAction = m_menu->addAction(QStringLiteral("Скрыть"));
    connect(hideAction, &QAction::triggered, this, &CharacterView::hideChosen);
    // Captions are shortened after all items exist, so the switches and "Скрыть" are shortened
    // too.
    core::shortenLongCaptions(*m_menu);
    m_menu->popup(global);
    QStringList shown;
    // Captions are read after shortening, so they match what is on screen. The "Ещё" submenu entry
    // counts as an item, and a separator gives an empty string.
    for (const QAction* item : m_menu->actions()) {
        if (item->isVisible())
            shown << (item->isSeparator() ? QString() : shownCaption(item->text()));
    }
    emit menuShown(shown);
    // The menu stays owned by the view and is replaced by the next openMenu().
    return m_menu.get();
}

void CharacterView::close()
{
    // Hides the window, the balloon and the menu; the objects themselves stay until the view is
    // destroyed.
    hide();
    if (m_menu)
        m_menu->hide();
}

} // namespace agent
