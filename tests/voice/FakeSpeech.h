#pragma once
// Test doubles for speech aloud: a synthesizer that answers when the test says so, and an
// audio output that records what it was given.

#include "agent/SpeechOutput.h"
#include "agent/voice/Synthesizer.h"

#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class FakeSynthesizer final : public agent::voice::Synthesizer
{
public:
    uint64_t synthesize(agent::voice::SynthesisJob job) override
    {
        jobs.push_back(std::move(job));
        return jobs.size();
    }
    void cancel(uint64_t job) override { cancelled.push_back(job); }
    void finish(uint64_t job, const agent::voice::SynthesizedSpeech& speech)
    {
        emit finished(job, speech);
    }

    std::vector<agent::voice::SynthesisJob> jobs;
    std::vector<uint64_t> cancelled;
};

struct OutputLog
{
    std::vector<size_t> played; // samples of each speech played
    int stops = 0;
    std::function<void()> started;  // the last play's; the test calls it when the sound starts
    std::function<void()> finished; // ... and this one when its last sample has been heard
    int64_t heardMs = 0;            // what the output says it has played

    // Calls the last play's `started` or `finished`, as the output does: once, and free to
    // start the next play from inside.
    void start() { std::exchange(started, {})(); }
    void finish() { std::exchange(finished, {})(); }
};

class FakeOutput final : public agent::SpeechOutput
{
public:
    // `available` false: like a machine without an audio device.
    FakeOutput(OutputLog& log, bool available, bool startAtOnce)
        : m_log(log), m_available(available), m_startAtOnce(startAtOnce)
    {
    }
    bool play(const agent::voice::SynthesizedSpeech& speech, std::function<void()> started,
              std::function<void()> finished) override
    {
        if (!m_available)
            return false;
        m_log.played.push_back(speech.samples.size());
        m_log.started = std::move(started);
        m_log.finished = std::move(finished);
        if (m_startAtOnce)
            m_log.started();
        return true;
    }
    int64_t heardMs() const override { return m_log.heardMs; }
    void stop() override
    {
        ++m_log.stops;
        m_log.started = {};
        m_log.finished = {};
    }

private:
    OutputLog& m_log;
    bool m_available;
    bool m_startAtOnce;
};

} // namespace testsupport
