#pragma once
// The requests of one character: those waiting, the one running and its statuses, Stop, and
// how the animation of the running one should leave. Knows nothing of windows or time.

#include "agent/Agent.h"
#include "agent/AnimationPlayer.h"

#include <deque>
#include <optional>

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
    // Every waiting request becomes Interrupted.
    void interruptWaiting();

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
    std::deque<Waiting> m_waiting;
    std::optional<Run> m_run;
};

} // namespace agent
