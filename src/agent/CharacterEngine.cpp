#include "agent/CharacterEngine.h"

#include "agent/CharacterWindow.h"
#include "agent/Engine.h"
#include "agent/WordPacing.h"

#include <QMenu>
#include <algorithm>

namespace agent {

namespace {

std::u16string toU16(const QString& text)
{
    return text.toStdU16String();
}

QString fromU16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void CharacterEngine::DeleteLater::operator()(QObject* object) const
{
    object->deleteLater();
}

CharacterEngine::CharacterEngine(Engine& engine, QString id, acs::CharacterFile file)
    : m_engine(engine), m_id(std::move(id)), m_file(std::move(file)), m_frames(m_file)
{
}

CharacterEngine::~CharacterEngine()
{
    unload();
}

QString CharacterEngine::name() const
{
    return fromU16(m_file.name(m_engine.languageId()));
}

void CharacterEngine::setLeft(int16_t left)
{
    m_left = left;
    if (m_window)
        m_window->move(m_left, m_top);
    if (m_balloon && m_balloon->isVisible())
        m_balloon->follow(characterRect());
}

void CharacterEngine::setTop(int16_t top)
{
    m_top = top;
    setLeft(m_left);
}

QRect CharacterEngine::characterRect() const
{
    return QRect(m_left, m_top, m_file.info().width, m_file.info().height);
}

std::optional<size_t> CharacterEngine::findAnimation(const QString& name) const
{
    return m_file.findAnimation(toU16(name));
}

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

std::optional<size_t> CharacterEngine::pickState(std::u16string_view state)
{
    const std::vector<size_t> animations = stateAnimations(state);
    if (animations.empty())
        return std::nullopt;
    const int last = static_cast<int>(animations.size()) - 1;
    return animations[static_cast<size_t>(std::clamp(m_engine.random(0, last), 0, last))];
}

// ---------------------------------------------------------------------------------------------
// Requests

RequestPtr CharacterEngine::enqueue(Request::Kind kind, QString argument)
{
    auto request = std::make_shared<Request>(kind, std::move(argument));
    if (m_unloaded) {
        request->setStatus(RequestStatus::Failed);
        return request;
    }
    m_queue.push_back(request);
    m_idleSince.reset();
    m_idleTimer.cancel();
    if (m_run && m_run->kind == RunKind::Idle)
        leaveSoon(); // a request interrupts idling at once, through exit branches
    else if (!m_run)
        kick();
    emit requestQueued(request);
    return request;
}

RequestPtr CharacterEngine::play(const QString& animation)
{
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
    return enqueue(Request::Kind::Show, fast ? QStringLiteral("fast") : QString());
}

RequestPtr CharacterEngine::hide(bool fast)
{
    return enqueue(Request::Kind::Hide, fast ? QStringLiteral("fast") : QString());
}

void CharacterEngine::stop(const RequestPtr& request)
{
    if (!request || request->finished() || m_unloaded)
        return;
    if (auto it = std::find(m_queue.begin(), m_queue.end(), request); it != m_queue.end()) {
        m_queue.erase(it);
        request->setStatus(RequestStatus::Interrupted);
        return;
    }
    if (m_run && m_run->request == request && !m_run->stopping) {
        m_run->stopping = true;
        if (m_speech)
            hideBalloon();
        leaveSoon(); // through exit branches, from the frame showing now
    }
}

void CharacterEngine::hideByUser()
{
    if (m_unloaded || !m_visible)
        return;
    for (const RequestPtr& pending : m_queue)
        pending->setStatus(RequestStatus::Interrupted);
    m_queue.clear();
    m_queue.push_back(std::make_shared<Request>(Request::Kind::Hide, QStringLiteral("user")));
    m_idleTimer.cancel();
    if (m_run) {
        m_run->stopping = true;
        if (m_speech)
            hideBalloon();
        leaveSoon();
    } else {
        kick();
    }
}

void CharacterEngine::kick()
{
    // Always from the clock, never nested inside the caller: handlers of our events may call
    // back into us or run a nested event loop.
    m_kick = m_engine.clock().schedule(0, [this] { processQueue(); });
}

void CharacterEngine::processQueue()
{
    if (m_unloaded || m_run)
        return;
    if (m_queue.empty()) {
        scheduleIdle();
        return;
    }
    m_idleTimer.cancel();
    m_idleSince.reset();
    RequestPtr request = m_queue.front();
    m_queue.pop_front();
    const bool byUser = request->kind() == Request::Kind::Hide && request->argument() == u"user";
    m_run = Run{request, byUser ? RunKind::UserHide : RunKind::Request};
    request->setStatus(RequestStatus::InProgress);
    try {
        startRun();
    } catch (const acs::Error&) {
        fail();
    }
}

void CharacterEngine::startRun()
{
    const Request& request = *m_run->request;
    const bool fast = request.argument() == u"fast";
    switch (request.kind()) {
    case Request::Kind::Play: {
        const auto index = findAnimation(request.argument());
        if (!index) {
            finishRun(RequestStatus::Failed);
            return;
        }
        leaveHeldPose([this, i = *index] {
            playAnimation(
                i, [this, i] { afterAnimation(i, [this] { finishRun(RequestStatus::Done); }); });
        });
        return;
    }
    case Request::Kind::Show: {
        if (m_visible) {
            finishRun(RequestStatus::Done);
            return;
        }
        const auto showing = fast ? std::nullopt : pickState(u"SHOWING");
        if (!showing) {
            showNow();
            finishRun(RequestStatus::Done);
            return;
        }
        m_heldPose.reset();
        m_visible = true; // the window appears with the animation's first frame
        playAnimation(*showing, [this] {
            if (!m_window || !m_window->isVisible())
                showNow();
            finishRun(RequestStatus::Done);
        });
        return;
    }
    case Request::Kind::Hide: {
        const HideCause cause =
            m_run->kind == RunKind::UserHide ? HideCause::User : HideCause::Program;
        if (!m_visible) {
            finishRun(RequestStatus::Done);
            return;
        }
        const auto hiding = fast ? std::nullopt : pickState(u"HIDING");
        if (!hiding) {
            hideNow(cause);
            return;
        }
        leaveHeldPose(
            [this, i = *hiding, cause] { playAnimation(i, [this, cause] { hideNow(cause); }); });
        return;
    }
    case Request::Kind::Speak:
        startSpeech(request.argument());
        return;
    case Request::Kind::Load:
        finishRun(RequestStatus::Done);
        return;
    }
}

void CharacterEngine::finishRun(RequestStatus status)
{
    if (!m_run)
        return;
    Run run = std::move(*m_run);
    m_run.reset();
    m_frameTimer.cancel();
    m_playing.reset();
    if (status == RequestStatus::Done && run.stopping)
        status = RequestStatus::Interrupted;
    if (run.request)
        run.request->setStatus(status);
    kick();
    if (run.request)
        emit requestFinished(run.request); // last: the handler may unload us
}

void CharacterEngine::fail()
{
    endSpeech();
    finishRun(RequestStatus::Failed);
}

Leave CharacterEngine::leaveMode() const
{
    if (!m_run)
        return Leave::No;
    if (m_run->stopping || m_run->ending)
        return Leave::Now;
    if (!m_queue.empty())
        return m_run->kind == RunKind::Idle ? Leave::Now : Leave::AtLoop;
    return Leave::No;
}

// ---------------------------------------------------------------------------------------------
// Animations

void CharacterEngine::playAnimation(size_t index, std::function<void()> onEnd)
{
    auto animation = m_frames.animation(index);
    m_playing = std::make_unique<Playing>(
        Playing{index, animation, AnimationPlayer(*animation, m_engine.options().random),
                std::move(onEnd)});
    const auto first = m_playing->player.start(leaveMode());
    if (!first) {
        endPlaying();
        return;
    }
    showFrame(index, *first, true);
    scheduleStep(m_playing->animation->frames[*first].duration * 10);
}

void CharacterEngine::leaveHeldPose(std::function<void()> then)
{
    const auto held = std::exchange(m_heldPose, std::nullopt);
    if (!held || !m_visible) {
        then();
        return;
    }
    auto animation = m_frames.animation(held->first);
    m_playing = std::make_unique<Playing>(
        Playing{held->first, animation, AnimationPlayer(*animation, m_engine.options().random),
                std::move(then)});
    const auto first = m_playing->player.startLeavingFrom(held->second);
    if (!first) {
        endPlaying();
        return;
    }
    showFrame(held->first, *first, true);
    scheduleStep(animation->frames[*first].duration * 10);
}

void CharacterEngine::afterAnimation(size_t index, std::function<void()> then)
{
    const auto animation = m_frames.animation(index);
    if (animation->transition != acs::Transition::Return || animation->returnAnimation.empty()) {
        then();
        return;
    }
    const auto returnIndex = m_file.findAnimation(animation->returnAnimation);
    // No return when the next request plays that very animation anyway.
    const bool nextIsReturn = !m_queue.empty() && m_queue.front()->kind() == Request::Kind::Play &&
                              findAnimation(m_queue.front()->argument()) == returnIndex;
    if (!returnIndex || nextIsReturn) {
        then();
        return;
    }
    playAnimation(*returnIndex, std::move(then));
}

void CharacterEngine::scheduleStep(int64_t delayMs)
{
    m_frameTimer = m_engine.clock().schedule(delayMs, [this] { step(); });
}

void CharacterEngine::leaveSoon()
{
    if (m_speech) {
        endSpeech();
        if (!m_playing) {
            finishRun(RequestStatus::Done);
            return;
        }
        m_playing->onEnd = [this] { finishRun(RequestStatus::Done); };
    }
    if (m_playing)
        scheduleStep(0);
    else if (m_run)
        finishRun(RequestStatus::Done);
}

void CharacterEngine::step()
{
    if (!m_playing)
        return;
    try {
        const auto next = m_playing->player.advance(leaveMode());
        if (!next) {
            endPlaying();
            return;
        }
        showFrame(m_playing->index, *next, true);
        scheduleStep(m_playing->animation->frames[*next].duration * 10);
    } catch (const acs::Error&) {
        fail();
    }
}

void CharacterEngine::endPlaying()
{
    m_frameTimer.cancel();
    if (!m_playing)
        return;
    auto playing = std::move(m_playing);
    // A type-1 animation that ended by itself holds its pose until something else comes.
    if (!playing->player.leaving() &&
        playing->animation->transition == acs::Transition::ExitBranches && m_shown &&
        m_shown->first == playing->index)
        m_heldPose = m_shown;
    if (playing->onEnd) {
        try {
            playing->onEnd();
        } catch (const acs::Error&) {
            fail();
        }
    }
}

void CharacterEngine::showFrame(size_t animation, size_t frame, bool fresh)
{
    const auto composed = m_frames.frame(animation, frame, m_speech ? m_mouth : std::nullopt);
    m_shown = {animation, frame};
    if (fresh)
        emit frameShown(animation, frame);
    if (!m_visible)
        return;
    ensureWindow();
    m_window->setFrame(composed);
    if (!m_window->isVisible()) {
        m_window->move(m_left, m_top);
        m_window->show();
    }
    if (!fresh || !m_engine.options().sound)
        return;
    const uint16_t soundIndex = m_frames.animation(animation)->frames[frame].sound;
    if (soundIndex < m_file.soundCount())
        m_engine.sound().play(sound(soundIndex));
}

DecodedSoundPtr CharacterEngine::sound(uint16_t index)
{
    auto it = m_sounds.find(index);
    if (it == m_sounds.end()) {
        DecodedSoundPtr decoded;
        try {
            const std::vector<uint8_t> riff = m_file.readSound(index);
            decoded = decodeWave(riff);
        } catch (const acs::Error&) {
            // A damaged sound stays silent; the animation goes on.
        }
        it = m_sounds.emplace(index, decoded).first;
    }
    return it->second;
}

QString CharacterEngine::playingAnimation() const
{
    return m_playing ? fromU16(m_file.animations()[m_playing->index].name) : QString();
}

// ---------------------------------------------------------------------------------------------
// Window

void CharacterEngine::ensureWindow()
{
    if (m_window)
        return;
    m_window = std::make_unique<CharacterWindow>(QSize(m_file.info().width, m_file.info().height));
    m_window->setWindowTitle(name());
    m_window->move(m_left, m_top);
    connect(m_window.get(), &CharacterWindow::dragged, this, [this](QPoint topLeft) {
        m_left = static_cast<int16_t>(topLeft.x());
        m_top = static_cast<int16_t>(topLeft.y());
        if (m_balloon && m_balloon->isVisible())
            m_balloon->follow(characterRect());
    });
    connect(m_window.get(), &CharacterWindow::dragFinished, this,
            [this](int button, int shift, QPoint global) {
                emit dragCompleted(button, shift, global.x(), global.y());
            });
    connect(m_window.get(), &CharacterWindow::doubleClicked, this,
            [this](int button, int shift, QPoint global) {
                emit doubleClicked(button, shift, global.x(), global.y());
            });
    connect(m_window.get(), &CharacterWindow::menuRequested, this,
            [this](QPoint global) { openMenu(global); });
}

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
            while (pose->second > 0 && animation->frames[pose->second].images.empty())
                --pose->second;
            m_shown = pose;
        }
    }
    if (m_shown)
        showFrame(m_shown->first, m_shown->second, false);
}

void CharacterEngine::hideNow(HideCause cause)
{
    m_visible = false;
    m_heldPose.reset();
    m_idleTimer.cancel();
    if (m_window)
        m_window->hide();
    hideBalloon();
    finishRun(RequestStatus::Done);
    emit hidden(cause); // last: the handler may unload us
}

// ---------------------------------------------------------------------------------------------
// Menu

QMenu* CharacterEngine::openMenu(QPoint global)
{
    m_menu.reset(new QMenu);
    for (const CommandPtr& command : m_commands.items()) {
        if (!command->Visible)
            continue;
        QAction* action = m_menu->addAction(command->Caption);
        action->setEnabled(command->Enabled);
        connect(action, &QAction::triggered, this, [this, name = command->Name] {
            if (!m_unloaded)
                emit commandChosen(name);
        });
    }
    m_menu->addSeparator();
    QAction* hideAction = m_menu->addAction(QStringLiteral("Скрыть"));
    connect(hideAction, &QAction::triggered, this, [this] { hideByUser(); });
    m_menu->popup(global);
    return m_menu.get();
}

// ---------------------------------------------------------------------------------------------
// Speech

bool CharacterEngine::balloonVisible() const
{
    return m_balloon && m_balloon->isVisible();
}

QString CharacterEngine::balloonText() const
{
    return balloonVisible() ? m_balloon->shownText() : QString();
}

void CharacterEngine::startSpeech(const QString& text)
{
    m_balloonTimer.cancel();
    if (!m_balloonStyle)
        m_balloonStyle = BalloonStyle::fromCharacter(m_file.info());
    const EngineOptions& options = m_engine.options();
    std::unique_ptr<SpeechDriver> driver =
        options.speechDriver ? options.speechDriver(m_file.info()) : nullptr;
    if (!driver)
        driver = std::make_unique<WordPacing>(options);
    m_speechStart = m_engine.clock().now();
    // Every report of the driver moves the one speech timer: the tick finds the next change.
    m_speech = std::make_unique<SpeechSession>(text, std::move(driver), [this] {
        m_speechTimer = m_engine.clock().schedule(0, [this] { speechTick(); });
    });
    // A hidden character speaks without a balloon: nobody would know whose words they are.
    const bool hasWords = !text.trimmed().isEmpty();
    if (m_balloonStyle->enabled && hasWords && m_visible) {
        if (!m_balloon)
            m_balloon = std::make_unique<BalloonWindow>(*m_balloonStyle);
        m_balloon->prepare(text);
        m_balloon->setShownText(m_balloonStyle->autoPace ? QString() : text);
        m_balloon->follow(characterRect());
        m_balloon->show();
    }
    // Talk with the pose that shows when it has a mouth; otherwise play SPEAKING.
    const bool hasMouth =
        m_shown && !m_frames.animation(m_shown->first)->frames[m_shown->second].overlays.empty();
    if (!hasMouth && m_visible) {
        leaveHeldPose([this] {
            if (!m_speech)
                return;
            if (auto speaking = pickState(u"SPEAKING"))
                playAnimation(*speaking, {});
        });
    }
    m_speech->start();
}

void CharacterEngine::speechTick()
{
    if (!m_speech)
        return;
    const int64_t elapsed = m_engine.clock().now() - m_speechStart;
    const SpeechMoment moment = m_speech->at(elapsed);
    if (balloonVisible() && m_balloonStyle->autoPace)
        m_balloon->setShownText(m_speech->text().left(moment.shownChars));
    if (!moment.ended) {
        setMouth(moment.mouth);
        if (const auto next = m_speech->nextChangeAfter(elapsed))
            m_speechTimer =
                m_engine.clock().schedule(*next - elapsed, [this] { speechTick(); });
        return;
    }
    const bool withBalloon = balloonVisible();
    endSpeech();
    if (withBalloon && m_balloonStyle->autoHide)
        m_balloonTimer = m_engine.clock().schedule(m_engine.options().balloonHideDelayMs,
                                                   [this] { hideBalloon(); });
    // A SPEAKING animation still running leaves through its exit branches first.
    if (m_playing && m_run) {
        m_run->ending = true;
        m_playing->onEnd = [this] { finishRun(RequestStatus::Done); };
        scheduleStep(0);
    } else {
        finishRun(RequestStatus::Done);
    }
}

void CharacterEngine::setMouth(std::optional<acs::Mouth> mouth)
{
    if (m_mouth == mouth)
        return;
    m_mouth = mouth;
    if (!m_shown || !m_visible)
        return;
    try {
        showFrame(m_shown->first, m_shown->second, false);
    } catch (const acs::Error&) {
        // An overlay that cannot be drawn leaves the mouth as it is.
    }
}

void CharacterEngine::endSpeech()
{
    m_speechTimer.cancel();
    if (!m_speech)
        return;
    m_speech.reset();
    setMouth(std::nullopt);
}

void CharacterEngine::hideBalloon()
{
    m_balloonTimer.cancel();
    if (m_balloon)
        m_balloon->hide();
}

// ---------------------------------------------------------------------------------------------
// Idling

void CharacterEngine::scheduleIdle()
{
    if (m_unloaded || !m_visible || m_run || !m_queue.empty() || m_idleTimer.pending())
        return;
    const bool anyIdleState = !stateAnimations(u"IDLINGLEVEL1").empty() ||
                              !stateAnimations(u"IDLINGLEVEL2").empty() ||
                              !stateAnimations(u"IDLINGLEVEL3").empty();
    if (!anyIdleState)
        return;
    const EngineOptions& options = m_engine.options();
    const bool first = !m_idleSince;
    if (first)
        m_idleSince = m_engine.clock().now();
    m_idleTimer = m_engine.clock().schedule(
        first ? options.idleFirstDelayMs : options.idleIntervalMs, [this] { startIdle(); });
}

void CharacterEngine::startIdle()
{
    if (m_unloaded || m_run || !m_visible || !m_queue.empty())
        return;
    const EngineOptions& options = m_engine.options();
    const int64_t idleFor = m_engine.clock().now() - m_idleSince.value_or(m_engine.clock().now());
    int level = idleFor >= options.idleLevel3AfterMs   ? 3
                : idleFor >= options.idleLevel2AfterMs ? 2
                                                       : 1;
    std::optional<size_t> animation;
    for (; level >= 1 && !animation; --level) {
        const std::u16string state = u"IDLINGLEVEL" + std::u16string(1, char16_t(u'0' + level));
        animation = pickState(state);
    }
    if (!animation)
        return;
    m_run = Run{std::make_shared<Request>(Request::Kind::Play,
                                          fromU16(m_file.animations()[*animation].name)),
                RunKind::Idle};
    try {
        leaveHeldPose([this, i = *animation] {
            playAnimation(
                i, [this, i] { afterAnimation(i, [this] { finishRun(RequestStatus::Done); }); });
        });
    } catch (const acs::Error&) {
        fail();
    }
}

// ---------------------------------------------------------------------------------------------

void CharacterEngine::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_kick.cancel();
    m_frameTimer.cancel();
    m_speechTimer.cancel();
    m_balloonTimer.cancel();
    m_idleTimer.cancel();
    m_playing.reset();
    m_speech.reset();
    for (const RequestPtr& pending : m_queue)
        pending->setStatus(RequestStatus::Interrupted);
    m_queue.clear();
    if (m_run && m_run->request)
        m_run->request->setStatus(RequestStatus::Interrupted);
    m_run.reset();
    m_visible = false;
    if (m_window)
        m_window->hide();
    if (m_balloon)
        m_balloon->hide();
    if (m_menu)
        m_menu->hide();
}

} // namespace agent
