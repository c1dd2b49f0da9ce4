#pragma once
// Frame sounds and speech played through the sound server, one stream per kind. Both are made
// and used on the UI thread; what the server tells comes back to it as queued calls.

#include "agent/AudioModule.h"
#include "agent/audio/PulseConnection.h"

#include <QObject>
#include <memory>

namespace agent::audio {

class PulseStream;

// One stream for all frame sounds, kept while their format stays the same: a new sound cuts
// the one playing, as one character's sounds do.
class PulseSoundOutput final : public SoundOutput
{
public:
    explicit PulseSoundOutput(std::shared_ptr<PulseConnection> connection);
    ~PulseSoundOutput() override;
    void play(const DecodedSound& sound) override;
    void stop() override;
    int playing() const override;

    struct State; // what the loop's thread and the UI thread share, under the lock

private:
    std::shared_ptr<PulseConnection> m_connection;
    std::shared_ptr<State> m_state;
};

// One speech at a time, on a stream of its own whose time starts with the speech's first
// sample, so that its heard position needs no reckoning.
class PulseSpeechOutput final : public SpeechOutput
{
public:
    explicit PulseSpeechOutput(std::shared_ptr<PulseConnection> connection);
    ~PulseSpeechOutput() override;
    bool play(const voice::SynthesizedSpeech& speech, std::function<void()> started,
              std::function<void()> finished) override;
    int64_t heardMs() const override;
    void stop() override;

    struct State;

private:
    void started();
    void finished();

    std::shared_ptr<PulseConnection> m_connection;
    QObject m_ui; // where the server's news lands
    std::shared_ptr<State> m_state;
    uint64_t m_speech = 0; // counts plays and stops: news of an earlier speech is dropped
    std::function<void()> m_started;
    std::function<void()> m_finished;
};

} // namespace agent::audio
