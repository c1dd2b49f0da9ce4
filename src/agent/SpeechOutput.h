#pragma once
// Where a made speech is heard. The program plays it through the audio module's stream to the
// sound server (AudioModule.h); tests put a double in its place.

#include "agent/voice/Synthesizer.h"

#include <cstdint>
#include <functional>

namespace agent {

class SpeechOutput
{
public:
    virtual ~SpeechOutput() = default;
    // Starts playing `speech`. `started` runs once the server plays it, `finished` once its
    // last sample has been heard, or the sound could not go on (no server, the server went
    // away, a stream refused): before `started` when it never started. Both run on the UI
    // thread, possibly inside this call. False when it cannot play at all (an empty speech,
    // a format it cannot describe).
    virtual bool play(const voice::SynthesizedSpeech& speech, std::function<void()> started,
                      std::function<void()> finished) = 0;
    // How far the speech under way has been heard, in milliseconds from its first sample (the
    // server's position, less the output's latency); 0 before it is heard.
    virtual int64_t heardMs() const = 0;
    // Silences it at once. Nothing runs after this.
    virtual void stop() = 0;
};

} // namespace agent
