/*
 * Keeps a chain of one-second clock calls alive only while counting is on and the period is
 * positive. Each tick past the period resets the counter and calls restDue.
 */
#include "behaviour/RestWatchdog.h"

namespace behaviour {

namespace {
constexpr int TickMs = 1000;
} // namespace

RestWatchdog::RestWatchdog(core::Clock& clock, std::function<void()> restDue)
    : m_clock(clock), m_restDue(std::move(restDue))
{
}

void RestWatchdog::setPeriod(int seconds)
{
    m_period = seconds;
    m_counter = 0;
    update();
}

void RestWatchdog::setCounting(bool on)
{
    m_counting = on;
    update();
}

void RestWatchdog::update()
{
    const bool ticking = m_counting && m_period > 0;
    if (ticking && !m_nextTick.pending())
        m_nextTick = m_clock.schedule(TickMs, [this] { tick(); });
    else if (!ticking)
        m_nextTick.cancel();
}

void RestWatchdog::tick()
{
    m_nextTick = m_clock.schedule(TickMs, [this] { tick(); });
    // With period 3, ticks 1 to 3 only count; tick 4 resets the counter and calls restDue, so rest
    // comes every 4 seconds.
    if (++m_counter <= m_period)
        return;
    m_counter = 0;
    m_restDue();
}

} // namespace behaviour
