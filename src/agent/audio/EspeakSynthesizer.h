#pragma once
// Speech made by the espeak-ng library. espeak-ng keeps one global state per process, so one
// worker thread owns it for the life of the process: it initialises the library once and
// makes every call to it; each EspeakSynthesizer only hands jobs to that thread and gets the
// results back on its own thread.

#include "agent/AudioModule.h"
#include "agent/voice/Synthesizer.h"

#include <atomic>
#include <map>
#include <memory>

namespace agent::audio {

class EspeakSynthesizer : public voice::Synthesizer
{
    Q_OBJECT
public:
    explicit EspeakSynthesizer(QObject* parent = nullptr);
    ~EspeakSynthesizer() override;

    uint64_t synthesize(voice::SynthesisJob job) override;
    void cancel(uint64_t job) override;

    // Results on their way here from the worker; the worker drops them once this is gone.
    struct Mailbox;

private:
    std::shared_ptr<Mailbox> m_mailbox;
    uint64_t m_lastId = 0;
    std::map<uint64_t, std::shared_ptr<std::atomic<bool>>> m_cancelFlags; // unfinished jobs
};

// The speech module's objects: the module exports it (SpeechPlugin.cpp); tools and tests may
// link it directly.
class EspeakModule : public SynthesisModule
{
public:
    std::unique_ptr<voice::Synthesizer> makeSynthesizer() override
    {
        return std::make_unique<EspeakSynthesizer>();
    }
};

} // namespace agent::audio
