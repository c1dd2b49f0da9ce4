/*
 * Plays a list of phases, one FrameTimeline each, on one clock timer. perform() resets and calls
 * tick(), which reports each newly reached frame through the hooks and reschedules itself for the
 * current step's end. When a timeline ends, tick() starts the next phase at the moment the
 * previous one ended. A generation counter, bumped by cancel(), lets tick() see that a hook
 * started or cancelled something else and stop. The held pose survives cancel() and perform(), so
 * a later LeaveHeldPose phase can leave it.
 */
#include "agent/Performance.h"

#include "acs/CharacterFile.h"
#include "acs/Error.h"
#include "agent/FrameCache.h"

namespace agent {

Performance::Performance(FrameCache& frames, const acs::CharacterFile& file, core::Clock& clock,
                         AnimationPlayer::Random random, Hooks hooks)
    : m_frames(frames), m_file(file), m_clock(clock), m_random(std::move(random)),
      m_hooks(std::move(hooks))
{
}

void Performance::perform(std::vector<Phase> phases, std::function<void()> done)
{
    cancel();
    m_phases = std::move(phases);
    m_done = std::move(done);
    tick();
}

void Performance::hurry()
{
    if (!m_timeline)
        return;
    // Cuts at the current elapsed time. The zero-delay tick then works out what follows with the
    // current leave mode.
    m_timeline->cutAt(m_clock.now() - m_phaseStart);
    m_timer = m_clock.schedule(0, [this] { tick(); });
}

void Performance::cancel()
{
    ++m_generation;
    m_timer.cancel();
    m_timeline.reset();
    m_record.reset();
    m_phases.clear();
    m_nextPhase = 0;
    m_done = {};
}

std::optional<size_t> Performance::animation() const
{
    return m_timeline ? std::optional(m_animation) : std::nullopt;
}

bool Performance::startPhase(int64_t at)
{
    while (m_nextPhase < m_phases.size()) {
        // A phase that yields nothing, such as no held pose or an unwanted return animation, is
        // skipped and the loop tries the next.
        const Phase phase = m_phases[m_nextPhase++];
        std::optional<size_t> index;
        std::optional<size_t> leaveFrom;
        switch (phase.kind) {
        case Phase::Kind::LeaveHeldPose:
            if (m_held) {
                index = m_held->first;
                leaveFrom = m_held->second;
                m_held.reset();
            }
            break;
        case Phase::Kind::Animation:
            index = phase.animation;
            break;
        case Phase::Kind::ReturnOf: {
            const auto played = m_frames.animation(phase.animation);
            if (played->transition != acs::Transition::Return || played->returnAnimation.empty())
                break;
            const auto back = m_file.findAnimation(played->returnAnimation);
            // Without a wantsReturn hook every return animation plays.
            if (back && (!m_hooks.wantsReturn || m_hooks.wantsReturn(*back)))
                index = back;
            break;
        }
        }
        if (!index)
            continue;
        m_animation = *index;
        m_record = m_frames.animation(*index);
        m_timeline = std::make_unique<FrameTimeline>(*m_record, m_random, leaveFrom);
        m_phaseStart = at;
        m_reported = 0;
        // Any other phase replaces the held pose, so it is dropped.
        if (phase.kind != Phase::Kind::LeaveHeldPose)
            m_held.reset();
        return true;
    }
    return false;
}

void Performance::endPhase()
{
    // A type-1 animation that ended by itself holds its last pose until something else comes.
    if (m_reported > 0 && !m_timeline->leaving() &&
        m_record->transition == acs::Transition::ExitBranches)
        m_held = std::pair(m_animation, m_timeline->steps()[m_reported - 1].frame);
    m_timeline.reset();
    m_record.reset();
}

void Performance::tick()
{
    const uint64_t generation = m_generation;
    try {
        int64_t phaseEnd = m_clock.now();
        // With no phase left to play, done runs at once.
        if (!m_timeline && !startPhase(phaseEnd)) {
            m_phases.clear();
            if (auto done = std::exchange(m_done, {}))
                done();
            return;
        }
        while (m_timeline) {
            const int64_t elapsed = m_clock.now() - m_phaseStart;
            const FrameTimeline::Step* step =
                m_timeline->at(elapsed, m_hooks.leaveMode ? m_hooks.leaveMode() : Leave::No);
            const size_t known = m_timeline->steps().size();
            const int64_t stepEnd = step ? step->endMs : 0;
            for (; m_reported < known; ++m_reported) {
                if (m_hooks.frameShown)
                    m_hooks.frameShown(m_animation, m_timeline->steps()[m_reported].frame);
                if (generation != m_generation)
                    return; // a handler started something else
            }
            if (step) {
                m_timer = m_clock.schedule(stepEnd - elapsed, [this] { tick(); });
                return;
            }
            // The next phase starts when this timeline ended, not now, so a late timer does not
            // shift it. Example: phase start 1000, end at 450 ms, tick at 1470 gives a next start
            // of 1450.
            phaseEnd = m_phaseStart + m_timeline->endMs().value_or(elapsed);
            endPhase();
            startPhase(phaseEnd);
        }
        m_phases.clear();
        if (auto done = std::exchange(m_done, {}))
            done();
    } catch (const acs::Error&) {
        // A throw after a hook started something else belongs to the old performance and is
        // dropped.
        if (generation != m_generation)
            return;
        cancel();
        if (m_hooks.failed)
            m_hooks.failed();
    }
}

} // namespace agent
