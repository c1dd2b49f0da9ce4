/*
 * Counts whole seconds on the clock and calls restDue once each period plus one has passed; it
 * also turns the period field's text into a period.
 */
#include "behaviour/IdleWatchdog.h"

#include "settings/SettingsSchema.h"

#include <algorithm>

namespace behaviour {

namespace {
constexpr int TickMs = 1000;
static_assert(IdleWatchdog::MaxPeriod == settings::schema::IdlePeriod.maximum,
              "the period field and the settings take the same periods");
} // namespace

IdleWatchdog::IdleWatchdog(core::Clock& clock, std::function<void()> restDue)
    : m_clock(clock), m_restDue(std::move(restDue))
{
}

void IdleWatchdog::setPeriod(int seconds)
{
    m_period = seconds;
    m_counter = 0;
    update();
}

void IdleWatchdog::setCounting(bool on)
{
    m_counting = on;
    update();
}

void IdleWatchdog::update()
{
    const bool ticking = m_counting && m_period > 0;
    // Schedules only when no tick is pending, so repeated calls never start a second chain of
    // ticks.
    if (ticking && !m_nextTick.pending())
        m_nextTick = m_clock.schedule(TickMs, [this] { tick(); });
    else if (!ticking)
        m_nextTick.cancel();
}

void IdleWatchdog::tick()
{
    // Rescheduled before restDue runs, so a callback that stops counting cancels this next tick
    // rather than having it set up again afterwards.
    m_nextTick = m_clock.schedule(TickMs, [this] { tick(); });
    if (++m_counter <= m_period)
        return;
    m_counter = 0;
    m_restDue();
}

std::optional<int> IdleWatchdog::parsePeriod(const QString& text)
{
    // Empty text means 0, which switches the watchdog off. A digit string too long for an int
    // fails toInt and yields nothing.
    if (text.isEmpty())
        return 0;
    // Digits only: toInt() would take a sign and surrounding spaces too.
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int period = text.toInt(&ok, 10);
    return ok && period <= MaxPeriod ? std::optional<int>(period) : std::nullopt;
}

} // namespace behaviour
