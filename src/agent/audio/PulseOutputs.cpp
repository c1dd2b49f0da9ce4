/*
 * Hands PCM to the sound server through a shared PulseConnection. Each output keeps what the
 * loop's thread touches in a State held by shared_ptr. Requests go to whenReady with a weak_ptr,
 * so a State destroyed before the server answers is skipped, and the destructors drop it under the
 * connection's lock. The sound output parks one pending sound in its State, and the newest one
 * wins. The speech output tags each play with m_speech and sends the stream's news back to the UI
 * thread as queued calls, dropping news of a speech since replaced or stopped.
 */
#include "agent/audio/PulseOutputs.h"

#include "agent/audio/PulseStream.h"

#include <QPointer>
#include <optional>

namespace agent::audio {
namespace {

// A rate of 0 or less, or a channel count outside 1..PA_CHANNELS_MAX, is set to 0 so the validity
// check fails; for example 44100 Hz with 0 channels gives nothing.
std::optional<pa_sample_spec> int16Format(int sampleRate, int channels)
{
    pa_sample_spec sampleFormat;
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = sampleRate > 0 ? static_cast<uint32_t>(sampleRate) : 0;
    sampleFormat.channels =
        channels > 0 && channels <= int(PA_CHANNELS_MAX) ? static_cast<uint8_t>(channels) : 0;
    if (!pa_sample_spec_valid(&sampleFormat))
        return std::nullopt;
    return sampleFormat;
}

// Decides whether the kept stream can take the new sound.
bool sameFormat(const pa_sample_spec& a, const pa_sample_spec& b)
{
    return a.format == b.format && a.rate == b.rate && a.channels == b.channels;
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct PulseSoundOutput::State
{
    std::unique_ptr<PulseStream> stream;
    std::optional<std::pair<pa_sample_spec, QByteArray>> waiting; // until the server answers
    bool playing = false;

    // Runs with the lock held. If two plays queue before the server answers, the first callback
    // takes the newer pcm and the second finds nothing waiting and returns.
    void start(pa_context* context)
    {
        if (!waiting)
            return;
        auto [sampleFormat, pcm] = *std::exchange(waiting, std::nullopt);
        if (!context) {
            playing = false;
            return;
        }
        // For example, a 22050 Hz mono sound after a 44100 Hz stereo one gets a new stream, while
        // a second 44100 Hz stereo sound reuses it and play cuts the first.
        if (!stream || !stream->usable() || !sameFormat(stream->sampleFormat(), sampleFormat)) {
            stream.reset();
            // The ended callback captures this State, which owns the stream and destroys it with
            // itself.
            stream = PulseStream::open(context, sampleFormat, "sound effects",
                                       {{}, [this](bool) { playing = false; }});
        }
        if (!stream) {
            playing = false;
            return;
        }
        stream->play(std::move(pcm));
    }
};

PulseSoundOutput::PulseSoundOutput(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection)), m_state(std::make_shared<State>())
{
}

PulseSoundOutput::~PulseSoundOutput()
{
    PulseConnection::Lock lock(*m_connection);
    // Dropping the State under the lock keeps loop callbacks out while it and its stream are
    // destroyed.
    m_state.reset();
}

void PulseSoundOutput::play(const DecodedSound& sound)
{
    const std::optional<pa_sample_spec> sampleFormat =
        int16Format(sound.sampleRate, sound.channels);
    if (!sampleFormat || sound.pcm.isEmpty())
        return;
    PulseConnection::Lock lock(*m_connection);
    m_state->waiting.emplace(*sampleFormat, sound.pcm);
    // Set before the server answers, so playing() reports 1 while connecting.
    m_state->playing = true;
    m_connection->whenReady([state = std::weak_ptr(m_state)](pa_context* context) {
        if (const auto alive = state.lock())
            alive->start(context);
    });
}

void PulseSoundOutput::stop()
{
    PulseConnection::Lock lock(*m_connection);
    // A whenReady callback still queued then finds nothing to start.
    m_state->waiting.reset();
    m_state->stream.reset();
    m_state->playing = false;
}

int PulseSoundOutput::playing() const
{
    PulseConnection::Lock lock(*m_connection);
    return m_state->playing ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------

struct PulseSpeechOutput::State
{
    PulseSpeechOutput* owner; // used only on the UI thread, through `ui`
    QObject* ui;
    std::unique_ptr<PulseStream> stream;

    // Runs `news` on the UI thread, unless a later speech or a stop came meanwhile.
    void tell(uint64_t speech, void (PulseSpeechOutput::*news)()) const
    {
        // The lambda reads owner only on the UI thread, where m_speech changes, so a play or stop
        // between posting and delivery makes the ids differ and the news is dropped.
        QMetaObject::invokeMethod(
            ui,
            [owner = owner, speech, news] {
                if (owner->m_speech == speech)
                    (owner->*news)();
            },
            Qt::QueuedConnection);
    }

    // A new stream for each speech, so its time starts at this speech's first sample. With no
    // context or no stream, finished is still reported.
    void start(pa_context* context, uint64_t speech, const pa_sample_spec& sampleFormat,
               QByteArray pcm)
    {
        stream.reset();
        if (context)
            stream = PulseStream::open(
                context, sampleFormat, "speech",
                {[this, speech] { tell(speech, &PulseSpeechOutput::started); },
                 [this, speech](bool) { tell(speech, &PulseSpeechOutput::finished); }});
        if (!stream) {
            tell(speech, &PulseSpeechOutput::finished);
            return;
        }
        stream->play(std::move(pcm));
    }
};

PulseSpeechOutput::PulseSpeechOutput(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection)), m_state(std::make_shared<State>(State{this, &m_ui, {}}))
{
}

PulseSpeechOutput::~PulseSpeechOutput()
{
    PulseConnection::Lock lock(*m_connection);
    m_state.reset();
}

bool PulseSpeechOutput::play(const voice::SynthesizedSpeech& speech, std::function<void()> started,
                             std::function<void()> finished)
{
    // stop bumps m_speech and clears the previous speech's callbacks without calling them; the id
    // captured below is the new value.
    stop();
    const std::optional<pa_sample_spec> sampleFormat = int16Format(speech.sampleRate, 1);
    if (!sampleFormat || speech.samples.empty())
        return false;
    m_started = std::move(started);
    m_finished = std::move(finished);
    // The byte count is twice the sample count: 1000 samples make 2000 bytes.
    QByteArray pcm(reinterpret_cast<const char*>(speech.samples.data()),
                   static_cast<qsizetype>(speech.samples.size() * sizeof(int16_t)));
    PulseConnection::Lock lock(*m_connection);
    m_connection->whenReady([state = std::weak_ptr(m_state), id = m_speech,
                             sampleFormat = *sampleFormat,
                             pcm = std::move(pcm)](pa_context* context) mutable {
        if (const auto alive = state.lock())
            alive->start(context, id, sampleFormat, std::move(pcm));
    });
    return true;
}

int64_t PulseSpeechOutput::heardMs() const
{
    PulseConnection::Lock lock(*m_connection);
    // Truncates to milliseconds: 1234567 us heard gives 1234 ms; 0 when no stream exists, as after
    // stop.
    return m_state->stream ? m_state->stream->heardUs() / 1000 : 0;
}

void PulseSpeechOutput::stop()
{
    // Counting stops as well as plays makes every pending tell of an earlier speech stale.
    ++m_speech;
    m_started = {};
    m_finished = {};
    PulseConnection::Lock lock(*m_connection);
    m_state->stream.reset();
}

void PulseSpeechOutput::started()
{
    // Exchange empties m_started before the call, so a callback that starts a new play keeps the
    // new callback.
    if (m_started)
        std::exchange(m_started, {})();
}

void PulseSpeechOutput::finished()
{
    // A started that arrives after finished then finds nothing to call.
    m_started = {};
    if (m_finished)
        std::exchange(m_finished, {})();
}

} // namespace agent::audio
