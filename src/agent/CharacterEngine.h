#pragma once
// One loaded character: its request queue and player, window, balloon, mouth, sounds and
// idling. Everything happens in callbacks of the engine's clock on the UI thread; nothing is
// scheduled while nothing animates except the one timer for the next idle animation.
//
// Order of work: requests run one after another. Play shows an animation (and its return
// animation); an animation of transition type 1 that ended by itself holds its last pose and
// leaves it through its exit branches before the next thing starts. Show and Hide without
// Fast play a SHOWING / HIDING state animation. Speak shows the balloon and moves the mouth.
// With nothing queued, a visible character idles.

#include "agent/Agent.h"
#include "agent/AnimationPlayer.h"
#include "agent/Balloon.h"
#include "acs/CharacterFile.h"
#include "agent/Clock.h"
#include "agent/FrameCache.h"
#include "agent/SoundPlayer.h"
#include "agent/SpeechSession.h"

#include <QObject>
#include <deque>
#include <functional>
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
    CharacterWindow* window() const { return m_window.get(); }
    BalloonWindow* balloon() const { return m_balloon.get(); }
    QMenu* menu() const { return m_menu.get(); }
    // The animation and frame whose picture shows (also while resting after an animation).
    std::optional<std::pair<size_t, size_t>> shownFrame() const { return m_shown; }
    QString playingAnimation() const; // empty when no animation runs
    std::optional<acs::Mouth> mouth() const { return m_mouth; }
    bool speaking() const { return m_speech != nullptr; }
    bool balloonVisible() const;
    QString balloonText() const;
    bool idleScheduled() const { return m_idleTimer.pending(); }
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
    void commandChosen(const QString& name);
    void doubleClicked(int button, int shift, int x, int y);
    void dragCompleted(int button, int shift, int x, int y);

private:
    enum class RunKind
    {
        Request,
        Idle,
        UserHide
    };
    struct Run
    {
        RequestPtr request;
        RunKind kind = RunKind::Request;
        bool stopping = false; // Stop was called: leave now, status Interrupted
        bool ending = false;   // the work is done: leave now, status stays
    };
    struct Playing
    {
        size_t index;
        std::shared_ptr<const acs::Animation> animation;
        AnimationPlayer player;
        std::function<void()> onEnd;
    };

    RequestPtr enqueue(Request::Kind kind, QString argument);
    void kick();
    void processQueue();
    void startRun();
    void finishRun(RequestStatus status);
    void fail();
    Leave leaveMode() const;

    // Animations.
    void playAnimation(size_t index, std::function<void()> onEnd);
    void leaveHeldPose(std::function<void()> then);
    void afterAnimation(size_t index, std::function<void()> then);
    void scheduleStep(int64_t delayMs);
    void step();
    void endPlaying();
    void showFrame(size_t animation, size_t frame, bool fresh);
    void leaveSoon();
    std::optional<size_t> pickState(std::u16string_view state);
    std::optional<size_t> findAnimation(const QString& name) const;

    // Window.
    void ensureWindow();
    void showNow();
    void hideNow(HideCause cause);
    QRect characterRect() const;

    // Speech.
    void startSpeech(const QString& text);
    void speechTick();
    void setMouth(std::optional<acs::Mouth> mouth);
    void endSpeech();
    void hideBalloon();

    // Idling.
    void scheduleIdle();
    void startIdle();

    DecodedSoundPtr sound(uint16_t index);

    Engine& m_engine;
    QString m_id;
    acs::CharacterFile m_file;
    FrameCache m_frames;
    agent::Commands m_commands;
    std::optional<BalloonStyle> m_balloonStyle; // made at the first speech

    int16_t m_left = 0;
    int16_t m_top = 0;
    bool m_visible = false;
    bool m_unloaded = false;

    std::deque<RequestPtr> m_queue;
    std::optional<Run> m_run;
    std::unique_ptr<Playing> m_playing;
    std::optional<std::pair<size_t, size_t>> m_shown;
    std::optional<std::pair<size_t, size_t>> m_heldPose; // a type-1 animation's last pose
    std::unique_ptr<SpeechSession> m_speech;
    int64_t m_speechStart = 0;
    std::optional<acs::Mouth> m_mouth;
    std::optional<int64_t> m_idleSince;

    ScheduledCall m_kick;
    ScheduledCall m_frameTimer;
    ScheduledCall m_speechTimer;
    ScheduledCall m_balloonTimer;
    ScheduledCall m_idleTimer;

    std::map<uint16_t, DecodedSoundPtr> m_sounds;
    std::unique_ptr<CharacterWindow> m_window;
    std::unique_ptr<BalloonWindow> m_balloon;
    // The menu may be replaced or dropped while one of its actions is being handled.
    struct DeleteLater
    {
        void operator()(QObject* object) const;
    };
    std::unique_ptr<QMenu, DeleteLater> m_menu;
};

} // namespace agent
