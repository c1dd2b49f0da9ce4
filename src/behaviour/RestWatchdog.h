#pragma once
// The rest watchdog (the user's idle period): with a period of N seconds it calls for the rest animation every N + 1
// seconds, interrupting whatever the idle character does on its own. It counts only while
// counting is on (start-up has ended) and a period is set; then one clock call a second runs,
// otherwise nothing does.

#include "core/Clock.h"

#include <functional>

namespace behaviour {

class RestWatchdog
{
public:
    RestWatchdog(core::Clock& clock, std::function<void()> restDue);

    // Seconds; 0 switches the watchdog off. Every change restarts the count from zero.
    void setPeriod(int seconds);
    int period() const { return m_period; }
    int counter() const { return m_counter; }
    void setCounting(bool on);

private:
    void tick();
    void update();

    core::Clock& m_clock;
    std::function<void()> m_restDue;
    int m_period = 0;
    int m_counter = 0;
    bool m_counting = false;
    core::ScheduledCall m_nextTick;
};

} // namespace behaviour
