#pragma once
// Frame sounds: RIFF/WAVE (PCM or Microsoft ADPCM) decoded once by acs::decodeWave to 16-bit PCM
// and played through the audio module. The first sound does not hold up its frame: it plays once
// the module is ready. Without the module, without an audio device, or when anything about audio
// fails, sounds are silently left out.

#include "agent/AudioModule.h"

#include <QObject>
#include <cstdint>
#include <memory>
#include <span>

namespace agent {

using DecodedSoundPtr = std::shared_ptr<const DecodedSound>;

// Decodes a complete WAVE file held in memory; nullptr when it cannot be read.
DecodedSoundPtr decodeWave(std::span<const uint8_t> riff);

class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    // `audio` gives the module when the first sound is to play; null, or giving none: silence.
    SoundPlayer(bool enabled, std::shared_ptr<AudioSource> audio);
    ~SoundPlayer() override;

    // Cuts the sound playing, if any, and plays `sound` to its end.
    void play(const DecodedSoundPtr& sound);
    // Cuts the sound playing at once (a stopped request).
    void stop();
    // The user's "Звуковые эффекты" switch: muted, play() plays nothing.
    void setMuted(bool muted) { m_muted = muted; }
    bool muted() const { return m_muted; }
    // Sounds currently playing.
    int playing() const;

private:
    bool m_enabled;
    bool m_muted = false;
    std::shared_ptr<AudioSource> m_audio;
    std::unique_ptr<SoundOutput> m_output; // made when the module is ready
    DecodedSoundPtr m_waiting;             // plays when the module is ready
    bool m_asked = false;                  // the module is on its way
};

} // namespace agent
