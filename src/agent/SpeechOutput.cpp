/*
 * Plays synthesized speech as mono 16-bit PCM on the default Qt audio output, feeding a QAudioSink
 * from an in-memory buffer. Each play() tears down the previous playback first, and `started` runs
 * when the sink first turns active.
 */
#include "agent/SpeechOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace agent {

AudioSinkOutput::AudioSinkOutput() = default;

AudioSinkOutput::~AudioSinkOutput()
{
    stop();
}

bool AudioSinkOutput::play(const voice::SynthesizedSpeech& speech, std::function<void()> started)
{
    // QBuffer refuses setData while open, so stop() must close it first.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(speech.sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // Returns false before touching the buffer when there is no device, the rate is unsupported or
    // there are no samples.
    if (device.isNull() || !device.isFormatSupported(format) || speech.samples.empty())
        return false;
    m_buffer.setData(QByteArray(reinterpret_cast<const char*>(speech.samples.data()),
                                qsizetype(speech.samples.size() * sizeof(int16_t))));
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, format);
    QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                     [sink = m_sink.get(), started](QAudio::State state) {
                         if (state == QAudio::ActiveState) {
                             // Disconnecting before `started` runs means it fires at most once per
                             // play.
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

void AudioSinkOutput::stop()
{
    if (m_sink) {
        // Disconnecting before stop() keeps the state change that stop causes from reaching the
        // lambda.
        m_sink->disconnect();
        m_sink->stop();
        m_sink.reset();
    }
    m_buffer.close();
}

} // namespace agent
