#include "agent/audio/PulseStream.h"

#include <algorithm>
#include <utility>

namespace agent::audio {
namespace {

// What the server keeps ahead of what is heard once the first part is spent: enough to ride
// out a busy machine that is late to hand over more. A stop or a new sound cuts at once all
// the same (flush, disconnect).
constexpr pa_usec_t TargetLatencyUs = 500'000;
// Handed over at once, whatever the server asks for: a frame sound or a sentence whole, so
// that nothing it plays waits on this process; longer speech goes on as the server asks. Well
// under the server's own limit of what a stream may hold (4 MiB).
constexpr size_t FirstPartBytes = size_t(2) << 20;

} // namespace

std::unique_ptr<PulseStream> PulseStream::open(pa_context* context,
                                               const pa_sample_spec& sampleFormat, const char* name,
                                               Callbacks callbacks)
{
    if (!pa_sample_spec_valid(&sampleFormat))
        return nullptr;
    pa_stream* stream = pa_stream_new(context, name, &sampleFormat, nullptr);
    if (!stream)
        return nullptr;
    std::unique_ptr<PulseStream> made(new PulseStream(stream, sampleFormat, std::move(callbacks)));
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(TargetLatencyUs, &sampleFormat));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        return nullptr;
    return made;
}

PulseStream::PulseStream(pa_stream* stream, const pa_sample_spec& sampleFormat, Callbacks callbacks)
    : m_stream(stream), m_sampleFormat(sampleFormat), m_callbacks(std::move(callbacks))
{
    pa_stream_set_state_callback(m_stream, &PulseStream::stateChanged, this);
    pa_stream_set_write_callback(m_stream, &PulseStream::writable, this);
    pa_stream_set_started_callback(m_stream, &PulseStream::startedPlaying, this);
}

PulseStream::~PulseStream()
{
    cancelDrain();
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_started_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
}

bool PulseStream::usable() const
{
    return PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream));
}

void PulseStream::play(QByteArray pcm)
{
    cancelDrain();
    const bool ready = pa_stream_get_state(m_stream) == PA_STREAM_READY;
    if (ready && m_written > 0) {
        // What the previous play left in the server's buffer is dropped.
        if (pa_operation* flush = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(flush);
    }
    m_pcm = std::move(pcm);
    m_written = 0;
    m_playing = true;
    if (ready)
        feed(pa_stream_writable_size(m_stream));
}

int64_t PulseStream::heardUs() const
{
    pa_usec_t heard = 0;
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY ||
        pa_stream_get_time(m_stream, &heard) < 0)
        return 0;
    return static_cast<int64_t>(heard);
}

void PulseStream::stateChanged(pa_stream* stream, void* self)
{
    auto* me = static_cast<PulseStream*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        if (me->m_playing)
            me->feed(pa_stream_writable_size(stream));
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        me->cancelDrain();
        me->end(false);
        break;
    default:
        break;
    }
}

void PulseStream::writable(pa_stream*, size_t bytes, void* self)
{
    static_cast<PulseStream*>(self)->feed(bytes);
}

void PulseStream::startedPlaying(pa_stream*, void* self)
{
    auto* me = static_cast<PulseStream*>(self);
    if (me->m_playing && me->m_callbacks.started)
        me->m_callbacks.started();
}

void PulseStream::drained(pa_stream*, int success, void* self)
{
    auto* me = static_cast<PulseStream*>(self);
    pa_operation_unref(std::exchange(me->m_drain, nullptr));
    me->end(success != 0);
}

void PulseStream::feed(size_t bytes)
{
    if (!m_playing || m_drain || bytes == static_cast<size_t>(-1))
        return;
    const qsizetype left = m_pcm.size() - m_written;
    const size_t asked = m_written == 0 ? std::max(bytes, FirstPartBytes) : bytes;
    const auto chunk = static_cast<qsizetype>(std::min<size_t>(asked, static_cast<size_t>(left)));
    if (chunk > 0) {
        if (pa_stream_write(m_stream, m_pcm.constData() + m_written, static_cast<size_t>(chunk),
                            nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            end(false);
            return;
        }
        m_written += chunk;
    }
    if (m_written == m_pcm.size()) {
        // All is with the server: the drain answers once the last sample has been played.
        m_drain = pa_stream_drain(m_stream, &PulseStream::drained, this);
        if (!m_drain)
            end(false);
    }
}

void PulseStream::cancelDrain()
{
    if (m_drain) {
        pa_operation_cancel(m_drain);
        pa_operation_unref(std::exchange(m_drain, nullptr));
    }
}

void PulseStream::end(bool heard)
{
    if (!m_playing)
        return;
    m_playing = false;
    m_pcm.clear();
    if (m_callbacks.ended)
        m_callbacks.ended(heard);
}

} // namespace agent::audio
