#pragma once
// Where a made speech is heard. The program plays it through the audio module's sink
// (AudioModule.h); tests put a double in its place.

#include "agent/voice/Synthesizer.h"

#include <functional>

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

} // namespace agent
