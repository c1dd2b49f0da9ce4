#include "agent/VoiceDriver.h"

#include "agent/AudioModule.h"
#include "agent/EngineOptions.h"
#include "agent/WordPacing.h"
#include "agent/voice/SpeechTimeline.h"
#include "agent/voice/VoiceChoice.h"

#include <QLoggingCategory>

namespace agent {
namespace {

// Without a sound server there is never an audio output: that is how such a desktop is, not a
// fault, so it is said only when asked for (QT_LOGGING_RULES="velmora.speech.info=true").
Q_LOGGING_CATEGORY(speechLog, "velmora.speech", QtWarningMsg)

// Passes events on, later by a fixed time: word pacing started partway into a speech.
class ShiftedEvents final : public SpeechEvents
{
public:
    ShiftedEvents(SpeechEvents& target, int64_t shiftMs) : m_target(target), m_shift(shiftMs) {}
    void word(int64_t atMs, qsizetype textEnd) override { m_target.word(atMs + m_shift, textEnd); }
    void mouth(int64_t atMs, acs::Mouth mouth) override { m_target.mouth(atMs + m_shift, mouth); }
    void end(int64_t atMs) override { m_target.end(atMs + m_shift); }

private:
    SpeechEvents& m_target;
    int64_t m_shift;
};

// Room the UI thread gives the worker beyond the worker's own limit, before it stops waiting.
constexpr int64_t SynthesisGraceMs = 1'000;

} // namespace

VoiceDriver::VoiceDriver(std::optional<acs::VoiceInfo> voice,
                         std::shared_ptr<const EngineOptions> options,
                         std::shared_ptr<voice::Synthesizer> synthesizer,
                         std::unique_ptr<SpeechOutput> output)
    : m_voice(std::move(voice)), m_options(std::move(options)),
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
    return m_options->clock->now() - m_startedAt;
}

void VoiceDriver::start(const QString& text, SpeechEvents& events)
{
    m_text = text;
    m_events = &events;
    m_startedAt = m_options->clock->now();
    m_marked = voice::parseSpeechMarkup(text);
    if (m_marked.spokenText().trimmed().isEmpty()) {
        fallBack();
        return;
    }
    const voice::SynthesisJob job = voice::speechJob(m_marked, m_voice);
    m_stage = Stage::Synthesizing;
    m_job = m_synthesizer->synthesize(job);
    m_limit = m_options->clock->schedule(job.timeLimitMs + SynthesisGraceMs, [this] {
        qWarning("speech: synthesis took too long, the text is shown without a voice");
        fallBack();
    });
}

void VoiceDriver::stop()
{
    m_stage = Stage::Done;
    m_limit.cancel();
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
        // The words and mouths go on as the voice would have had them; only the sound stops.
        m_output->stop();
        finish(m_lastHeardAt);
        break;
    case Stage::Idle:
    case Stage::Done:
        break;
    }
}

void VoiceDriver::synthesized(quint64 job, const voice::SynthesizedSpeech& speech)
{
    if (m_stage != Stage::Synthesizing || !m_job || job != *m_job)
        return;
    m_job.reset();
    m_limit.cancel();
    if (!speech.ok()) {
        qWarning("speech: %s; the text is shown without a voice", qPrintable(speech.error));
        fallBack();
        return;
    }
    // The output keeps the speech only while it plays; the timeline is made once it starts.
    auto kept = std::make_shared<voice::SynthesizedSpeech>(speech);
    m_stage = Stage::Starting;
    if (!m_output || !m_output->play(
                         *kept, [this, kept] { playing(*kept); }, [this] { heardToEnd(); })) {
        qCInfo(speechLog, "speech: no audio output; the text is shown without a voice");
        fallBack();
        return;
    }
    if (m_stage == Stage::Starting)
        m_limit = m_options->clock->schedule(StartLimitMs, [this] {
            qWarning("speech: the audio did not start; the text is shown without a voice");
            fallBack();
        });
}

void VoiceDriver::playing(const voice::SynthesizedSpeech& speech)
{
    if (m_stage != Stage::Starting)
        return;
    m_stage = Stage::Playing;
    m_limit.cancel();
    // Everything is counted from the moment the first sample was heard: what the output has
    // played by now, however late this news comes, is behind us already.
    const int64_t offset = elapsed() - m_output->heardMs();
    const voice::SpeechTimeline timeline = voice::speechTimeline(m_marked, speech);
    for (const voice::TimedWord& word : timeline.words)
        m_events->word(offset + word.ms, word.shownEnd);
    // Whatever the voice passed over silently (a lone dash, a smiley) shows by the end.
    m_lastHeardAt = offset + timeline.durationMs;
    m_events->word(m_lastHeardAt, m_marked.shownText().size());
    for (const voice::TimedMouth& mouth : timeline.mouths)
        m_events->mouth(offset + mouth.ms, mouth.mouth);
    m_limit = m_options->clock->schedule(m_lastHeardAt + FinishGraceMs - elapsed(), [this] {
        m_output->stop();
        finish(elapsed());
    });
}

void VoiceDriver::heardToEnd()
{
    if (m_stage == Stage::Starting) {
        // It ended before it started: the server is gone or refused it.
        qCInfo(speechLog, "speech: no audio output; the text is shown without a voice");
        fallBack();
    } else if (m_stage == Stage::Playing) {
        finish(elapsed());
    }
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
    stop();
    ShiftedEvents shifted(*m_events, elapsed());
    WordPacing(*m_options).start(m_text, shifted);
}

SpeechDriverFactory voiceDrivers(const EngineOptions& pacing,
                                 std::function<std::unique_ptr<SpeechOutput>()> makeOutput,
                                 std::shared_ptr<voice::Synthesizer> synthesizer)
{
    auto options = std::make_shared<EngineOptions>(pacing);
    options->speechDriver = {};
    // The audio module, and with it espeak-ng, comes with the first voiced speech, not with the
    // program; without it every speech is paced without a voice.
    auto module = [audio = pacing.audio] { return audio ? audio->module() : nullptr; };
    if (!makeOutput)
        makeOutput = [module]() -> std::unique_ptr<SpeechOutput> {
            AudioModule* loaded = module();
            return loaded ? loaded->makeSpeechOutput() : nullptr;
        };
    auto shared = std::make_shared<std::shared_ptr<voice::Synthesizer>>(std::move(synthesizer));
    return [options, makeOutput, module,
            shared](const acs::CharacterInfo& info) -> std::unique_ptr<SpeechDriver> {
        if (!(info.flags & acs::VoiceOn) || !info.voice)
            return nullptr;
        if (!*shared) {
            AudioModule* loaded = module();
            if (!loaded)
                return nullptr;
            *shared = loaded->makeSynthesizer();
        }
        return std::make_unique<VoiceDriver>(info.voice, options, *shared, makeOutput());
    };
}

} // namespace agent
