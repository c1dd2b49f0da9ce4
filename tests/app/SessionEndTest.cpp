// The session's end by a signal: each of SIGTERM, SIGINT and SIGHUP, raised in this process,
// reaches the UI thread as one `ending` and leaves the process running; once the watcher is
// gone the signal has its default action again.

#include "app/SessionEnd.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

class SessionEndTest : public QObject
{
    Q_OBJECT
private slots:
    void aSignalEndsTheSession_data();
    void aSignalEndsTheSession();
};

namespace {

// The action the process takes on `sig` now.
void (*actionOf(int sig))(int)
{
    struct sigaction action = {};
    sigaction(sig, nullptr, &action);
    return action.sa_handler;
}

} // namespace

void SessionEndTest::aSignalEndsTheSession_data()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void SessionEndTest::aSignalEndsTheSession()
{
    QFETCH(int, sig);
    {
        app::SessionEnd sessionEnd;
        QSignalSpy ending(&sessionEnd, &app::SessionEnd::ending);
        QVERIFY(actionOf(sig) != SIG_DFL);
        QCOMPARE(std::raise(sig), 0);
        // The handler only writes to a socket; the UI thread hears of it on its next turn.
        QVERIFY(ending.isEmpty());
        QVERIFY(ending.wait());
        // Each signal is one ending: a second one, as a session manager that insists sends.
        QCOMPARE(std::raise(sig), 0);
        QTRY_COMPARE(ending.size(), 2);
    }
    QVERIFY(actionOf(sig) == SIG_DFL);
}

QTEST_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
