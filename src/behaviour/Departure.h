#pragma once
// Sending the character away: stop what it does, play its departure animation (or the
// standard hiding), hide it, and unload it once the hide request has finished. A character
// that takes longer than ten seconds is unloaded at once, which hides it without animation.
// Waiting is a state: the engine's signal or the clock ends it, never a nested event loop.

#include "behaviour/ActiveCharacter.h"
#include "core/Clock.h"

#include <QMetaObject>
#include <functional>

namespace behaviour {

class Departure
{
public:
    static constexpr int TimeoutMs = 10'000;

    explicit Departure(core::Clock& clock) : m_clock(clock) {}
    ~Departure();
    Departure(const Departure&) = delete;
    Departure& operator=(const Departure&) = delete;

    // Starts the departure of `character`; `done` runs once it is unloaded, from the clock
    // (never inside the engine's own call). Throws what the engine throws for the departure
    // animation; the character then stays.
    void start(ActiveCharacter& character, const QString& hideAnimation,
               std::function<void()> done);
    bool running() const { return m_character != nullptr; }

private:
    void finish();

    core::Clock& m_clock;
    ActiveCharacter* m_character = nullptr;
    std::function<void()> m_done;
    agent::RequestPtr m_hide;
    QMetaObject::Connection m_finished;
    core::ScheduledCall m_unload;
    core::ScheduledCall m_timeout;
};

} // namespace behaviour
