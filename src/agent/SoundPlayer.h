#pragma once
// Frame sounds: RIFF/WAVE (PCM or Microsoft ADPCM) decoded once by acs::decodeWave to 16-bit PCM
// and played through Qt Multimedia. Without an audio device, or when anything about audio
// fails, sounds are silently left out.

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>
#include <span>

class QAudioSink;

namespace agent {

struct DecodedSound
{
    QAudioFormat format; // 16-bit signed integer samples
    QByteArray pcm;      // interleaved samples
    int frames() const;
};
using DecodedSoundPtr = std::shared_ptr<const DecodedSound>;

// Decodes a complete WAVE file held in memory; nullptr when it cannot be read.
DecodedSoundPtr decodeWave(std::span<const uint8_t> riff);

class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit SoundPlayer(bool enabled, QObject* parent = nullptr);
    ~SoundPlayer() override;

    void play(const DecodedSoundPtr& sound);
    // The user's "Звуковые эффекты" switch: muted, play() plays nothing.
    void setMuted(bool muted) { m_muted = muted; }
    bool muted() const { return m_muted; }
    // Sounds currently playing.
    int playing() const;

private:
    bool m_enabled;
    bool m_muted = false;
};

} // namespace agent
