/*
 * Offers two ways to wait for a condition with a limit: a nested event loop polled every 20 ms,
 * and, for tests, stepping a manual clock.
 */
#include "behaviour/Waiter.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace behaviour {

bool EventLoopWaiter::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QDeadlineTimer deadline(timeoutMs);
    QTimer check; // runs only during this wait
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start();
    loop.exec();
    // Checked again after the loop, so a condition met right at the deadline still counts as
    // success.
    return done();
}

bool ManualClockWaiter::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    constexpr int Step = 10;
    // With timeoutMs 25 the clock moves to 10, 20 and 30 ms before false is returned.
    for (int waited = 0; !done(); waited += Step) {
        if (waited >= timeoutMs)
            return false;
        m_clock.advance(Step);
    }
    return true;
}

} // namespace behaviour
