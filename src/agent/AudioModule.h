#pragma once
// What the program asks of its sound and speech code. That code (the sound server's client
// library, espeak-ng) lives in the module velmora-audio beside the executable, loaded only once a
// character that will be heard has appeared, or with the first sound (AudioLibrary); the
// program links none of it. Only plain values cross this boundary.

#include "agent/SpeechOutput.h"
#include "agent/voice/Synthesizer.h"

#include <QByteArray>
#include <QObject>
#include <QtPlugin>
#include <functional>
#include <memory>

namespace agent {

// A frame sound ready to play.
struct DecodedSound
{
    int sampleRate = 0;
    int channels = 0;
    QByteArray pcm; // interleaved 16-bit signed samples
};

// Plays frame sounds, one at a time, each heard to its end unless cut.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    // Cuts the sound playing and starts `sound`; without a sound server, or a format it
    // refuses, nothing plays.
    virtual void play(const DecodedSound& sound) = 0;
    // Cuts the sound playing at once.
    virtual void stop() = 0;
    // Sounds playing or about to: 0 or 1.
    virtual int playing() const = 0;
};

// The module's entry: each call makes a new object, owned by the caller. All three are made
// and used on the UI thread.
class AudioModule
{
public:
    virtual ~AudioModule() = default;
    virtual std::unique_ptr<SoundOutput> makeSoundOutput() = 0;
    virtual std::unique_ptr<SpeechOutput> makeSpeechOutput() = 0;
    virtual std::unique_ptr<voice::Synthesizer> makeSynthesizer() = 0;
};

// Where the engine gets the module: the program loads it (AudioLibrary), tools may link it.
class AudioSource
{
public:
    virtual ~AudioSource() = default;
    // Starts getting the module ready without waiting for it. Does nothing when it is ready or
    // on its way.
    virtual void prepare() = 0;
    // Runs `then` on the UI thread with the module once it is ready (at once when it is), null
    // when there is none; nothing runs once `context` is gone.
    virtual void whenReady(QObject* context, std::function<void(AudioModule*)> then) = 0;
    // The module now, waiting for a preparation under way; null when there is none.
    virtual AudioModule* module() = 0;
};

} // namespace agent

#define VELMORA_AUDIO_MODULE_IID "org.velmora.AudioModule/1"
Q_DECLARE_INTERFACE(agent::AudioModule, VELMORA_AUDIO_MODULE_IID)
