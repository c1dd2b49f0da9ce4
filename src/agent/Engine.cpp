#include "agent/Engine.h"

#include <utility>

namespace agent {

Engine::Engine(EngineOptions options)
    : m_options(std::move(options)),
      m_languageId(m_options.languageId ? *m_options.languageId : systemLanguageId()),
      m_sound(m_options.sound)
{
    if (!m_options.clock)
        m_options.clock = EngineOptions().clock;
    if (!m_options.random)
        m_options.random = EngineOptions().random;
}

} // namespace agent
