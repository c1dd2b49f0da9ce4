#pragma once
// What the assistant's transitions ask of the settings window. Fades take time: each calls
// `done` when it has finished (or has been replaced by another fade).

#include "agent/Placement.h"

#include <functional>

namespace behaviour {

class WindowHost
{
public:
    virtual ~WindowHost() = default;
    virtual void fadeOut(std::function<void()> done) = 0;
    virtual void fadeIn(std::function<void()> done) = 0;
    virtual void setInputEnabled(bool enabled) = 0;
    // The monitors the character may be placed on.
    virtual agent::Desktop desktop() const = 0;
};

} // namespace behaviour
