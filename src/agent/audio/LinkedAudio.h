#pragma once
// Sounds and voices with their code linked in, always ready: for tools that play and speak as
// the program does. Whoever includes this links velmora_audio and velmora_speech.

#include "agent/audio/AudioBackend.h"
#include "agent/audio/EspeakSynthesizer.h"

namespace agent::audio {

class LinkedAudio final : public AudioSource
{
public:
    void prepare() override {}
    void whenReady(QObject*, std::function<void(AudioModule*)> then) override { then(&m_backend); }
    AudioModule* module() override { return &m_backend; }
    void whenSynthesisReady(QObject*, std::function<void(SynthesisModule*)> then) override
    {
        then(&m_synthesis);
    }

private:
    AudioBackend m_backend;
    EspeakModule m_synthesis;
};

} // namespace agent::audio
