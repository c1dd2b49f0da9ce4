#pragma once
// One loaded character: the coordinator of its parts. The RequestQueue says what runs, the
// Performance acts it out frame by frame, the SpeechSession says what a speech shows, the
// IdleScheduler says when to idle, and the CharacterView shows it all. This class owns no
// timer and draws nothing; it decides which part does what when.
//
// Order of work: requests run one after another. Play shows an animation (and its return
// animation); an animation of transition type 1 that ended by itself holds its last pose and
// leaves it through its exit branches before the next thing starts. Show and Hide without
// Fast play a SHOWING / HIDING state animation. Speak shows the balloon and moves the mouth.
// With nothing queued, a visible character idles.
//
// Three classes carry "engine" or "agent" in their names: Agent (Agent.h) is the front the
// program calls, Engine is what all loaded characters share, CharacterEngine plays one
// character.

#include "acs/CharacterFile.h"
#include "agent/Balloon.h"
#include "agent/CharacterView.h"
#include "agent/FrameCache.h"
#include "agent/IdleScheduler.h"
#include "agent/Performance.h"
#include "agent/RequestQueue.h"
#include "agent/Requests.h"
#include "agent/SoundPlayer.h"
#include "agent/SpeechSession.h"
#include "core/Clock.h"

#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QMenu;

namespace agent {

class CharacterWindow;
class Engine;

class CharacterEngine : public QObject
{
    Q_OBJECT
public:
    CharacterEngine(Engine& engine, QString id, acs::CharacterFile file);
    ~CharacterEngine() override;

    // What Character offers.
    QString name() const;
    int16_t left() const { return m_left; }
    int16_t top() const { return m_top; }
    void setLeft(int16_t left);
    void setTop(int16_t top);
    bool visible() const { return m_visible; }
    agent::Commands& commands() { return m_commands; }
    RequestPtr play(const QString& animation); // throws AgentError for an unknown animation
    RequestPtr speak(const QString& text);
    RequestPtr show(bool fast);
    RequestPtr hide(bool fast);
    void stop(const RequestPtr& request);
    // Hides at once, ends every request and every timer. Nothing happens after this.
    void unload();

    // Looking inside (tests, the tool, benchmarks).
    const QString& id() const { return m_id; }
    const acs::CharacterFile& file() const { return m_file; }
    FrameCache& frames() { return m_frames; }
    CharacterWindow* window() const { return m_view.window(); }
    BalloonWindow* balloon() const { return m_view.balloon(); }
    QMenu* menu() const { return m_view.menu(); }
    // The animation and frame whose picture shows (also while resting after an animation).
    std::optional<std::pair<size_t, size_t>> shownFrame() const { return m_shown; }
    QString playingAnimation() const; // empty when no animation runs
    std::optional<acs::Mouth> mouth() const { return m_mouth; }
    bool speaking() const { return m_speech != nullptr; }
    bool balloonVisible() const { return m_view.balloonVisible(); }
    QString balloonText() const { return m_view.balloonText(); }
    bool idleScheduled() const { return m_idle.scheduled(); }
    size_t pendingRequests() const { return m_queue.size(); }
    // Builds the character's menu and opens it at `global` (what a right-click does).
    QMenu* openMenu(QPoint global);
    // The menu's "Скрыть": hide with the HIDING animation, raising Hide with the User cause.
    void hideByUser();
    // Animation indices of a state (SHOWING, IDLINGLEVEL1, ...); empty when missing.
    std::vector<size_t> stateAnimations(std::u16string_view state) const;

signals:
    void requestQueued(agent::RequestPtr request);
    // A request that ran has finished (done, interrupted or failed).
    void requestFinished(agent::RequestPtr request);
    // Each frame as an animation reaches it (not for mouth changes).
    void frameShown(size_t animation, size_t frame);
    void hidden(agent::HideCause cause);
    // The character's window has painted its first frame since it was shown.
    void appeared();
    // The character's menu opened with these captions, in order; an empty one is a separator.
    void menuShown(const QStringList& items);
    // The user switched speech aloud or frame sounds in the character's menu; the control
    // applies them.
    void audioSwitched(bool speechAloud, bool soundEffects);
    void commandChosen(const QString& name);
    void doubleClicked(int button);
    void dragCompleted();
    void filesDropped(const QStringList& characterFiles);

private:
    using Phase = Performance::Phase;

    RequestPtr enqueue(Request::Kind kind, QString argument, RequestOptions options = {});
    void processQueue();
    void startRun(const Run& run);
    void finishRun(RequestStatus status);
    // Requests stopped before they ran end too, on the clock's next round (after the call
    // that stopped them has returned).
    void endLater(std::vector<RequestPtr> requests);
    void fail();
    // The running work should end as soon as its animation has left.
    void leaveSoon();
    // Plays `animation` (after leaving a held pose) and its return animation, then finishes.
    void perform(std::vector<Phase> phases, std::function<void()> done);
    std::optional<size_t> pickState(std::u16string_view state);
    std::optional<size_t> findAnimation(const QString& name) const;

    // What shows.
    void onFrame(size_t animation, size_t frame);
    void redraw();
    void showNow();
    void hideNow(HideCause cause);
    DecodedSoundPtr sound(uint16_t index);

    // Speech.
    void startSpeech(const QString& text);
    void showSpeech(const SpeechMoment& moment);
    void setMouth(std::optional<acs::Mouth> mouth);
    void endSpeech();

    // Idling.
    void scheduleIdle();
    void startIdle(int level);

    Engine& m_engine;
    QString m_id;
    std::vector<RequestPtr> m_endedWaiting; // stopped before they ran; their end is told later
    core::ScheduledCall m_endNotice;
    acs::CharacterFile m_file;
    FrameCache m_frames;
    agent::Commands m_commands;
    std::optional<BalloonStyle> m_balloonStyle; // made at the first speech

    int16_t m_left = 0;
    int16_t m_top = 0;
    bool m_visible = false;
    bool m_unloaded = false;

    RequestQueue m_queue;
    Performance m_performance;
    IdleScheduler m_idle;
    CharacterView m_view;
    std::optional<std::pair<size_t, size_t>> m_shown;
    std::unique_ptr<SpeechSession> m_speech;
    std::optional<acs::Mouth> m_mouth;
    std::map<uint16_t, DecodedSoundPtr> m_sounds;
};

} // namespace agent
