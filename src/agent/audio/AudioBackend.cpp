/*
 * Makes the sound module's sound and speech streams, all handed one PulseConnection, which is
 * created with the first output asked for.
 */
#include "agent/audio/AudioBackend.h"

#include "agent/audio/PulseConnection.h"
#include "agent/audio/PulseOutputs.h"

namespace agent::audio {

std::shared_ptr<PulseConnection> AudioBackend::connection()
{
    if (!m_connection)
        m_connection = std::make_shared<PulseConnection>();
    return m_connection;
}

std::unique_ptr<SoundOutput> AudioBackend::makeSoundOutput()
{
    return std::make_unique<PulseSoundOutput>(connection());
}

std::unique_ptr<SpeechOutput> AudioBackend::makeSpeechOutput()
{
    return std::make_unique<PulseSpeechOutput>(connection());
}

} // namespace agent::audio
