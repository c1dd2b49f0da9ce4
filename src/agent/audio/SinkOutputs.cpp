/*
 * Plays frame sounds and speech through Qt Multimedia's QAudioSink on the default output device,
 * checked against the format on each play. Each sound gets its own sink, a child of m_sinks that
 * deletes itself once idle or stopped, so sounds overlap and playing() counts the sinks still
 * alive. Speech uses one sink and buffer at a time, replaced on each play and torn down by stop.
 * Its started callback runs on the first active state.
 */
#include "agent/audio/SinkOutputs.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace agent::audio {
namespace {

QAudioFormat int16Format(int sampleRate, int channels)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The default output when it takes `format`; a null device otherwise (also without a device).
QAudioDevice outputFor(const QAudioFormat& format)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // Callers treat the null device as silence.
    return !device.isNull() && device.isFormatSupported(format) ? device : QAudioDevice();
}

} // namespace

void SinkSoundOutput::play(const DecodedSound& sound)
{
    const QAudioFormat format = int16Format(sound.sampleRate, sound.channels);
    const QAudioDevice device = outputFor(format);
    if (device.isNull())
        return;
    // The sink is a child of m_sinks and owns the buffer, so deleting the sink frees both.
    auto* sink = new QAudioSink(device, format, &m_sinks);
    auto* buffer = new QBuffer(sink);
    buffer->setData(sound.pcm);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        // Idle means the buffer ran dry; disconnecting first keeps stop's own state change from
        // running this handler again.
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            sink->disconnect();
            sink->stop();
            sink->deleteLater();
        }
    });
    sink->start(buffer);
    // A sink that fails at once is deleted without waiting for a state change.
    if (sink->error() != QAudio::NoError) {
        sink->disconnect();
        sink->deleteLater();
    }
}

int SinkSoundOutput::playing() const
{
    // Sinks already handed to deleteLater still count until the event loop deletes them.
    return static_cast<int>(m_sinks.findChildren<QAudioSink*>(Qt::FindDirectChildrenOnly).size());
}

SinkSpeechOutput::SinkSpeechOutput() = default;

SinkSpeechOutput::~SinkSpeechOutput()
{
    // The sink is stopped and freed before the buffer it reads goes away.
    stop();
}

bool SinkSpeechOutput::play(const voice::SynthesizedSpeech& speech, std::function<void()> started)
{
    stop();
    const QAudioFormat format = int16Format(speech.sampleRate, 1);
    const QAudioDevice device = outputFor(format);
    if (device.isNull() || speech.samples.empty())
        return false;
    m_buffer.setData(QByteArray(reinterpret_cast<const char*>(speech.samples.data()),
                                qsizetype(speech.samples.size() * sizeof(int16_t))));
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, format);
    // The handler disconnects itself on the first ActiveState, so started runs at most once per
    // play even if the sink pauses and resumes.
    QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                     [sink = m_sink.get(), started](QAudio::State state) {
                         if (state == QAudio::ActiveState) {
                             sink->disconnect();
                             started();
                         }
                     });
    m_sink->start(&m_buffer);
    if (m_sink->error() != QAudio::NoError) {
        stop();
        return false;
    }
    return true;
}

void SinkSpeechOutput::stop()
{
    if (m_sink) {
        // Dropping the handler first means nothing from this sink reaches the caller after stop.
        m_sink->disconnect();
        m_sink->stop();
        m_sink.reset();
    }
    m_buffer.close();
}

} // namespace agent::audio
