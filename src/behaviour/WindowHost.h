#pragma once
// What the character's behaviour asks of the settings window.

#include <QString>

namespace behaviour {

class WindowHost
{
public:
    virtual ~WindowHost() = default;
    // Rebuilds the command menu and every caption that carries the assistant's names.
    virtual void updateCaptions() = 0;
    virtual void fadeOut() = 0;
    virtual void fadeIn() = 0;
    virtual void setWindowEnabled(bool enabled) = 0;
    // The greeting editor's text, placeholders unexpanded.
    virtual QString greetingText() const = 0;
};

} // namespace behaviour
