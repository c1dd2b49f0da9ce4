/*
 * Turns synthesis jobs into samples with word and phoneme times through espeak-ng, on one worker
 * thread shared by every EspeakSynthesizer in the process. synthesize() queues a job with a new
 * id, a cancel flag and the synthesizer's Mailbox. The worker speaks the pieces in order, in
 * synchronous mode, and onSynthesized appends samples and events through a thread-local Collector.
 * The result returns as a queued finished signal on the synthesizer's thread, and the Mailbox
 * mutex keeps delivery and destruction apart.
 */
#include "agent/audio/EspeakSynthesizer.h"

#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <espeak-ng/speak_lib.h>
#include <mutex>
#include <thread>

namespace agent::audio {

using voice::SynthesisJob;
using voice::SynthesisPiece;
using voice::SynthesizedSpeech;

// Shared by a synthesizer and its queued jobs, so that a job outliving its synthesizer finds a
// null owner instead of a dangling pointer; it is touched only under `mutex`.
struct EspeakSynthesizer::Mailbox
{
    std::mutex mutex;
    EspeakSynthesizer* owner = nullptr; // null once the synthesizer is gone
};

namespace {

using SteadyClock = std::chrono::steady_clock;

struct QueuedJob
{
    uint64_t id = 0;
    SynthesisJob job;
    std::shared_ptr<EspeakSynthesizer::Mailbox> mailbox;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

// What the synthesis callback fills while one piece is spoken.
struct Collector
{
    SynthesizedSpeech* speech = nullptr;
    const QString* text = nullptr;
    size_t piece = 0;
    int64_t offsetMs = 0;                   // where this piece starts in the whole speech
    std::vector<qsizetype> codePointStarts; // UTF-16 index of each code point of `text`
    const std::atomic<bool>* cancelled = nullptr;
    SteadyClock::time_point deadline;
    bool timedOut = false;
    int gender = 0;          // the job's, for going back from a whisper
    bool whispering = false; // the voice selected now is the whisper variant
};

// The espeak-ng callback gets no pointer to the job, so speak() points this at its Collector on
// the worker thread while the pieces are spoken. While it is null, the callback stops any
// synthesis.
thread_local Collector* t_collector = nullptr;

// espeak-ng counts a word's position and length in characters (code points) of the text,
// starting at 1, also for UTF-8 input where a Cyrillic letter takes two bytes.
void addWord(Collector& c, const espeak_EVENT& event)
{
    const auto& starts = c.codePointStarts;
    // Example: in "a😀b c" code points start at UTF-16 indices 0, 1, 3, 4, 5, with 6 as the end. A
    // word at position 5 of length 1 then maps to index 5, length 1. Positions outside the text
    // and lengths of 0 are dropped, and a length past the end is cut there.
    const qsizetype first = event.text_position - 1;
    if (first < 0 || size_t(first) >= starts.size() - 1 || event.length <= 0)
        return;
    const size_t last = std::min(starts.size() - 1, size_t(first) + size_t(event.length));
    const qsizetype begin = starts[size_t(first)];
    c.speech->words.push_back(
        {c.offsetMs + event.audio_position, c.piece, begin, starts[last] - begin});
}

int onSynthesized(short* wav, int count, espeak_EVENT* events)
{
    Collector* c = t_collector;
    if (!c)
        return 1;
    // Checked on every callback, so a cancel or the job's deadline stops synthesis within one
    // buffer. A cancel is not counted as a timeout.
    if (c->cancelled->load() || SteadyClock::now() > c->deadline) {
        c->timedOut = !c->cancelled->load();
        return 1; // espeak-ng stops the synthesis when the callback says so
    }
    if (wav && count > 0)
        c->speech->samples.insert(c->speech->samples.end(), wav, wav + count);
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type == espeakEVENT_WORD) {
            addWord(*c, *e);
        } else if (e->type == espeakEVENT_PHONEME) {
            c->speech->phonemes.push_back(
                {c->offsetMs + e->audio_position,
                 QByteArray(e->id.string, qsizetype(strnlen(e->id.string, sizeof e->id.string)))});
        }
    }
    return 0;
}

std::vector<qsizetype> codePointStarts(const QString& text)
{
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A low surrogate after a high one continues the same code point, so it gets no start. The
        // final entry, text.size(), gives the last code point an end.
        if (!text[i].isLowSurrogate() || i == 0 || !text[i - 1].isHighSurrogate())
            starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

// The one thread that talks to espeak-ng. It sleeps on a condition variable while there is
// nothing to do.
class EspeakWorker
{
public:
    static EspeakWorker& instance()
    {
        // Made on the first post and destroyed at program exit, when queued jobs are marked
        // cancelled and the thread is joined. Jobs still queued then are not delivered.
        static EspeakWorker worker;
        return worker;
    }

    void post(QueuedJob job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    EspeakWorker() : m_thread([this] { run(); }) {}
    ~EspeakWorker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
            for (const QueuedJob& job : m_jobs)
                job.cancelled->store(true);
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void run()
    {
        for (;;) {
            QueuedJob job;
            {
                std::unique_lock lock(m_mutex);
                // The lock is held only to take a job, so post() never waits for a synthesis, and
                // quitting wins over queued jobs.
                m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                if (m_quit)
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            deliver(job, speak(job));
        }
        if (m_sampleRate > 0)
            espeak_Terminate();
    }

    static void deliver(const QueuedJob& job, SynthesizedSpeech speech)
    {
        // The owner's destructor takes this same mutex, so it cannot finish between the check and
        // the posting. The posted call has owner as its context, so Qt drops it if owner is
        // destroyed before it runs.
        const std::lock_guard lock(job.mailbox->mutex);
        EspeakSynthesizer* owner = job.mailbox->owner;
        if (!owner)
            return;
        // Posted while the owner cannot be destroyed; a destroyed owner drops its posted calls.
        QMetaObject::invokeMethod(
            owner,
            [owner, id = job.id, speech = std::move(speech)] { emit owner->finished(id, speech); },
            Qt::QueuedConnection);
    }

    bool initialise()
    {
        if (!m_initialised) {
            // Tried once: a failure is remembered and each later job fails at once. Synchronous
            // output makes espeak_Synth return only after all its callbacks, with 100 ms buffers.
            m_initialised = true;
            // Without DONT_EXIT, missing voice data would end the whole process.
            m_sampleRate =
                espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr,
                                  espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
            if (m_sampleRate > 0)
                espeak_SetSynthCallback(onSynthesized);
        }
        return m_sampleRate > 0;
    }

    SynthesizedSpeech speak(const QueuedJob& queued)
    {
        SynthesizedSpeech speech;
        if (queued.cancelled->load()) {
            speech.error = QStringLiteral("cancelled");
            return speech;
        }
        if (!initialise()) {
            speech.error =
                QStringLiteral("espeak-ng could not start (is espeak-ng-data installed?)");
            return speech;
        }
        speech.sampleRate = m_sampleRate;
        const SynthesisJob& job = queued.job;
        if (!selectVoice(job, speech))
            return speech;

        Collector collector;
        collector.speech = &speech;
        collector.cancelled = queued.cancelled.get();
        collector.deadline = SteadyClock::now() + std::chrono::milliseconds(job.timeLimitMs);
        collector.gender = job.espeakGender;
        t_collector = &collector;
        // The deadline covers the whole job, and the pieces stop at the first error. A cancel
        // after the last piece still makes the result an error, and a failed result keeps no
        // samples.
        for (size_t i = 0; i < job.pieces.size() && speech.ok(); ++i)
            speakPiece(job.pieces[i], i, collector);
        t_collector = nullptr;
        if (speech.ok() && queued.cancelled->load())
            speech.error = QStringLiteral("cancelled");
        if (!speech.ok())
            speech.samples.clear();
        return speech;
    }

    bool selectVoice(const SynthesisJob& job, SynthesizedSpeech& speech)
    {
        // The first language that espeak-ng accepts with the job's gender wins. The error names
        // only the first language, or "any language" for an empty list.
        for (const QByteArray& language : job.languages) {
            espeak_VOICE wanted{};
            wanted.languages = language.constData();
            wanted.gender = static_cast<unsigned char>(job.espeakGender);
            if (espeak_SetVoiceByProperties(&wanted) == EE_OK) {
                speech.language = language;
                return true;
            }
        }
        speech.error =
            QStringLiteral("espeak-ng has no voice for %1")
                .arg(QString::fromLatin1(job.languages.empty() ? QByteArray("any language")
                                                               : job.languages.front()));
        return false;
    }

    // Selects the whisper variant of the speaking voice, or goes back from it, as the piece
    // asks; a voice without the variant whispers softly and flat instead.
    static voice::VoiceSettings voiceFor(voice::VoiceSettings settings, Collector& c)
    {
        // The voice changes only when the whisper state differs. A failed whisper selection, like
        // leaving a whisper, reselects the plain voice. Without a whisper variant the volume is
        // halved, so 100 becomes 50, and the range is set to 10.
        if (settings.whisper != c.whispering) {
            const QByteArray whisper = c.speech->language + "+whisper";
            c.whispering = settings.whisper && espeak_SetVoiceByName(whisper.constData()) == EE_OK;
            if (!c.whispering) {
                espeak_VOICE wanted{};
                wanted.languages = c.speech->language.constData();
                wanted.gender = static_cast<unsigned char>(c.gender);
                espeak_SetVoiceByProperties(&wanted);
            }
        }
        if (settings.whisper && !c.whispering) {
            settings.volume /= 2;
            settings.range = 10;
        }
        return settings;
    }

    void speakPiece(const SynthesisPiece& piece, size_t index, Collector& c)
    {
        SynthesizedSpeech& speech = *c.speech;
        if (piece.pauseMs > 0) {
            // resize fills with zero samples; for example, 500 ms at a rate of 22050 appends 11025
            // samples of silence.
            speech.samples.resize(speech.samples.size() +
                                  size_t(int64_t(piece.pauseMs) * m_sampleRate / 1000));
            return;
        }
        const QByteArray utf8 = piece.text.toUtf8();
        if (utf8.trimmed().isEmpty())
            return;
        c.text = &piece.text;
        c.piece = index;
        // Events are timed from this piece's start within the whole speech, that is, after the
        // samples made so far.
        c.offsetMs = speech.durationMs();
        c.codePointStarts = codePointStarts(piece.text);
        const voice::VoiceSettings settings = voiceFor(piece.settings, c);
        espeak_SetParameter(espeakRATE, settings.rate, 0);
        espeak_SetParameter(espeakPITCH, settings.pitch, 0);
        espeak_SetParameter(espeakRANGE, settings.range, 0);
        espeak_SetParameter(espeakVOLUME, settings.volume, 0);
        const espeak_ERROR result =
            espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8, nullptr, nullptr);
        // A timeout is reported before a cancel, and both before espeak-ng's own result.
        if (c.timedOut)
            speech.error = QStringLiteral("speech synthesis took too long");
        else if (c.cancelled->load())
            speech.error = QStringLiteral("cancelled");
        else if (result != EE_OK)
            speech.error = QStringLiteral("espeak-ng failed (error %1)").arg(int(result));
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QueuedJob> m_jobs;
    bool m_quit = false;
    bool m_initialised = false; // only the worker reads these two
    int m_sampleRate = 0;
    std::thread m_thread; // last: starts once everything above exists
};

} // namespace

EspeakSynthesizer::EspeakSynthesizer(QObject* parent)
    : Synthesizer(parent), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->owner = this;
    // Each finished job's flag is dropped here, on the synthesizer's thread, so cancel() after the
    // result does nothing.
    connect(this, &Synthesizer::finished, this, [this](quint64 id) { m_cancelFlags.erase(id); });
}

EspeakSynthesizer::~EspeakSynthesizer()
{
    // Under the mailbox mutex, so a worker delivering now has either posted already or sees no
    // owner. Jobs still running or queued are marked cancelled.
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->owner = nullptr;
    for (auto& [id, flag] : m_cancelFlags)
        flag->store(true);
}

uint64_t EspeakSynthesizer::synthesize(voice::SynthesisJob job)
{
    const uint64_t id = ++m_lastId;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelFlags[id] = cancelled;
    EspeakWorker::instance().post({id, std::move(job), m_mailbox, cancelled});
    return id;
}

void EspeakSynthesizer::cancel(uint64_t job)
{
    // An unknown or finished id is ignored.
    if (const auto found = m_cancelFlags.find(job); found != m_cancelFlags.end())
        found->second->store(true);
}

} // namespace agent::audio
