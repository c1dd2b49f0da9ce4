#pragma once
// Where a made speech is heard. The program plays it through Qt Multimedia's audio sink; tests
// put a double in its place.

#include "agent/voice/Synthesizer.h"

#include <QBuffer>
#include <functional>
#include <memory>

class QAudioSink;

namespace agent {

class SpeechOutput
{
public:
    virtual ~SpeechOutput() = default;
    // Starts playing `speech`; `started` runs once the sound is under way (possibly inside
    // this call). False when it cannot play at all (no audio device, a format it refuses).
    virtual bool play(const voice::SynthesizedSpeech& speech, std::function<void()> started) = 0;
    // Silences it at once. Nothing runs after this.
    virtual void stop() = 0;
};

class AudioSinkOutput final : public SpeechOutput
{
public:
    AudioSinkOutput();
    ~AudioSinkOutput() override;
    bool play(const voice::SynthesizedSpeech& speech, std::function<void()> started) override;
    void stop() override;

private:
    std::unique_ptr<QAudioSink> m_sink;
    QBuffer m_buffer;
};

} // namespace agent
