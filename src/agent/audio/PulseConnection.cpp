/*
 * Owns the threaded main loop and, once first asked, one context on it. Callers ask for the
 * context through whenReady with the lock held, and their callbacks wait in m_waiting until the
 * context reaches ready, failed or terminated. On the loop's thread, stateChanged hands that
 * outcome to every waiter at once through answerWaiting. A dead or missing context is replaced by
 * a new one on the next ask. The destructor drops the context and the waiters, without calling
 * them, under the lock before it stops the loop.
 */
#include "agent/audio/PulseConnection.h"

#include <utility>

namespace agent::audio {

// A loop that fails to start is freed and left null; every later whenReady then answers null at
// once, and Lock takes no lock.
PulseConnection::PulseConnection() : m_loop(pa_threaded_mainloop_new())
{
    if (m_loop && pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

PulseConnection::~PulseConnection()
{
    if (!m_loop)
        return;
    {
        Lock lock(*this);
        dropContext();
        m_waiting.clear();
    }
    // The lock was released above: the loop is stopped outside it.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

PulseConnection::Lock::Lock(PulseConnection& connection) : m_loop(connection.m_loop)
{
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    if (m_loop)
        pa_threaded_mainloop_unlock(m_loop);
}

void PulseConnection::dropContext()
{
    if (!m_context)
        return;
    // Clearing the callback first keeps the disconnect from reaching stateChanged, which would
    // answer null to waiters already queued for the new context.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void PulseConnection::whenReady(std::function<void(pa_context*)> then)
{
    if (!m_loop) {
        then(nullptr);
        return;
    }
    // No context counts as terminated, so the first ask takes the connect path below.
    const pa_context_state_t state =
        m_context ? pa_context_get_state(m_context) : PA_CONTEXT_TERMINATED;
    if (state == PA_CONTEXT_READY) {
        then(m_context);
        return;
    }
    m_waiting.push_back(std::move(then));
    if (PA_CONTEXT_IS_GOOD(state))
        return; // connecting: the state callback answers
    // Never connected, or the server went away since: try it now, once for all who wait.
    dropContext();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Velmora");
    if (!m_context) {
        answerWaiting(nullptr);
        return;
    }
    pa_context_set_state_callback(m_context, &PulseConnection::stateChanged, this);
    // No spawning of a server: a desktop without one stays silent.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        answerWaiting(nullptr);
}

void PulseConnection::stateChanged(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    // Only the end states answer; intermediate states such as connecting leave the waiters queued.
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        connection->answerWaiting(context);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        connection->answerWaiting(nullptr);
        break;
    default:
        break;
    }
}

void PulseConnection::answerWaiting(pa_context* context)
{
    // A callback may ask again (and wait again): answer only those waiting now.
    std::vector<std::function<void(pa_context*)>> waiting = std::exchange(m_waiting, {});
    for (auto& then : waiting)
        then(context);
}

} // namespace agent::audio
