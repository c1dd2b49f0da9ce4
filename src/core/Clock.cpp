/*
 * Two clocks share one handle type. SystemClock backs each call with its own single-shot QTimer,
 * and ManualClock keeps calls in a map ordered by due time that advance() drains. Each schedule()
 * returns a ScheduledCall holding a cancel function and a flag shared with the callback, so
 * pending() turns false once the callback has run.
 */
#include "core/Clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace core {

ScheduledCall& ScheduledCall::operator=(ScheduledCall&& other) noexcept
{
    if (this != &other) {
        // The old call is cancelled first, so assigning over a pending call drops it instead of
        // leaving it to fire.
        cancel();
        m_cancel = std::exchange(other.m_cancel, {});
        m_fired = std::exchange(other.m_fired, {});
    }
    return *this;
}

void ScheduledCall::cancel()
{
    m_fired.reset();
    if (auto cancel = std::exchange(m_cancel, {}))
        cancel();
}

namespace {
int64_t monotonicMs()
{
    // One process-wide timer is started on first use, and each SystemClock measures from the
    // moment it was built.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
} // namespace

SystemClock::SystemClock() : m_start(monotonicMs()) {}

int64_t SystemClock::now() const
{
    return monotonicMs() - m_start;
}

ScheduledCall SystemClock::schedule(int64_t delayMs, std::function<void()> callback)
{
    // The timer belongs to the clock and deletes itself when it fires or is cancelled.
    QPointer<QTimer> timer = new QTimer(&m_timers);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    auto fired = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [t = timer.data(), fired, cb = std::move(callback)] {
                         t->deleteLater();
                         *fired = true;
                         cb();
                     });
    // Negative delays become 0 and delays above INT32_MAX ms are cut to it, since QTimer takes an
    // int.
    timer->start(static_cast<int>(std::clamp<int64_t>(delayMs, 0, INT32_MAX)));
    return ScheduledCall(
        [timer] {
            // The QPointer is null once the timer is deleted, so cancelling after it fired does
            // nothing.
            if (timer) {
                timer->stop();
                timer->deleteLater();
            }
        },
        fired);
}

ScheduledCall ManualClock::schedule(int64_t delayMs, std::function<void()> callback)
{
    // The sequence number breaks ties, so two calls due at the same millisecond run in the order
    // they were scheduled.
    const Key key{m_now + std::max<int64_t>(delayMs, 0), m_sequence++};
    auto fired = std::make_shared<bool>(false);
    m_calls->emplace(key, [fired, cb = std::move(callback)] {
        *fired = true;
        cb();
    });
    // Held weakly: a handle that outlives the clock finds the map gone and does nothing.
    std::weak_ptr<Calls> calls = m_calls;
    return ScheduledCall(
        [calls, key] {
            if (auto c = calls.lock())
                c->erase(key);
        },
        fired);
}

void ManualClock::advance(int64_t ms)
{
    const int64_t target = m_now + std::max<int64_t>(ms, 0);
    while (!m_calls->empty() && m_calls->begin()->first.at <= target) {
        // Each call is taken out before it runs, and m_now is set to its due time. A callback may
        // therefore schedule or cancel calls, and any new call due by target runs in this same
        // advance.
        auto node = m_calls->extract(m_calls->begin());
        m_now = node.key().at;
        node.mapped()();
    }
    m_now = target;
}

} // namespace core
