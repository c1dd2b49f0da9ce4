#pragma once
// The character on the desktop and the last request the program may want to stop: what the
// command scripts, the rest watchdog and the departure act on.

#include "agent/Agent.h"

namespace behaviour {

class ActiveCharacter
{
public:
    explicit ActiveCharacter(agent::Agent& agent) : m_agent(agent) {}

    // Loads `path` as the one character; the Load request becomes the last request.
    void load(const QString& path);
    // Unloads it (at once, hidden without animation) when it is still the loaded one.
    void unload();
    // A character is held and still loaded (not after a failed load or once unloaded).
    bool loaded() const;

    agent::Character& character() const; // throws agent::AgentError without one
    const agent::CharacterPtr& pointer() const { return m_character; }
    const agent::RequestPtr& lastRequest() const { return m_lastRequest; }

    // Each keeps the request it makes as the last request.
    void play(const QString& animation);
    void speak(const QString& text);
    void stopLastRequest();
    void remember(agent::RequestPtr request) { m_lastRequest = std::move(request); }

private:
    agent::Agent& m_agent;
    agent::CharacterPtr m_character;
    agent::RequestPtr m_lastRequest;
};

} // namespace behaviour
