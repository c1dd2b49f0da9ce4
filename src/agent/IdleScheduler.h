#pragma once
// When a visible character with nothing to do plays an idle animation, and of which level:
// level 1 at first, level 2 and 3 after longer idleness. One single-shot timer at most.

#include "agent/EngineOptions.h"
#include "core/Clock.h"

#include <functional>
#include <optional>

namespace agent {

class IdleScheduler
{
public:
    // `due` is called with the level (1–3) whenever an idle animation should start.
    IdleScheduler(core::Clock& clock, const EngineTimings& timings,
                  std::function<void(int level)> due);

    // Waits for the next idle animation unless a wait runs already: the first delay after a
    // reset, the interval after that.
    void arm();
    // The character does something else: stop waiting and start counting idleness anew.
    void reset();
    bool scheduled() const { return m_timer.pending(); }

    // The level after `idleForMs` of idleness.
    static int levelAfter(int64_t idleForMs, const EngineTimings& timings);

private:
    core::Clock& m_clock;
    const EngineTimings& m_timings;
    std::function<void(int)> m_due;
    std::optional<int64_t> m_idleSince;
    core::ScheduledCall m_timer;
};

} // namespace agent
