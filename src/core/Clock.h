#pragma once
// Time for everything that happens later: frames, balloon pacing, idling, script waits.
// The program uses SystemClock (QTimer underneath, so nothing runs while nothing is
// scheduled); tests use ManualClock and move time forward themselves.

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace core {

// A scheduled call. Destroying or cancelling it before it fires means it never fires.
class ScheduledCall
{
public:
    ScheduledCall() = default;
    // `fired` (optional) turns true when the call has run, so pending() stops reporting it.
    explicit ScheduledCall(std::function<void()> cancel, std::shared_ptr<const bool> fired = {})
        : m_cancel(std::move(cancel)), m_fired(std::move(fired))
    {
    }
    ScheduledCall(ScheduledCall&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {})), m_fired(std::exchange(other.m_fired, {}))
    {
    }
    ScheduledCall& operator=(ScheduledCall&& other) noexcept;
    ScheduledCall(const ScheduledCall&) = delete;
    ScheduledCall& operator=(const ScheduledCall&) = delete;
    ~ScheduledCall() { cancel(); }

    void cancel();
    // Scheduled, not cancelled and not run yet.
    bool pending() const { return m_cancel && !(m_fired && *m_fired); }

private:
    std::function<void()> m_cancel;
    std::shared_ptr<const bool> m_fired;
};

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale.
    virtual int64_t now() const = 0;
    // Calls `callback` once, `delayMs` from now (0: on the next turn of the event loop).
    virtual ScheduledCall schedule(int64_t delayMs, std::function<void()> callback) = 0;
};

// The real clock: a monotonic timer and single-shot QTimers.
class SystemClock : public Clock
{
public:
    SystemClock();
    int64_t now() const override;
    ScheduledCall schedule(int64_t delayMs, std::function<void()> callback) override;

private:
    int64_t m_start;
    QObject m_timers; // parent of the pending single-shot timers
};

// A clock for tests: time moves only when advance() is called, and the calls that fall due
// run in time order (equal times in the order they were scheduled).
class ManualClock : public Clock
{
public:
    int64_t now() const override { return m_now; }
    ScheduledCall schedule(int64_t delayMs, std::function<void()> callback) override;

    // Moves time forward by `ms`, running every call that falls due on the way.
    void advance(int64_t ms);
    // Runs calls due now (scheduled with delay 0) without moving time.
    void runDue() { advance(0); }
    size_t pendingCount() const { return m_calls->size(); }

private:
    struct Key
    {
        int64_t at;
        uint64_t sequence;
        bool operator<(const Key& o) const
        {
            return at != o.at ? at < o.at : sequence < o.sequence;
        }
    };
    int64_t m_now = 0;
    uint64_t m_sequence = 0;
    using Calls = std::map<Key, std::function<void()>>;
    // Shared with the cancel functions, which may outlive the clock.
    std::shared_ptr<Calls> m_calls = std::make_shared<Calls>();
};

} // namespace core
