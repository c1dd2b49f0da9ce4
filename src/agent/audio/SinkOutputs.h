#pragma once
// Frame sounds and speech played through Qt Multimedia's audio sinks on the default output
// device. Both live on the UI thread.

#include "agent/AudioModule.h"

#include <QBuffer>
#include <QObject>
#include <memory>

class QAudioSink;

namespace agent::audio {

// Each sound gets a sink and a buffer of its own; both go away when it has played or failed.
class SinkSoundOutput final : public SoundOutput
{
public:
    void play(const DecodedSound& sound) override;
    int playing() const override;

private:
    QObject m_sinks; // parent of the sinks still playing
};

// One speech at a time.
class SinkSpeechOutput final : public SpeechOutput
{
public:
    SinkSpeechOutput();
    ~SinkSpeechOutput() override;
    bool play(const voice::SynthesizedSpeech& speech, std::function<void()> started) override;
    void stop() override;

private:
    std::unique_ptr<QAudioSink> m_sink;
    QBuffer m_buffer;
};

} // namespace agent::audio
