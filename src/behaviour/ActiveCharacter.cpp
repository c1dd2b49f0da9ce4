/*
 * Keeps the one character under CharacterId. load and unload change which character is held, and
 * loaded() checks that hold against the agent's collection. play and speak go through character(),
 * which throws when nothing is held, and record their request for stopLastRequest.
 */
#include "behaviour/ActiveCharacter.h"

#include "core/Names.h"

namespace behaviour {

void ActiveCharacter::load(const QString& path)
{
    // Cleared first, so that if Load throws nothing stays held and loaded() reports false.
    m_character.reset();
    m_lastRequest = m_agent.Characters().Load(core::CharacterId, path);
    m_character = m_agent.Characters().Character(core::CharacterId);
}

void ActiveCharacter::unload()
{
    if (loaded())
        m_agent.Characters().Unload(core::CharacterId);
    m_character.reset();
}

bool ActiveCharacter::loaded() const
{
    // The pointer comparison also catches a character unloaded elsewhere or replaced under the
    // same id.
    return m_character && m_agent.Characters().ids().contains(core::CharacterId) &&
           m_agent.Characters().Character(core::CharacterId) == m_character;
}

agent::Character& ActiveCharacter::character() const
{
    // Calls on a character that is gone fail as the engine's own calls do after an unload.
    if (!m_character)
        throw agent::AgentError(QStringLiteral("Персонаж не загружен"));
    return *m_character;
}

void ActiveCharacter::play(const QString& animation)
{
    m_lastRequest = character().Play(animation);
}

void ActiveCharacter::speak(const QString& text)
{
    m_lastRequest = character().Speak(text);
}

void ActiveCharacter::stopLastRequest()
{
    // Stop does not replace the recorded request, so a second call targets the same one.
    character().Stop(m_lastRequest);
}

} // namespace behaviour
