#pragma once
// Waiting without freezing: the departure of a character is awaited while the event loop
// keeps running, so the engine goes on playing and its events arrive.

#include "agent/Clock.h"

#include <functional>

namespace behaviour {

class Waiter
{
public:
    virtual ~Waiter() = default;
    // Returns when `done()` is true (true) or after `timeoutMs` (false).
    virtual bool waitUntil(const std::function<bool()>& done, int timeoutMs) = 0;
};

// Runs a nested event loop and looks at `done()` every few milliseconds while it waits.
class EventLoopWaiter : public Waiter
{
public:
    bool waitUntil(const std::function<bool()>& done, int timeoutMs) override;
};

// For tests: moves a manual clock forward in small steps instead of waiting.
class ManualClockWaiter : public Waiter
{
public:
    explicit ManualClockWaiter(agent::ManualClock& clock) : m_clock(clock) {}
    bool waitUntil(const std::function<bool()>& done, int timeoutMs) override;

private:
    agent::ManualClock& m_clock;
};

} // namespace behaviour
