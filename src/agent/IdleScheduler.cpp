#include "agent/IdleScheduler.h"

namespace agent {

IdleScheduler::IdleScheduler(core::Clock& clock, const EngineOptions& options,
                             std::function<void(int level)> due)
    : m_clock(clock), m_options(options), m_due(std::move(due))
{
}

void IdleScheduler::arm()
{
    if (m_timer.pending())
        return;
    const bool first = !m_idleSince;
    if (first)
        m_idleSince = m_clock.now();
    m_timer =
        m_clock.schedule(first ? m_options.idleFirstDelayMs : m_options.idleIntervalMs,
                         [this] { m_due(levelAfter(m_clock.now() - *m_idleSince, m_options)); });
}

void IdleScheduler::reset()
{
    m_timer.cancel();
    m_idleSince.reset();
}

int IdleScheduler::levelAfter(int64_t idleForMs, const EngineOptions& options)
{
    return idleForMs >= options.idleLevel3AfterMs   ? 3
           : idleForMs >= options.idleLevel2AfterMs ? 2
                                                    : 1;
}

} // namespace agent
