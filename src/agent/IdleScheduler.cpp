/*
 * Runs at most one single-shot clock timer for the next idle animation and picks its level from
 * the idleness when it fires. Idleness counts from the first arm() after a reset, so later arms
 * wait the interval instead of the first delay.
 */
#include "agent/IdleScheduler.h"

namespace agent {

IdleScheduler::IdleScheduler(core::Clock& clock, const EngineTimings& timings,
                             std::function<void(int level)> due)
    : m_clock(clock), m_timings(timings), m_due(std::move(due))
{
}

void IdleScheduler::arm()
{
    // A pending wait is kept, so repeated arms never stack timers.
    if (m_timer.pending())
        return;
    const bool first = !m_idleSince;
    if (first)
        m_idleSince = m_clock.now();
    m_timer =
        m_clock.schedule(first ? m_timings.idleFirstDelayMs : m_timings.idleIntervalMs,
                         [this] { m_due(levelAfter(m_clock.now() - *m_idleSince, m_timings)); });
}

void IdleScheduler::reset()
{
    m_timer.cancel();
    m_idleSince.reset();
}

int IdleScheduler::levelAfter(int64_t idleForMs, const EngineTimings& timings)
{
    return idleForMs >= timings.idleLevel3AfterMs   ? 3
           : idleForMs >= timings.idleLevel2AfterMs ? 2
                                                    : 1;
}

} // namespace agent
