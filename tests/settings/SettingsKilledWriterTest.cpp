// The settings file under a writer killed with SIGKILL: whatever the moment, the file holds a
// whole document, the one before the write under way or the one it writes.
#include "settings/SettingsStore.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using settings::SettingsStore;

namespace {

const QString Program = QStringLiteral("Software\\Velmora v2");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value a writer stores in its nth write: large, so that a write takes a while, and whole
// only when both ends carry the number.
QString stamp(int n)
{
    const QString number = QString::number(n);
    return number + QString(300'000, QChar(u'А' + n % 32)) + number;
}

// What a writer child tells its parent through a pipe: each write it begins and each it ends.
struct WriteReport
{
    int number;
    bool done;
};

// Kills and reaps a child still running when a check fails, so that no writer outlives the test.
struct ChildGuard
{
    pid_t pid = 0;
    ~ChildGuard()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

class SettingsKilledWriterTest : public QObject
{
    Q_OBJECT

private slots:
    // A writer killed with SIGKILL at random moments, again and again while it writes, never
    // leaves a cut file: the file always holds the last whole write or the one under way, and
    // the value written before them all. Each writer is a child process of its own, as a
    // killed program is.
    void killedWriterLeavesAWholeFile()
    {
        testsupport::IsolatedEnvironment env;
        const QString path = env.configHome() + QStringLiteral("/velmora/settings.reg");
        const QString kept = QStringLiteral("Текущий-персонаж");
        const QString stamped = QStringLiteral("Текст-приветствия");
        SettingsStore store(path);
        store.writeString(Program, kept, QStringLiteral("Сова"));
        QElapsedTimer timer;
        timer.start();
        store.writeString(Program, stamped, stamp(0));
        const qint64 writeMicros = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);

        // A whole document for each number the file may hold, written by a store that is never
        // interrupted.
        const QString wholePath = env.configHome() + QStringLiteral("/whole/settings.reg");
        const auto whole = [&](int n) {
            QFile::remove(wholePath);
            SettingsStore reference(wholePath);
            reference.writeString(Program, kept, QStringLiteral("Сова"));
            reference.writeString(Program, stamped, stamp(n));
            return fileBytes(wholePath);
        };

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("random seed %u, one write takes %lld us", seed, writeMicros);
        int last = 0; // the number the file holds
        int killedWhileWriting = 0;
        int newContentKept = 0; // of those, the file holding the write under way
        for (int round = 0; round < 30; ++round) {
            int reports[2];
            QVERIFY(::pipe2(reports, O_CLOEXEC) == 0);
            const pid_t child = fork();
            QVERIFY(child >= 0);
            ChildGuard guard{child};
            if (child == 0) {
                ::close(reports[0]);
                try {
                    for (int n = last + 1;; ++n) {
                        const WriteReport begun{n, false};
                        if (::write(reports[1], &begun, sizeof begun) != sizeof begun)
                            _exit(2);
                        store.writeString(Program, stamped, stamp(n));
                        const WriteReport ended{n, true};
                        if (::write(reports[1], &ended, sizeof ended) != sizeof ended)
                            _exit(2);
                    }
                } catch (...) {
                    _exit(1);
                }
            }
            ::close(reports[1]);
            // Once the first write has begun, a moment within the next two writes.
            WriteReport report{};
            QCOMPARE(::read(reports[0], &report, sizeof report), qint64(sizeof report));
            ::usleep(static_cast<useconds_t>(random.bounded(2 * writeMicros)));
            QCOMPARE(::kill(child, SIGKILL), 0);
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            guard.pid = 0;
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                     "the writer ended before it was killed");
            while (::read(reports[0], &report, sizeof report) == sizeof report) {
            }
            ::close(reports[0]);

            // The last report tells where the writer was: after a whole write the file holds
            // it; during one, that write or the one before it.
            const int newest = report.number;
            const int oldest = report.done ? report.number : report.number - 1;
            if (!report.done)
                ++killedWhileWriting;
            const QByteArray bytes = fileBytes(path);
            const std::optional<QString> held = store.readString(Program, stamped);
            QVERIFY2(held,
                     qPrintable(QStringLiteral("round %1: the file does not parse").arg(round)));
            QCOMPARE(store.readString(Program, kept),
                     std::optional<QString>(QStringLiteral("Сова")));
            if (*held == stamp(newest)) {
                last = newest;
                newContentKept += report.done ? 0 : 1;
            } else if (*held == stamp(oldest))
                last = oldest;
            else
                QFAIL(qPrintable(QStringLiteral("round %1: the file holds neither write %2 nor %3")
                                     .arg(round)
                                     .arg(oldest)
                                     .arg(newest)));
            QCOMPARE(bytes, whole(last));
        }
        qInfo("%d of 30 kills came during a write; the file held that write after %d of them",
              killedWhileWriting, newContentKept);
        // The kills hit writes under way, not only the moments between them.
        QVERIFY2(killedWhileWriting > 0, "no kill came during a write");
    }
};

QTEST_GUILESS_MAIN(SettingsKilledWriterTest)
#include "SettingsKilledWriterTest.moc"
