/*
 * Turns calls into queued Requests and acts each one out in turn. play, speak, show and hide go
 * through enqueue into m_queue. The queue calls processQueue on its turn, and startRun maps the
 * request to phases for m_performance or to a speech session. The request ends in finishRun, which
 * cancels the performance, schedules the next turn and emits requestFinished. Frames come back
 * through onFrame, which records m_shown, redraws with the current mouth and plays frame sounds,
 * while an empty queue lets scheduleIdle arm m_idle so startIdle can run an idle animation as a
 * run of its own. unload sets m_unloaded, which the request, queue and idle entry points check, so
 * they do nothing afterwards.
 */
#include "agent/CharacterEngine.h"

#include "agent/AgentError.h"
#include "agent/CharacterWindow.h"
#include "agent/CodecLibrary.h"
#include "agent/Engine.h"
#include "agent/WordPacing.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace agent {

namespace {

// The size is cast to qsizetype because QString::fromUtf16 takes its length in that type.
QString fromU16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Members initialise in header order, so m_file is moved in before m_frames and m_view read it
// (name() uses m_file). m_performance gets lambdas that ask the queue when called, not values
// taken now.
CharacterEngine::CharacterEngine(Engine& engine, QString id, acs::CharacterFile file)
    : m_engine(engine), m_id(std::move(id)), m_file(std::move(file)), m_frames(m_file),
      m_queue(engine.clock(), [this] { processQueue(); }),
      m_performance(m_frames, m_file, engine.clock(), engine.options().random,
                    {.leaveMode = [this] { return m_queue.leaveMode(); },
                     .frameShown = [this](size_t a, size_t f) { onFrame(a, f); },
                     .wantsReturn =
                         [this](size_t back) {
                             // No return when the next request plays that very animation.
                             const Request* next = m_queue.next();
                             // Answers false when the very next queued request is a Play of the
                             // same index. For example, with Play "Wave" queued twice, the first
                             // run is told no return is wanted.
                             return !(next && next->kind() == Request::Kind::Play &&
                                      findAnimation(next->argument()) == back);
                         },
                     .failed = [this] { fail(); }}),
      m_idle(engine.clock(), engine.options(), [this](int level) { startIdle(level); }),
      m_view(QSize(m_file.info().width, m_file.info().height), name(), engine.sound(),
             engine.clock())
{
    // The dragged position is narrowed to int16_t and only stored, so left() and top() follow a
    // drag without moving the view again.
    connect(&m_view, &CharacterView::dragged, this, [this](QPoint topLeft) {
        m_left = static_cast<int16_t>(topLeft.x());
        m_top = static_cast<int16_t>(topLeft.y());
    });
    connect(&m_view, &CharacterView::dragCompleted, this, &CharacterEngine::dragCompleted);
    connect(&m_view, &CharacterView::doubleClicked, this, &CharacterEngine::doubleClicked);
    connect(&m_view, &CharacterView::menuRequested, this, &CharacterEngine::openMenu);
    connect(&m_view, &CharacterView::filesDropped, this, &CharacterEngine::filesDropped);
    connect(&m_view, &CharacterView::menuShown, this, &CharacterEngine::menuShown);
    // Audio setup waits for the first painted frame. A voice is prepared only when the VoiceOn
    // flag is set and the file describes a voice.
    connect(&m_view, &CharacterView::appeared, this, [this] {
        if (m_unloaded)
            return;
        // Its first frame is on screen: now its sounds and voice may take their time to load.
        const acs::CharacterInfo& info = m_file.info();
        m_engine.prepareAudioFor(m_file.soundCount() > 0,
                                 (info.flags & acs::VoiceOn) && info.voice.has_value());
        emit appeared();
    });
    // After unload, menu commands are swallowed rather than forwarded.
    connect(&m_view, &CharacterView::commandChosen, this, [this](const QString& name) {
        if (!m_unloaded)
            emit commandChosen(name);
    });
    connect(&m_view, &CharacterView::hideChosen, this, &CharacterEngine::hideByUser);
    // The control applies the switches (and says so in its calls) for all its characters.
    connect(&m_view, &CharacterView::audioSwitched, this, &CharacterEngine::audioSwitched);
    // Only the speech running now is silenced; with no session the signal is ignored.
    connect(&m_engine, &Engine::speechSilenced, this, [this] {
        if (m_speech)
            m_speech->silence();
    });
}

// unload returns at once if it already ran, so an earlier explicit unload makes this a no-op.
CharacterEngine::~CharacterEngine()
{
    unload();
}

QString CharacterEngine::name() const
{
    return fromU16(m_file.name(m_engine.languageId()));
}

// The view is moved with the stored top, so both coordinates always go together.
void CharacterEngine::setLeft(int16_t left)
{
    m_left = left;
    m_view.moveTo(QPoint(m_left, m_top));
}

// Mirrors setLeft: the stored left is reused.
void CharacterEngine::setTop(int16_t top)
{
    m_top = top;
    m_view.moveTo(QPoint(m_left, m_top));
}

std::optional<size_t> CharacterEngine::findAnimation(const QString& name) const
{
    return m_file.findAnimation(name.toStdU16String());
}

// Every state whose name matches, ignoring ASCII case, contributes its animations in file order.
// Names the file cannot resolve are skipped, so the result may be shorter than the state's list,
// or empty.
std::vector<size_t> CharacterEngine::stateAnimations(std::u16string_view state) const
{
    std::vector<size_t> result;
    for (const acs::State& s : m_file.info().states) {
        if (!acs::equalsIgnoringAsciiCase(s.name, state))
            continue;
        for (const std::u16string& name : s.animations) {
            if (auto index = m_file.findAnimation(name))
                result.push_back(*index);
        }
    }
    return result;
}

// Picks one of the state's animations at random. The clamp keeps the index in range whatever the
// engine's random returns; with three animations, last is 2 and any draw lands in 0..2.
std::optional<size_t> CharacterEngine::pickState(std::u16string_view state)
{
    const std::vector<size_t> animations = stateAnimations(state);
    if (animations.empty())
        return std::nullopt;
    const int last = static_cast<int>(animations.size()) - 1;
    return animations[static_cast<size_t>(std::clamp(m_engine.random(0, last), 0, last))];
}

QString CharacterEngine::playingAnimation() const
{
    const auto index = m_performance.animation();
    return index ? fromU16(m_file.animations()[*index].name) : QString();
}

// The menu's two switches start from the engine's current speech-aloud setting and whether sound
// is unmuted.
QMenu* CharacterEngine::openMenu(QPoint global)
{
    return m_view.openMenu(global, m_commands, {m_engine.speechAloud(), !m_engine.sound().muted()});
}

// ---------------------------------------------------------------------------------------------
// Requests

RequestPtr CharacterEngine::enqueue(Request::Kind kind, QString argument, RequestOptions options)
{
    // After unload, the request comes back already Failed; it is neither queued nor announced by
    // requestQueued.
    auto request = std::make_shared<Request>(kind, std::move(argument));
    if (m_unloaded) {
        request->setStatus(RequestStatus::Failed);
        return request;
    }
    m_queue.push(request, options);
    m_idle.reset();
    // With a run already in progress nothing is scheduled here: finishRun schedules the next turn,
    // which picks this request up.
    if (m_queue.idling())
        m_performance.hurry(); // a request interrupts idling at once, through exit branches
    else if (!m_queue.running())
        m_queue.scheduleTurn();
    emit requestQueued(request);
    return request;
}

RequestPtr CharacterEngine::play(const QString& animation)
{
    // The name is checked now so the caller gets the error; startRun checks again in case it is
    // gone by the time it runs.
    if (!findAnimation(animation))
        throw AgentError(
            QStringLiteral("У персонажа «%1» нет анимации «%2»").arg(name(), animation));
    return enqueue(Request::Kind::Play, animation);
}

RequestPtr CharacterEngine::speak(const QString& text)
{
    return enqueue(Request::Kind::Speak, text);
}

RequestPtr CharacterEngine::show(bool fast)
{
    return enqueue(Request::Kind::Show, fast ? QStringLiteral("fast") : QString(), {.fast = fast});
}

RequestPtr CharacterEngine::hide(bool fast)
{
    return enqueue(Request::Kind::Hide, fast ? QStringLiteral("fast") : QString(), {.fast = fast});
}

// A request still waiting ends on a later round through endLater. A running one stops its sound
// and balloon and leaves through its exit branches. Any other outcome needs nothing more.
void CharacterEngine::stop(const RequestPtr& request)
{
    if (m_unloaded)
        return;
    const RequestQueue::Stopped stopped = m_queue.stop(request);
    if (stopped == RequestQueue::Stopped::Waiting)
        endLater({request});
    if (stopped != RequestQueue::Stopped::Running)
        return;
    m_engine.sound().stop();
    if (m_speech)
        m_view.hideBalloon();
    leaveSoon(); // through exit branches, from the frame showing now
}

// The Hide request is pushed before the running work is stopped, so it is the next thing to run
// once leaveSoon finishes the current run. Waiting requests are dropped and their end is told
// later.
void CharacterEngine::hideByUser()
{
    if (m_unloaded || !m_visible)
        return;
    endLater(m_queue.interruptWaiting());
    m_queue.push(std::make_shared<Request>(Request::Kind::Hide, QString()), {.byUser = true});
    m_idle.reset();
    if (m_queue.running()) {
        m_queue.stopRun();
        m_engine.sound().stop();
        if (m_speech)
            m_view.hideBalloon();
        leaveSoon();
    } else {
        m_queue.scheduleTurn();
    }
}

// A turn with nothing queued is where idling gets armed.
void CharacterEngine::processQueue()
{
    if (m_unloaded || m_queue.running())
        return;
    if (m_queue.empty()) {
        scheduleIdle();
        return;
    }
    m_idle.reset();
    startRun(m_queue.startNext());
}

void CharacterEngine::startRun(const Run& run)
{
    const Request& request = *run.request;
    const bool fast = run.options.fast;
    switch (request.kind()) {
    case Request::Kind::Play: {
        const auto index = findAnimation(request.argument());
        if (!index) {
            finishRun(RequestStatus::Failed);
            return;
        }
        // The Play run finishes only after the return animation's phase, through the done
        // callback.
        perform({{Phase::Kind::LeaveHeldPose},
                 {Phase::Kind::Animation, *index},
                 {Phase::Kind::ReturnOf, *index}},
                [this] { finishRun(RequestStatus::Done); });
        return;
    }
    case Request::Kind::Show: {
        if (m_visible) {
            finishRun(RequestStatus::Done);
            return;
        }
        // Fast, or a file with no SHOWING state, shows at once without animation.
        const auto showing = fast ? std::nullopt : pickState(u"SHOWING");
        if (!showing) {
            showNow();
            finishRun(RequestStatus::Done);
            return;
        }
        m_performance.dropHeldPose();
        // Set before perform so perform keeps the held pose and onFrame draws the animation's
        // frames.
        m_visible = true; // the window appears with the animation's first frame
        perform({{Phase::Kind::Animation, *showing}}, [this] {
            // If the animation ended without the window showing, showNow puts up a pose so the
            // character does become visible.
            if (!window() || !window()->isVisible())
                showNow();
            finishRun(RequestStatus::Done);
        });
        return;
    }
    case Request::Kind::Hide: {
        // hideNow calls finishRun itself, so no Hide branch that reaches it finishes the run here.
        const HideCause cause = run.options.byUser ? HideCause::User : HideCause::Program;
        if (!m_visible) {
            finishRun(RequestStatus::Done);
            return;
        }
        const auto hiding = fast ? std::nullopt : pickState(u"HIDING");
        if (!hiding) {
            hideNow(cause);
            return;
        }
        perform({{Phase::Kind::LeaveHeldPose}, {Phase::Kind::Animation, *hiding}},
                [this, cause] { hideNow(cause); });
        return;
    }
    // The run stays open until showSpeech sees the speech end.
    case Request::Kind::Speak:
        startSpeech(request.argument());
        return;
    case Request::Kind::Load:
        finishRun(RequestStatus::Done);
        return;
    }
}

// Drops the held pose of a hidden character before acting out the phases, then hands them to
// m_performance with `done`.
void CharacterEngine::perform(std::vector<Phase> phases, std::function<void()> done)
{
    if (!m_visible)
        m_performance.dropHeldPose(); // a hidden character holds no pose
    m_performance.perform(std::move(phases), std::move(done));
}

// m_queue.finish yields nothing when no run is open, so a second call for the same run does
// nothing.
void CharacterEngine::finishRun(RequestStatus status)
{
    const std::optional<Run> run = m_queue.finish(status);
    if (!run)
        return;
    m_performance.cancel();
    m_queue.scheduleTurn();
    if (run->request)
        emit requestFinished(run->request); // last: the handler may unload us
}

// Requests pile up in m_endedWaiting while one notice is pending. The scheduled call takes the
// list when it runs, so requests added before that are reported in the same round.
void CharacterEngine::endLater(std::vector<RequestPtr> requests)
{
    m_endedWaiting.insert(m_endedWaiting.end(), std::make_move_iterator(requests.begin()),
                          std::make_move_iterator(requests.end()));
    if (m_endNotice.pending() || m_endedWaiting.empty())
        return;
    // The QPointer and the m_unloaded check stop the loop if a requestFinished handler destroys or
    // unloads this engine mid-list.
    m_endNotice = m_engine.clock().schedule(0, [this] {
        const std::vector<RequestPtr> ended = std::exchange(m_endedWaiting, {});
        const QPointer<CharacterEngine> alive(this); // a handler may unload us
        for (const RequestPtr& request : ended) {
            if (!alive || m_unloaded)
                return;
            emit requestFinished(request);
        }
    });
}

// Reached through Performance's failed callback: any speech ends too, and the run fails.
void CharacterEngine::fail()
{
    endSpeech();
    finishRun(RequestStatus::Failed);
}

// While speaking, the speech ends first. The run then finishes now if nothing animates, or once
// the animation has left through its exit branches, which hurry speeds up.
void CharacterEngine::leaveSoon()
{
    if (m_speech) {
        endSpeech();
        if (!m_performance.active()) {
            finishRun(RequestStatus::Done);
            return;
        }
        m_performance.whenDone([this] { finishRun(RequestStatus::Done); });
    }
    if (m_performance.active())
        m_performance.hurry();
    else if (m_queue.running())
        finishRun(RequestStatus::Done);
}

// ---------------------------------------------------------------------------------------------
// What shows

void CharacterEngine::onFrame(size_t animation, size_t frame)
{
    // m_shown is updated even while hidden, so a later showNow or redraw uses the latest frame.
    m_shown = {animation, frame};
    emit frameShown(animation, frame);
    if (!m_visible)
        return;
    redraw();
    if (!m_engine.options().sound)
        return;
    // A sound index at or above soundCount means the frame has no sound.
    const uint16_t soundIndex = m_frames.animation(animation)->frames[frame].sound;
    if (soundIndex < m_file.soundCount())
        m_view.playSound(sound(soundIndex));
}

void CharacterEngine::redraw()
{
    if (!m_shown || !m_visible)
        return;
    // The mouth overlay is applied only while a speech session exists.
    m_view.draw(m_frames.frame(m_shown->first, m_shown->second, m_speech ? m_mouth : std::nullopt));
}

// Returns the frame sound for `index`, decoding it at most once.
DecodedSoundPtr CharacterEngine::sound(uint16_t index)
{
    auto it = m_sounds.find(index);
    if (it == m_sounds.end()) {
        // The null entry is stored before reading, so a damaged sound or one still decoding
        // returns null and is not read or logged again.
        it = m_sounds.emplace(index, nullptr).first; // tried once, logged once
        try {
            std::vector<uint8_t> wave = m_file.readSound(index);
            // Built-in encodings decode synchronously. Others go to the codec library when one is
            // configured and otherwise stay silent.
            if (acs::decodedBuiltIn(acs::readWaveLayout(wave).encoding)) {
                it->second = decodeWave(wave);
            } else if (const auto& codecs = m_engine.options().codecs) {
                // The first time it plays late, once decoded: no frame waits for it.
                codecs->decodeLater(
                    this, std::move(wave),
                    QStringLiteral("%1: sound %2").arg(m_id).arg(index).toStdString(),
                    [this, index](DecodedSoundPtr decoded) {
                        // The decoded sound replaces the null entry and plays once now if the
                        // character is visible.
                        m_sounds[index] = decoded;
                        if (decoded && m_visible)
                            m_view.playSound(decoded);
                    });
            }
        } catch (const acs::Error& error) {
            qWarning("%s: sound %u is damaged and stays silent: %s", qUtf8Printable(m_id),
                     unsigned(index), error.what());
        }
    }
    return it->second;
}

// Marks the character visible and, on the first show, chooses a picture before redrawing.
void CharacterEngine::showNow()
{
    m_visible = true;
    if (!m_shown) {
        // The first picture: the rest pose, else the end of the showing animation, else the
        // first frame of the first animation.
        std::optional<std::pair<size_t, size_t>> pose;
        if (auto rest = findAnimation(QStringLiteral("RestPose")))
            pose = std::pair(*rest, size_t{0});
        else if (auto showing = stateAnimations(u"SHOWING"); !showing.empty())
            pose =
                std::pair(showing.front(), m_frames.animation(showing.front())->frames.size() - 1);
        else if (!m_file.animations().empty())
            pose = std::pair(size_t{0}, size_t{0});
        if (pose) {
            // Skip trailing or leading empty frames: the picture must show something.
            const auto animation = m_frames.animation(pose->first);
            // Walks back from the chosen frame while it has no images, stopping at frame 0. For
            // example, a SHOWING animation whose frames 5 and 6 are empty shows frame 4.
            while (pose->second > 0 && animation->frames[pose->second].images.empty())
                --pose->second;
            m_shown = pose;
        }
    }
    redraw();
}

// State is cleared before finishRun so the next turn sees a hidden character. The signal comes
// last because its handler may unload this engine.
void CharacterEngine::hideNow(HideCause cause)
{
    m_visible = false;
    m_performance.dropHeldPose();
    m_idle.reset();
    m_view.hide();
    finishRun(RequestStatus::Done);
    emit hidden(cause); // last: the handler may unload us
}

// ---------------------------------------------------------------------------------------------
// Speech

void CharacterEngine::startSpeech(const QString& text)
{
    // The balloon style is built once from the file, at the first speech, and reused.
    m_view.keepBalloon(); // the end of this speech decides when the balloon goes
    if (!m_balloonStyle)
        m_balloonStyle = BalloonStyle::fromCharacter(m_file.info());
    const EngineOptions& options = m_engine.options();
    // The configured speech driver is used only when speech aloud is on and it returns one;
    // otherwise words are paced by WordPacing.
    std::unique_ptr<SpeechDriver> driver = options.speechDriver && m_engine.speechAloud()
                                               ? options.speechDriver(m_file.info())
                                               : nullptr;
    if (!driver)
        driver = std::make_unique<WordPacing>(options);
    m_speech = std::make_unique<SpeechSession>(text, std::move(driver));
    m_speech->follow(m_engine.clock(), [this](const SpeechMoment& moment) { showSpeech(moment); });
    // A hidden character speaks without a balloon: nobody would know whose words they are.
    const QString& shown = m_speech->text();
    const bool hasWords = !shown.trimmed().isEmpty();
    if (m_balloonStyle->enabled && hasWords && m_visible)
        m_view.showBalloon(*m_balloonStyle, shown, m_balloonStyle->autoPace ? 0 : shown.size());
    // Talk with the pose that shows when it has a mouth; otherwise play SPEAKING.
    const bool hasMouth =
        m_shown && !m_frames.animation(m_shown->first)->frames[m_shown->second].overlays.empty();
    if (!hasMouth && m_visible) {
        std::vector<Phase> phases{{Phase::Kind::LeaveHeldPose}};
        if (auto speaking = pickState(u"SPEAKING"))
            phases.push_back({Phase::Kind::Animation, *speaking});
        // No done callback: the end of the speech, not of this animation, finishes the run.
        perform(std::move(phases), {});
    }
    // Started only after follow is wired, so the first moment already reaches showSpeech.
    m_speech->start();
}

// Advances the balloon and mouth for each moment of the speech, and at its end closes the speech
// and the Speak run.
void CharacterEngine::showSpeech(const SpeechMoment& moment)
{
    if (m_balloonStyle->autoPace)
        m_view.showBalloonUpTo(moment.shownChars);
    if (!moment.ended) {
        setMouth(moment.mouth);
        return;
    }
    const bool withBalloon = m_view.balloonVisible();
    endSpeech();
    if (withBalloon && m_balloonStyle->autoHide)
        m_view.hideBalloonAfter(m_engine.options().balloonHideDelayMs);
    // A SPEAKING animation still running leaves through its exit branches first.
    if (m_performance.active() && m_queue.running()) {
        m_queue.endRun();
        m_performance.whenDone([this] { finishRun(RequestStatus::Done); });
        m_performance.hurry();
    } else {
        finishRun(RequestStatus::Done);
    }
}

// Only a change of mouth triggers a redraw.
void CharacterEngine::setMouth(std::optional<acs::Mouth> mouth)
{
    if (m_mouth == mouth)
        return;
    m_mouth = mouth;
    redraw();
}

void CharacterEngine::endSpeech()
{
    if (!m_speech)
        return;
    m_speech.reset();
    setMouth(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Idling

void CharacterEngine::scheduleIdle()
{
    // Idling is armed only for a visible character with nothing running or queued.
    if (m_unloaded || !m_visible || m_queue.running() || !m_queue.empty())
        return;
    // If none of the three idle levels exist in the file, m_idle is never armed.
    const bool anyIdleState = !stateAnimations(u"IDLINGLEVEL1").empty() ||
                              !stateAnimations(u"IDLINGLEVEL2").empty() ||
                              !stateAnimations(u"IDLINGLEVEL3").empty();
    if (anyIdleState)
        m_idle.arm();
}

void CharacterEngine::startIdle(int level)
{
    if (m_unloaded || m_queue.running() || !m_visible || !m_queue.empty())
        return;
    std::optional<size_t> animation;
    // A level with no animations falls back downwards: asked for level 3 with only level 1
    // present, it tries 3, then 2, then plays a level 1 animation.
    for (; level >= 1 && !animation; --level) // a missing level falls back to the one below
        animation = pickState(u"IDLINGLEVEL" + std::u16string(1, char16_t(u'0' + level)));
    if (!animation)
        return;
    // The idle run is started through the queue, so a request arriving meanwhile sees idling and
    // hurries it.
    m_queue.startIdle(std::make_shared<Request>(Request::Kind::Play,
                                                fromU16(m_file.animations()[*animation].name)));
    perform({{Phase::Kind::LeaveHeldPose},
             {Phase::Kind::Animation, *animation},
             {Phase::Kind::ReturnOf, *animation}},
            [this] { finishRun(RequestStatus::Done); });
}

// ---------------------------------------------------------------------------------------------

void CharacterEngine::unload()
{
    // Calling unload again is a no-op.
    if (m_unloaded)
        return;
    // Set first, so callbacks triggered by the cancellations below find the engine unloaded and
    // return.
    m_unloaded = true;
    // Requests stopped before they ran and not yet reported are not reported after this.
    m_endNotice.cancel();
    m_performance.cancel();
    m_idle.reset();
    m_speech.reset();
    m_queue.close();
    m_visible = false;
    m_view.close();
}

} // namespace agent
