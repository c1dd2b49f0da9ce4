#pragma once
// The requests of one character: those waiting, the one running and its statuses, Stop, how
// the animation of the running one should leave, and when the owner takes its next turn.
// Knows nothing of windows.

#include "agent/AnimationPlayer.h"
#include "agent/Requests.h"
#include "core/Clock.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace agent {

// What a request asks beyond its kind and argument.
struct RequestOptions
{
    bool fast = false;   // Show or Hide without the SHOWING / HIDING animation
    bool byUser = false; // a Hide the user chose in the menu (reported with the User cause)
};

// The request that runs now.
struct Run
{
    enum class Kind
    {
        Request, // asked for by the program
        Idle,    // an idle animation the character plays by itself
    };
    RequestPtr request;
    RequestOptions options;
    Kind kind = Kind::Request;
    bool stopping = false; // Stop was called: leave now, status Interrupted
    bool ending = false;   // the work is done: leave now, status stays
};

class RequestQueue
{
public:
    // `turn` is where the owner starts the next request (or idles when none waits).
    RequestQueue(core::Clock& clock, std::function<void()> turn);

    // Calls `turn` on the clock's next round, never inside the caller: whoever handles the
    // owner's events may call back into it or run a nested event loop. One turn waits at most.
    void scheduleTurn();

    void push(RequestPtr request, RequestOptions options = {});
    bool empty() const { return m_waiting.empty(); }
    size_t size() const { return m_waiting.size(); }
    // The request that waits first, or nullptr.
    const Request* next() const;

    // Takes the first waiting request as the run (InProgress). The queue must not be empty.
    const Run& startNext();
    // An idle animation runs (it has no request of the program's).
    const Run& startIdle(RequestPtr request);
    const std::optional<Run>& run() const { return m_run; }
    bool running() const { return m_run.has_value(); }
    bool idling() const { return m_run && m_run->kind == Run::Kind::Idle; }

    enum class Stopped
    {
        Nothing, // unknown, finished, or stopped already
        Waiting, // taken out of the queue as Interrupted
        Running, // the run leaves now and ends as Interrupted
    };
    Stopped stop(const RequestPtr& request);
    // The run leaves now (its work is done, or something else comes first).
    void stopRun();
    void endRun();
    // Every waiting request becomes Interrupted; returns them.
    std::vector<RequestPtr> interruptWaiting();
    // For good: no turn comes, every waiting request and the run end as Interrupted.
    void close();

    // Ends the run with `status` (Done becomes Interrupted after a Stop) and returns it.
    std::optional<Run> finish(RequestStatus status);

    // How the running animation leaves: now when stopped or done; at its next loop when
    // something waits (at once for an idle animation).
    Leave leaveMode() const;

private:
    struct Waiting
    {
        RequestPtr request;
        RequestOptions options;
    };
    core::Clock& m_clock;
    std::function<void()> m_turn;
    core::ScheduledCall m_nextTurn;
    std::deque<Waiting> m_waiting;
    std::optional<Run> m_run;
};

} // namespace agent
