#include "agent/SoundPlayer.h"

#include "acs/Error.h"
#include "acs/WaveDecoder.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace agent {

int DecodedSound::frames() const
{
    const int bytesPerFrame = format.bytesPerFrame();
    return bytesPerFrame > 0 ? static_cast<int>(pcm.size() / bytesPerFrame) : 0;
}

DecodedSoundPtr decodeWave(std::span<const uint8_t> riff)
{
    try {
        const acs::Sound decoded = acs::decodeWave(riff);
        auto sound = std::make_shared<DecodedSound>();
        sound->format.setSampleRate(static_cast<int>(decoded.sampleRate));
        sound->format.setChannelCount(decoded.channels);
        sound->format.setSampleFormat(QAudioFormat::Int16);
        sound->pcm = QByteArray(reinterpret_cast<const char*>(decoded.samples.data()),
                                static_cast<qsizetype>(decoded.samples.size() * sizeof(int16_t)));
        return sound;
    } catch (const acs::Error&) {
        return nullptr;
    }
}

SoundPlayer::SoundPlayer(bool enabled, QObject* parent) : QObject(parent), m_enabled(enabled) {}

SoundPlayer::~SoundPlayer() = default;

int SoundPlayer::playing() const
{
    return static_cast<int>(findChildren<QAudioSink*>(Qt::FindDirectChildrenOnly).size());
}

void SoundPlayer::play(const DecodedSoundPtr& sound)
{
    if (!m_enabled || m_muted || !sound || sound->pcm.isEmpty())
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(sound->format))
        return;
    // Each sound gets its own sink and buffer; both go away when it has played or failed.
    auto* sink = new QAudioSink(device, sound->format, this);
    auto* buffer = new QBuffer(sink);
    buffer->setData(sound->pcm);
    buffer->open(QIODevice::ReadOnly);
    connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            sink->disconnect();
            sink->stop();
            sink->deleteLater();
        }
    });
    sink->start(buffer);
    if (sink->error() != QAudio::NoError) {
        sink->disconnect();
        sink->deleteLater();
    }
}

} // namespace agent
