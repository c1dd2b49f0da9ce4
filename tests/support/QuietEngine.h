#pragma once
// Engine options for tests: time moves only when the test says so, chance always picks the
// first choice, and no sound plays.

#include "agent/EngineOptions.h"
#include "core/Clock.h"

#include <memory>

namespace testsupport {

inline agent::EngineOptions
quietEngine(std::shared_ptr<core::ManualClock> clock = std::make_shared<core::ManualClock>(),
            uint16_t languageId = 0x0409)
{
    agent::EngineOptions options;
    options.clock = std::move(clock);
    options.random = [](int lo, int) { return lo; };
    options.languageId = languageId;
    options.sound = false;
    options.audio = nullptr;
    return options;
}

} // namespace testsupport
