/*
 * Decodes WAVE bytes into shared 16-bit PCM and plays it through an output made lazily from the
 * AudioSource. Until that output exists, the latest sound is parked in m_waiting, and the module's
 * callback plays it or disables the player.
 */
#include "agent/SoundPlayer.h"

#include "acs/Error.h"
#include "acs/WaveDecoder.h"

#include <utility>

namespace agent {

DecodedSoundPtr decodeWave(std::span<const uint8_t> riff)
{
    try {
        // A decode failure arrives as acs::Error and becomes nullptr, which play() ignores.
        const acs::Sound decoded = acs::decodeWave(riff);
        auto sound = std::make_shared<DecodedSound>();
        sound->sampleRate = static_cast<int>(decoded.sampleRate);
        sound->channels = decoded.channels;
        // The byte count is the sample count times two: 1000 samples give 2000 bytes.
        sound->pcm = QByteArray(reinterpret_cast<const char*>(decoded.samples.data()),
                                static_cast<qsizetype>(decoded.samples.size() * sizeof(int16_t)));
        return sound;
    } catch (const acs::Error&) {
        return nullptr;
    }
}

SoundPlayer::SoundPlayer(bool enabled, std::shared_ptr<AudioSource> audio)
    : m_enabled(enabled), m_audio(std::move(audio))
{
}

SoundPlayer::~SoundPlayer() = default;

int SoundPlayer::playing() const
{
    return m_output ? m_output->playing() : 0;
}

void SoundPlayer::stop()
{
    // Clearing m_waiting keeps a stopped sound from starting once the module arrives.
    m_waiting = nullptr;
    if (m_output)
        m_output->stop();
}

void SoundPlayer::play(const DecodedSoundPtr& sound)
{
    if (!m_enabled || m_muted || !sound || sound->pcm.isEmpty() || !m_audio)
        return;
    if (m_output) {
        m_output->play(*sound);
        return;
    }
    // Until the module is ready only the latest sound waits: the frames go on meanwhile.
    m_waiting = sound;
    // exchange returns the old flag, so only the first call registers the callback. Later calls
    // just replace m_waiting.
    if (std::exchange(m_asked, true))
        return;
    m_audio->whenReady(this, [this](AudioModule* module) {
        const DecodedSoundPtr waiting = std::exchange(m_waiting, nullptr);
        if (!module) {
            m_enabled = false; // no module: it will not come later in this run either
            return;
        }
        m_output = module->makeSoundOutput();
        // A mute set while the module was loading drops the parked sound.
        if (waiting && !m_muted)
            m_output->play(*waiting);
    });
}

} // namespace agent
