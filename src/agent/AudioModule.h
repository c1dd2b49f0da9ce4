#pragma once
// What the program asks of its sound and speech code. That code lives in two modules beside the
// executable, which the program links none of (AudioLibrary loads them): velmora-audio, the
// sound server's client library, loaded once a character that will be heard has appeared, or
// with the first sound; and velmora-speech, espeak-ng, loaded with the first voiced speech, so
// that a character heard only through its frame sounds never maps the synthesizer. Only plain
// values cross these boundaries.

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

// The sound module's entry: each call makes a new object, owned by the caller, made and used
// on the UI thread.
class AudioModule
{
public:
    virtual ~AudioModule() = default;
    virtual std::unique_ptr<SoundOutput> makeSoundOutput() = 0;
    virtual std::unique_ptr<SpeechOutput> makeSpeechOutput() = 0;
};

// The speech synthesis module's entry, likewise.
class SynthesisModule
{
public:
    virtual ~SynthesisModule() = default;
    virtual std::unique_ptr<voice::Synthesizer> makeSynthesizer() = 0;
};

// Where the engine gets the modules: the program loads them (AudioLibrary), tools may link
// them.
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
    // Runs `then` on the UI thread with the speech synthesis module, null when there is none,
    // loading it off the UI thread first if need be; nothing runs once `context` is gone.
    virtual void whenSynthesisReady(QObject* context,
                                    std::function<void(SynthesisModule*)> then) = 0;
};

} // namespace agent

// A module of another version is refused by its identifier, never called through a table of
// another shape.
#define VELMORA_AUDIO_MODULE_IID "org.velmora.AudioModule/2"
Q_DECLARE_INTERFACE(agent::AudioModule, VELMORA_AUDIO_MODULE_IID)
#define VELMORA_SYNTHESIS_MODULE_IID "org.velmora.SynthesisModule/1"
Q_DECLARE_INTERFACE(agent::SynthesisModule, VELMORA_SYNTHESIS_MODULE_IID)
