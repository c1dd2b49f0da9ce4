#pragma once
// The sound module's objects: streams to the sound server for sounds and speech. The module
// exports it (AudioPlugin.cpp); tools and tests may link it directly.

#include "agent/AudioModule.h"

namespace agent::audio {

class PulseConnection;

class AudioBackend : public AudioModule
{
public:
    std::unique_ptr<SoundOutput> makeSoundOutput() override;
    std::unique_ptr<SpeechOutput> makeSpeechOutput() override;

private:
    std::shared_ptr<PulseConnection> connection();

    std::shared_ptr<PulseConnection> m_connection; // one for every output, made with the first
};

} // namespace agent::audio
