#pragma once
// The audio module's objects: streams to the sound server for sounds and speech, espeak-ng
// for voices. The module exports it (AudioPlugin.cpp); tools and tests may link it directly.

#include "agent/AudioModule.h"

namespace agent::audio {

class PulseConnection;

class AudioBackend : public AudioModule
{
public:
    std::unique_ptr<SoundOutput> makeSoundOutput() override;
    std::unique_ptr<SpeechOutput> makeSpeechOutput() override;
    std::unique_ptr<voice::Synthesizer> makeSynthesizer() override;

private:
    std::shared_ptr<PulseConnection> connection();

    std::shared_ptr<PulseConnection> m_connection; // one for every output, made with the first
};

// The backend linked in, always ready: for tools that play and speak as the program does.
class LinkedAudio final : public AudioSource
{
public:
    void prepare() override {}
    void whenReady(QObject*, std::function<void(AudioModule*)> then) override { then(&m_backend); }
    AudioModule* module() override { return &m_backend; }

private:
    AudioBackend m_backend;
};

} // namespace agent::audio
