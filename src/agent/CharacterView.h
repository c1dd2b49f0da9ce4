#pragma once
// What the user sees and hears of one character: its window, word balloon, menu and frame
// sounds. It draws what the engine hands it and reports the mouse; it decides nothing.

#include "agent/Balloon.h"
#include "agent/FrameCache.h"
#include "agent/SoundPlayer.h"
#include "core/Clock.h"

#include <QObject>
#include <QRect>
#include <memory>
#include <vector>

class QMenu;

namespace agent {

class CharacterWindow;
class Commands;
struct Command;

class CharacterView : public QObject
{
    Q_OBJECT
public:
    CharacterView(QSize size, QString title, SoundPlayer& sound, core::Clock& clock);
    ~CharacterView() override;

    // Where the character stands (its window's top left), also while hidden.
    void moveTo(QPoint topLeft);
    // Shows `frame` in the window, showing the window first when hidden.
    void draw(ComposedFramePtr frame);
    void hide(); // the window and the balloon
    void playSound(const DecodedSoundPtr& sound);

    // The balloon sized for `fullText`, showing its first `shownChars`, beside the character.
    void showBalloon(const BalloonStyle& style, const QString& fullText, qsizetype shownChars);
    // The balloon shows its text up to `chars`.
    void showBalloonUpTo(qsizetype chars);
    void hideBalloon();
    // Hides the balloon `delayMs` from now, unless it is shown, hidden or kept before then.
    void hideBalloonAfter(int64_t delayMs);
    // The balloon stays until it is hidden: a pending hideBalloonAfter() is dropped.
    void keepBalloon();
    bool balloonVisible() const;
    QString balloonText() const;

    // Builds the menu from `commands` (and "Скрыть") and opens it at `global`. Commands after
    // the first CommandsPerMenu go to a submenu "Ещё" at its end, and so on: every level fits
    // on the screen, the switches and "Скрыть" stay in sight, and a level is built when it
    // opens, so thousands of commands open as fast as a few.
    // Above "Скрыть": the checkable "Озвучивать речь" and "Звуковые эффекты", set from `audio`.
    struct AudioSwitches
    {
        bool speechAloud = true;
        bool soundEffects = true;
    };
    QMenu* openMenu(QPoint global, const Commands& commands, AudioSwitches audio);
    static constexpr size_t CommandsPerMenu = 30;
    // Closes everything for good.
    void close();

    CharacterWindow* window() const { return m_window.get(); }
    BalloonWindow* balloon() const { return m_balloon.get(); }
    QMenu* menu() const { return m_menu.get(); }

signals:
    void dragged(QPoint topLeft);
    void dragCompleted();
    void doubleClicked(int button);
    void menuRequested(QPoint global);
    void filesDropped(const QStringList& characterFiles);
    void appeared(); // the window painted its first frame since it was shown
    // The menu opened with these items' captions, in order; an empty one is a separator.
    void menuShown(const QStringList& items);
    void commandChosen(const QString& name);
    void hideChosen();
    void audioSwitched(bool speechAloud, bool soundEffects);

private:
    using MenuCommands = std::shared_ptr<const std::vector<std::shared_ptr<Command>>>;
    // Adds the commands from `from` on to `menu`, up to CommandsPerMenu and a "Ещё" for more.
    void addCommands(QMenu& menu, const MenuCommands& commands, size_t from);
    void ensureWindow();
    QRect characterRect() const { return QRect(m_topLeft, m_size); }

    QSize m_size;
    QString m_title;
    SoundPlayer& m_sound;
    core::Clock& m_clock;
    QPoint m_topLeft;
    std::unique_ptr<CharacterWindow> m_window;
    std::unique_ptr<BalloonWindow> m_balloon;
    core::ScheduledCall m_balloonHide;
    // The menu may be replaced or dropped while one of its actions is being handled.
    struct DeleteLater
    {
        void operator()(QObject* object) const;
    };
    std::unique_ptr<QMenu, DeleteLater> m_menu;
};

} // namespace agent
