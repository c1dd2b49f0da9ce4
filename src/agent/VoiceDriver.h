#pragma once
// The speech driver with a voice: the text (with its speech markup) is cut into chunks at
// sentence ends, each made into sound by a synthesizer off the UI thread while the one before
// plays, and played through a SpeechOutput; a chunk's word and phoneme events are reported
// against the moment its first sample was heard (the output's heard position when it starts),
// so balloon, mouth and voice go together however late the news of the start arrives. The
// speech ends when the last sample of its last chunk has been heard. Whatever goes wrong (no
// voice for the language, a synthesis error, no audio device, a synthesis or a start that
// takes too long), the rest of the speech falls back to word pacing from where it stands, and
// still ends.

#include "agent/EngineOptions.h"
#include "agent/SpeechOutput.h"
#include "agent/SpeechSession.h"
#include "agent/voice/SpeechChunks.h"
#include "agent/voice/Synthesizer.h"
#include "core/Clock.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace agent {

class VoiceDriver final : public QObject, public SpeechDriver
{
    Q_OBJECT
public:
    // The sound must start within this after it was handed to the output.
    static constexpr int64_t StartLimitMs = 2'000;
    // The speech ends at the latest this long after its last sample should have been heard,
    // should the output never say so.
    static constexpr int64_t FinishGraceMs = 2'000;
    // Spoken characters in a chunk: the first is short, so that the voice starts soon.
    static constexpr qsizetype FirstChunkChars = 120;
    static constexpr qsizetype ChunkChars = 400;

    // `timings` pace the fallback without a voice.
    VoiceDriver(std::optional<acs::VoiceInfo> voice, std::shared_ptr<core::Clock> clock,
                const EngineTimings& timings, std::shared_ptr<voice::Synthesizer> synthesizer,
                std::unique_ptr<SpeechOutput> output);
    ~VoiceDriver() override;

    void start(const QString& text, SpeechEvents& events) override;
    void stop() override;
    void silence() override;

private:
    enum class Stage
    {
        Idle,
        Synthesizing,
        Starting,
        Playing,
        Done
    };

    void synthesizeNext();
    void synthesized(quint64 job, const voice::SynthesizedSpeech& speech);
    void playReady();
    void playing(const voice::SynthesizedSpeech& speech);
    void heardToEnd();
    void finish(int64_t atMs);
    void fallBack();
    void paceRest(int64_t fromMs);
    int64_t elapsed() const;

    std::optional<acs::VoiceInfo> m_voice;
    std::shared_ptr<core::Clock> m_clock;
    EngineTimings m_timings;
    std::shared_ptr<voice::Synthesizer> m_synthesizer;
    std::unique_ptr<SpeechOutput> m_output;

    std::vector<voice::SpeechChunk> m_chunks;
    std::vector<QByteArray> m_languages;             // chosen once for the whole text
    size_t m_asked = 0;                              // chunks given to the synthesizer
    size_t m_heard = 0;                              // chunks started, their events reported
    std::optional<voice::SynthesizedSpeech> m_ready; // the next chunk, made, not yet playing
    bool m_voiceLost = false; // the rest is paced without a voice once this chunk is heard
    SpeechEvents* m_events = nullptr;
    int64_t m_startedAt = 0;
    std::optional<uint64_t> m_job;
    core::ScheduledCall m_synthesisLimit; // gives up a synthesis that takes too long
    core::ScheduledCall m_limit;          // gives up a start or an end that takes too long
    Stage m_stage = Stage::Idle;
    int64_t m_lastHeardAt = 0; // when the last sample of the last chunk started should be heard
};

// The program's speech drivers: a VoiceDriver for a character whose file has voice output on,
// nothing (word pacing) for the others. `options` gives the clock, the fallback's pacing and the
// audio modules; `makeOutput` defaults to the sound module's speech stream and `synthesizer` to
// espeak-ng from the speech module, loaded off the UI thread with the first synthesis.
SpeechDriverFactory voiceDrivers(const EngineOptions& options,
                                 std::function<std::unique_ptr<SpeechOutput>()> makeOutput = {},
                                 std::shared_ptr<voice::Synthesizer> synthesizer = {});

} // namespace agent
