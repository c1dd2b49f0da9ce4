#pragma once
// Test doubles for speech aloud: a synthesizer that answers when the test says so, and an
// audio output that records what it was given.

#include "agent/SpeechOutput.h"
#include "agent/voice/Synthesizer.h"

#include <functional>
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
    std::function<void()> started; // the last play's; the test calls it when the sound starts
};

class FakeOutput final : public agent::SpeechOutput
{
public:
    // `available` false: like a machine without an audio device.
    FakeOutput(OutputLog& log, bool available, bool startAtOnce)
        : m_log(log), m_available(available), m_startAtOnce(startAtOnce)
    {
    }
    bool play(const agent::voice::SynthesizedSpeech& speech, std::function<void()> started) override
    {
        if (!m_available)
            return false;
        m_log.played.push_back(speech.samples.size());
        m_log.started = std::move(started);
        if (m_startAtOnce)
            m_log.started();
        return true;
    }
    void stop() override
    {
        ++m_log.stops;
        m_log.started = {};
    }

private:
    OutputLog& m_log;
    bool m_available;
    bool m_startAtOnce;
};

} // namespace testsupport
