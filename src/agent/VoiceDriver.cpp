#include "agent/VoiceDriver.h"

#include "agent/AudioModule.h"
#include "agent/EngineOptions.h"
#include "agent/WordPacing.h"
#include "agent/voice/SpeechTimeline.h"
#include "agent/voice/VoiceChoice.h"

#include <QLoggingCategory>
#include <algorithm>
#include <map>
#include <utility>

namespace agent {
namespace {

// Without a sound server there is never an audio output: that is how such a desktop is, not a
// fault, so it is said only when asked for (QT_LOGGING_RULES="velmora.speech.info=true"), as is
// how soon the voice was heard.
Q_LOGGING_CATEGORY(speechLog, "velmora.speech", QtWarningMsg)

// Passes events on, later by a fixed time and further in the text: word pacing started partway
// into a speech.
class ShiftedEvents final : public SpeechEvents
{
public:
    ShiftedEvents(SpeechEvents& target, int64_t shiftMs, qsizetype textShift)
        : m_target(target), m_shift(shiftMs), m_textShift(textShift)
    {
    }
    void word(int64_t atMs, qsizetype textEnd) override
    {
        m_target.word(atMs + m_shift, textEnd + m_textShift);
    }
    void mouth(int64_t atMs, acs::Mouth mouth) override { m_target.mouth(atMs + m_shift, mouth); }
    void end(int64_t atMs) override { m_target.end(atMs + m_shift); }

private:
    SpeechEvents& m_target;
    int64_t m_shift;
    qsizetype m_textShift;
};

// Where a chunk's shown text ends, the spaces between it and the next left out.
qsizetype shownEnd(const QString& shown)
{
    qsizetype end = shown.size();
    while (end > 0 && shown[end - 1].isSpace())
        --end;
    return end;
}

// Room the UI thread gives the worker beyond the worker's own limit, before it stops waiting.
constexpr int64_t SynthesisGraceMs = 1'000;

// The synthesizer of the speech module, which is loaded off the UI thread with the first job:
// jobs asked for before then wait for it; without it each one fails, on a later turn of the
// event loop as every answer comes.
class ModuleSynthesizer final : public voice::Synthesizer
{
public:
    explicit ModuleSynthesizer(std::shared_ptr<AudioSource> audio) : m_audio(std::move(audio)) {}

    // The module was looked for and is not there.
    bool missing() const { return m_missing; }

    uint64_t synthesize(voice::SynthesisJob job) override
    {
        const uint64_t id = ++m_lastId;
        if (m_synthesizer) {
            m_running.emplace(m_synthesizer->synthesize(std::move(job)), id);
        } else if (m_missing) {
            answerLater(id, failure(QStringLiteral("no speech synthesis module"), true));
        } else {
            m_waiting.emplace_back(id, std::move(job));
            if (!std::exchange(m_asked, true))
                m_audio->whenSynthesisReady(this,
                                            [this](SynthesisModule* module) { ready(module); });
        }
        return id;
    }

    void cancel(uint64_t job) override
    {
        const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(),
                                          [job](const auto& entry) { return entry.first == job; });
        if (waiting != m_waiting.end()) {
            m_waiting.erase(waiting);
            answerLater(job, failure(QStringLiteral("cancelled"), false));
            return;
        }
        for (const auto& [inner, outer] : m_running) {
            if (outer == job) {
                m_synthesizer->cancel(inner);
                return;
            }
        }
    }

private:
    static voice::SynthesizedSpeech failure(const QString& error, bool unavailable)
    {
        voice::SynthesizedSpeech speech;
        speech.error = error;
        speech.unavailable = unavailable;
        return speech;
    }

    void answerLater(uint64_t job, voice::SynthesizedSpeech speech)
    {
        QMetaObject::invokeMethod(
            this, [this, job, speech = std::move(speech)] { emit finished(job, speech); },
            Qt::QueuedConnection);
    }

    void ready(SynthesisModule* module)
    {
        if (module)
            m_synthesizer = module->makeSynthesizer();
        if (!m_synthesizer) {
            m_missing = true;
            for (const auto& [id, job] : std::exchange(m_waiting, {}))
                answerLater(id, failure(QStringLiteral("no speech synthesis module"), true));
            return;
        }
        connect(m_synthesizer.get(), &voice::Synthesizer::finished, this,
                [this](quint64 inner, const voice::SynthesizedSpeech& speech) {
                    const auto running = m_running.find(inner);
                    if (running == m_running.end())
                        return;
                    const uint64_t outer = running->second;
                    m_running.erase(running);
                    emit finished(outer, speech);
                });
        for (auto& [id, job] : std::exchange(m_waiting, {}))
            m_running.emplace(m_synthesizer->synthesize(std::move(job)), id);
    }

    std::shared_ptr<AudioSource> m_audio;
    std::unique_ptr<voice::Synthesizer> m_synthesizer; // once the module is ready
    bool m_asked = false;                              // the module is on its way
    bool m_missing = false;
    uint64_t m_lastId = 0;
    std::vector<std::pair<uint64_t, voice::SynthesisJob>> m_waiting; // until the module is ready
    std::map<uint64_t, uint64_t> m_running; // the module's job numbers to ours
};

} // namespace

VoiceDriver::VoiceDriver(std::optional<acs::VoiceInfo> voice, std::shared_ptr<core::Clock> clock,
                         const EngineTimings& timings,
                         std::shared_ptr<voice::Synthesizer> synthesizer,
                         std::unique_ptr<SpeechOutput> output)
    : m_voice(std::move(voice)), m_clock(std::move(clock)), m_timings(timings),
      m_synthesizer(std::move(synthesizer)), m_output(std::move(output))
{
    connect(m_synthesizer.get(), &voice::Synthesizer::finished, this, &VoiceDriver::synthesized);
}

VoiceDriver::~VoiceDriver()
{
    stop();
}

int64_t VoiceDriver::elapsed() const
{
    return m_clock->now() - m_startedAt;
}

void VoiceDriver::start(const QString& text, SpeechEvents& events)
{
    m_events = &events;
    m_startedAt = m_clock->now();
    const voice::MarkedSpeech marked = voice::parseSpeechMarkup(text);
    m_chunks = voice::splitSpeech(marked, FirstChunkChars, ChunkChars);
    m_stage = Stage::Synthesizing;
    const QString spoken = marked.spokenText();
    if (spoken.trimmed().isEmpty()) {
        fallBack();
        return;
    }
    m_languages = voice::voiceLanguages(spoken, m_voice);
    synthesizeNext();
}

void VoiceDriver::stop()
{
    m_stage = Stage::Done;
    m_limit.cancel();
    m_synthesisLimit.cancel();
    m_ready.reset();
    if (m_job) {
        m_synthesizer->cancel(*m_job);
        m_job.reset();
    }
    if (m_output)
        m_output->stop();
}

void VoiceDriver::silence()
{
    switch (m_stage) {
    case Stage::Synthesizing:
    case Stage::Starting:
        fallBack();
        break;
    case Stage::Playing:
        // The words and mouths of the chunk under way go on as the voice would have had them,
        // the rest paced by words; only the sound stops.
        paceRest(m_lastHeardAt);
        break;
    case Stage::Idle:
    case Stage::Done:
        break;
    }
}

// Asks for the next chunk while none is being made or waits: one chunk plays, one is ready.
void VoiceDriver::synthesizeNext()
{
    if (m_stage == Stage::Done || m_job || m_ready || m_asked >= m_chunks.size())
        return;
    const voice::SpeechChunk& chunk = m_chunks[m_asked++];
    voice::SynthesisJob job = voice::speechJob(chunk.marked, m_voice);
    job.languages = m_languages;
    if (chunk.pauseAfterMs > 0) // the synthesizer keeps no silence after its last word
        job.pieces.push_back({{}, chunk.pauseAfterMs, {}});
    const int64_t limit = job.timeLimitMs + SynthesisGraceMs;
    m_job = m_synthesizer->synthesize(std::move(job));
    m_synthesisLimit = m_clock->schedule(limit, [this] {
        qWarning("speech: synthesis took too long, the text is shown without a voice");
        fallBack();
    });
}

void VoiceDriver::synthesized(quint64 job, const voice::SynthesizedSpeech& speech)
{
    if (m_stage == Stage::Done || !m_job || job != *m_job)
        return;
    m_job.reset();
    m_synthesisLimit.cancel();
    if (speech.unavailable) {
        qCInfo(speechLog, "speech: %s; the text is shown without a voice",
               qPrintable(speech.error));
        fallBack();
        return;
    }
    if (!speech.ok()) {
        qWarning("speech: %s; the text is shown without a voice", qPrintable(speech.error));
        fallBack();
        return;
    }
    m_ready = speech;
    if (m_stage == Stage::Synthesizing)
        playReady();
}

void VoiceDriver::playReady()
{
    // The output keeps the chunk only while it plays; its timeline is made once it starts.
    auto kept = std::make_shared<voice::SynthesizedSpeech>(std::move(*m_ready));
    m_ready.reset();
    m_stage = Stage::Starting;
    if (!m_output || !m_output->play(
                         *kept, [this, kept] { playing(*kept); }, [this] { heardToEnd(); })) {
        qCInfo(speechLog, "speech: no audio output; the text is shown without a voice");
        fallBack();
        return;
    }
    if (m_stage == Stage::Starting)
        m_limit = m_clock->schedule(StartLimitMs, [this] {
            qWarning("speech: the audio did not start; the text is shown without a voice");
            fallBack();
        });
    synthesizeNext();
}

void VoiceDriver::playing(const voice::SynthesizedSpeech& speech)
{
    if (m_stage != Stage::Starting)
        return;
    m_stage = Stage::Playing;
    m_limit.cancel();
    const voice::SpeechChunk& chunk = m_chunks[m_heard++];
    // Everything is counted from the moment the first sample was heard: what the output has
    // played by now, however late this news comes, is behind us already. A chunk after one
    // cut short (the server went away) does not show its words before the earlier ones.
    const int64_t offset = std::max(elapsed() - m_output->heardMs(), m_lastHeardAt);
    if (m_heard == 1)
        qCInfo(speechLog, "speech: first sample heard %lld ms after the speech began",
               static_cast<long long>(offset));
    const voice::SpeechTimeline timeline = voice::speechTimeline(chunk.marked, speech);
    for (const voice::TimedWord& word : timeline.words)
        m_events->word(offset + word.ms, chunk.shownBegin + word.shownEnd);
    // Whatever the voice passed over silently (a lone dash, a smiley) shows by the end.
    m_lastHeardAt = offset + timeline.durationMs;
    m_events->word(m_lastHeardAt, chunk.shownBegin + shownEnd(chunk.marked.shownText()));
    for (const voice::TimedMouth& mouth : timeline.mouths)
        m_events->mouth(offset + mouth.ms, mouth.mouth);
    m_limit = m_clock->schedule(m_lastHeardAt + FinishGraceMs - elapsed(), [this] {
        m_output->stop();
        heardToEnd();
    });
}

void VoiceDriver::heardToEnd()
{
    if (m_stage == Stage::Starting) {
        // It ended before it started: the server is gone or refused it.
        qCInfo(speechLog, "speech: no audio output; the text is shown without a voice");
        fallBack();
        return;
    }
    if (m_stage != Stage::Playing)
        return;
    m_limit.cancel();
    if (m_heard == m_chunks.size())
        finish(elapsed());
    else if (m_voiceLost)
        paceRest(std::max(elapsed(), m_lastHeardAt));
    else if (m_ready)
        playReady();
    else
        m_stage = Stage::Synthesizing; // the next chunk is still being made
}

void VoiceDriver::finish(int64_t atMs)
{
    m_stage = Stage::Done;
    m_limit.cancel();
    m_events->end(atMs);
}

void VoiceDriver::fallBack()
{
    if (m_stage == Stage::Done)
        return;
    if (m_stage == Stage::Playing) {
        // The next chunk failed: the one under way is heard to its end first.
        m_synthesisLimit.cancel();
        if (m_job)
            m_synthesizer->cancel(*std::exchange(m_job, std::nullopt));
        m_voiceLost = true;
        return;
    }
    paceRest(std::max(elapsed(), m_lastHeardAt));
}

// Silences the voice and paces the chunks not yet started by words from `fromMs` on.
void VoiceDriver::paceRest(int64_t fromMs)
{
    stop();
    QString rest;
    for (size_t i = m_heard; i < m_chunks.size(); ++i)
        for (const voice::SpeechPiece& piece : m_chunks[i].marked.pieces)
            rest += piece.shown;
    const qsizetype restBegin = m_heard < m_chunks.size() ? m_chunks[m_heard].shownBegin : 0;
    ShiftedEvents shifted(*m_events, fromMs, restBegin);
    WordPacing(m_timings).start(rest, shifted);
}

SpeechDriverFactory voiceDrivers(const EngineOptions& options,
                                 std::function<std::unique_ptr<SpeechOutput>()> makeOutput,
                                 std::shared_ptr<voice::Synthesizer> synthesizer)
{
    const EngineTimings timings = options;
    // The sound module comes with the first voiced speech at the latest, espeak-ng's with the
    // first synthesis; without the sound module every speech is paced without a voice, and
    // so is every speech after the speech module was found missing.
    auto module = [audio = options.audio] { return audio ? audio->module() : nullptr; };
    if (!makeOutput)
        makeOutput = [module]() -> std::unique_ptr<SpeechOutput> {
            AudioModule* loaded = module();
            return loaded ? loaded->makeSpeechOutput() : nullptr;
        };
    struct Voices
    {
        std::shared_ptr<voice::Synthesizer> synthesizer;
        std::shared_ptr<ModuleSynthesizer> fromModule; // made with the first voice, if not given
    };
    auto voices = std::make_shared<Voices>(Voices{std::move(synthesizer), nullptr});
    return [clock = options.clock, timings, makeOutput, module, voices, audio = options.audio](
               const acs::CharacterInfo& info) -> std::unique_ptr<SpeechDriver> {
        if (!(info.flags & acs::VoiceOn) || !info.voice)
            return nullptr;
        if (!voices->synthesizer) {
            if (!module())
                return nullptr;
            voices->fromModule = std::make_shared<ModuleSynthesizer>(audio);
            voices->synthesizer = voices->fromModule;
        }
        if (voices->fromModule && voices->fromModule->missing())
            return nullptr;
        return std::make_unique<VoiceDriver>(info.voice, clock, timings, voices->synthesizer,
                                             makeOutput());
    };
}

} // namespace agent
