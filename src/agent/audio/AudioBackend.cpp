#include "agent/audio/AudioBackend.h"

#include "agent/audio/EspeakSynthesizer.h"
#include "agent/audio/SinkOutputs.h"

namespace agent::audio {

std::unique_ptr<SoundOutput> AudioBackend::makeSoundOutput()
{
    return std::make_unique<SinkSoundOutput>();
}

std::unique_ptr<SpeechOutput> AudioBackend::makeSpeechOutput()
{
    return std::make_unique<SinkSpeechOutput>();
}

std::unique_ptr<voice::Synthesizer> AudioBackend::makeSynthesizer()
{
    return std::make_unique<EspeakSynthesizer>();
}

} // namespace agent::audio
