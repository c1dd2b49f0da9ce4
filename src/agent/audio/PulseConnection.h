#pragma once
// The module's one connection to the desktop's sound server (PulseAudio, or PipeWire through
// its PulseAudio service): a context on a threaded main loop. It connects when first asked and
// again when asked after the server went away, so nothing runs while the program is silent.

#include <functional>
#include <pulse/context.h>
#include <pulse/thread-mainloop.h>
#include <vector>

namespace agent::audio {

class PulseConnection
{
public:
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Holds the main loop's lock, which every call into the server's library needs outside the
    // loop's own thread. Never taken on that thread: its callbacks run with the lock held.
    class Lock
    {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    // With the lock held: runs `then` with the context once it is ready (inside this call when
    // it is), with null when the server cannot be reached. `then` always runs with the lock
    // held, on the loop's thread or inside this call.
    void whenReady(std::function<void(pa_context*)> then);

private:
    static void stateChanged(pa_context* context, void* self);
    void answerWaiting(pa_context* context);
    void dropContext();

    pa_threaded_mainloop* m_loop = nullptr; // null when the loop could not start
    pa_context* m_context = nullptr;
    std::vector<std::function<void(pa_context*)>> m_waiting;
};

} // namespace agent::audio
