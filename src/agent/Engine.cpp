/*
 * Builds the shared options, filling a missing clock or random source from a default
 * EngineOptions, and tracks the speech switch, which signals only when it goes from on to off.
 */
#include "agent/Engine.h"

#include "agent/AudioModule.h"

#include <utility>

namespace agent {

Engine::Engine(EngineOptions options)
    : m_options(std::move(options)),
      m_languageId(m_options.languageId ? *m_options.languageId : systemLanguageId()),
      m_sound(m_options.sound, m_options.audio)
{
    // m_sound has already been built from m_options by now; only the clock and the random source
    // are filled here.
    if (!m_options.clock)
        m_options.clock = EngineOptions().clock;
    if (!m_options.random)
        m_options.random = EngineOptions().random;
}

void Engine::setSpeechAloud(bool on)
{
    // Only an on-to-off change emits; setting the same value again emits nothing.
    const bool silenced = m_speechAloud && !on;
    m_speechAloud = on;
    if (silenced)
        emit speechSilenced();
}

void Engine::prepareAudioFor(bool hasSounds, bool hasVoice)
{
    // Frame sounds count only when a sound player is configured and it is not muted.
    const bool sounds = hasSounds && m_options.sound && !m_sound.muted();
    const bool voice = hasVoice && m_speechAloud && m_options.speechDriver;
    if (m_options.audio && (sounds || voice))
        m_options.audio->prepare();
}

} // namespace agent
