/*
 * Keeps one character's waiting requests in a deque and its running one in an optional Run. The
 * owner pushes requests and schedules a turn, and in that turn calls startNext or startIdle. stop,
 * stopRun and endRun only flag the run; leaveMode reads those flags, and finish clears the run and
 * writes the request's final status.
 */
#include "agent/RequestQueue.h"

#include <algorithm>

namespace agent {

RequestQueue::RequestQueue(core::Clock& clock, std::function<void()> turn)
    : m_clock(clock), m_turn(std::move(turn))
{
}

void RequestQueue::scheduleTurn()
{
    // Keeping the scheduled call in m_nextTurn is what lets close() cancel it.
    m_nextTurn = m_clock.schedule(0, m_turn);
}

void RequestQueue::push(RequestPtr request, RequestOptions options)
{
    m_waiting.push_back({std::move(request), options});
}

const Request* RequestQueue::next() const
{
    return m_waiting.empty() ? nullptr : m_waiting.front().request.get();
}

const Run& RequestQueue::startNext()
{
    Waiting next = std::move(m_waiting.front());
    m_waiting.pop_front();
    next.request->setStatus(RequestStatus::InProgress);
    // A run still held in m_run is replaced without finish(), so its request keeps whatever status
    // it had.
    m_run = Run{std::move(next.request), next.options, Run::Kind::Request};
    return *m_run;
}

const Run& RequestQueue::startIdle(RequestPtr request)
{
    m_run = Run{std::move(request), {}, Run::Kind::Idle};
    return *m_run;
}

RequestQueue::Stopped RequestQueue::stop(const RequestPtr& request)
{
    if (!request || request->finished())
        return Stopped::Nothing;
    // Requests are matched by pointer identity, so only the very object that was pushed is found.
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [&](const Waiting& w) { return w.request == request; });
    if (it != m_waiting.end()) {
        m_waiting.erase(it);
        request->setStatus(RequestStatus::Interrupted);
        return Stopped::Waiting;
    }
    // A second Stop on the same run returns Nothing. The run's status is written only later, by
    // finish().
    if (m_run && m_run->request == request && !m_run->stopping) {
        m_run->stopping = true;
        return Stopped::Running;
    }
    return Stopped::Nothing;
}

void RequestQueue::stopRun()
{
    // Unlike endRun's ending flag, stopping turns a later finish(Done) into Interrupted.
    if (m_run)
        m_run->stopping = true;
}

void RequestQueue::endRun()
{
    if (m_run)
        m_run->ending = true;
}

std::vector<RequestPtr> RequestQueue::interruptWaiting()
{
    std::vector<RequestPtr> interrupted;
    interrupted.reserve(m_waiting.size());
    for (Waiting& w : m_waiting) {
        w.request->setStatus(RequestStatus::Interrupted);
        interrupted.push_back(std::move(w.request));
    }
    m_waiting.clear();
    return interrupted;
}

void RequestQueue::close()
{
    m_nextTurn.cancel();
    interruptWaiting();
    finish(RequestStatus::Interrupted);
}

std::optional<Run> RequestQueue::finish(RequestStatus status)
{
    // exchange empties m_run before any status is written, so running() is false from here on.
    std::optional<Run> run = std::exchange(m_run, std::nullopt);
    if (!run)
        return run;
    // Example: Stop during a Play sets stopping, and the owner's later finish(Done) records
    // Interrupted. Failed passes through unchanged.
    if (status == RequestStatus::Done && run->stopping)
        status = RequestStatus::Interrupted;
    if (run->request)
        run->request->setStatus(status);
    return run;
}

Leave RequestQueue::leaveMode() const
{
    if (!m_run)
        return Leave::No;
    if (m_run->stopping || m_run->ending)
        return Leave::Now;
    // Example: an idle animation with a Play waiting leaves Now, but a program's Play with a Speak
    // waiting leaves AtLoop.
    if (!m_waiting.empty())
        return m_run->kind == Run::Kind::Idle ? Leave::Now : Leave::AtLoop;
    return Leave::No;
}

} // namespace agent
