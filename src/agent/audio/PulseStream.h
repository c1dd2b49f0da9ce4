#pragma once
// One playback stream to the sound server, fed from memory as the server asks for data and
// drained after its last byte, so that its end is reported when it has been heard. Every call
// is made with the connection's lock held; its callbacks run on the loop's thread.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <pulse/stream.h>

namespace agent::audio {

class PulseStream
{
public:
    struct Callbacks
    {
        std::function<void()> started;         // the server began to play it
        std::function<void(bool heard)> ended; // heard to the end, or false: the stream failed
    };

    // Nothing when the server refuses to make it.
    static std::unique_ptr<PulseStream> open(pa_context* context,
                                             const pa_sample_spec& sampleFormat, const char* name,
                                             Callbacks callbacks);
    ~PulseStream(); // disconnects at once, without callbacks
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    const pa_sample_spec& sampleFormat() const { return m_sampleFormat; }
    // False once the stream failed (the server went away or refused it).
    bool usable() const;
    // Cuts what it plays now and plays `pcm` (samples in its format) to the end.
    void play(QByteArray pcm);
    // The time heard since the stream was made, from the server's timing and its latency;
    // 0 before anything is heard.
    int64_t heardUs() const;

private:
    PulseStream(pa_stream* stream, const pa_sample_spec& sampleFormat, Callbacks callbacks);
    static void stateChanged(pa_stream* stream, void* self);
    static void writable(pa_stream* stream, size_t bytes, void* self);
    static void startedPlaying(pa_stream* stream, void* self);
    static void drained(pa_stream* stream, int success, void* self);
    void feed(size_t bytes);
    void cancelDrain();
    void end(bool heard);

    pa_stream* m_stream;
    pa_sample_spec m_sampleFormat;
    Callbacks m_callbacks;
    QByteArray m_pcm;
    qsizetype m_written = 0;
    bool m_playing = false; // a play not yet heard to its end
    pa_operation* m_drain = nullptr;
};

} // namespace agent::audio
