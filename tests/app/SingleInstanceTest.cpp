// The single-instance lock: where it lives, that a second holder is refused, and that a
// second start reaches the running one.
#include "app/SingleInstance.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Sets an environment variable for the life of the object (empty value: unset).
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name))
    {
        m_had = qEnvironmentVariableIsSet(name);
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT
private slots:
    void lockFolder_data()
    {
        QTest::addColumn<bool>("withRuntime");
        QTest::addColumn<QString>("cacheHome"); // "" unset, "relative" a relative path
        QTest::addColumn<QString>("expected");  // below the temporary home
        QTest::newRow("runtime folder") << true << QString() << QStringLiteral("run");
        QTest::newRow("no runtime: cache home")
            << false << QStringLiteral("cache") << QStringLiteral("cache/velmora");
        QTest::newRow("no runtime, no cache home")
            << false << QString() << QStringLiteral(".cache/velmora");
        QTest::newRow("relative cache home ignored")
            << false << QStringLiteral("relative") << QStringLiteral(".cache/velmora");
    }
    void lockFolder()
    {
        QFETCH(bool, withRuntime);
        QFETCH(QString, cacheHome);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("run")));
        const QByteArray cache = cacheHome.isEmpty() ? QByteArray()
                                 : cacheHome == u"relative"
                                     ? QByteArray("relative/cache")
                                     : (home.path() + u'/' + cacheHome).toUtf8();
        ScopedVariable homeVariable("HOME", home.path().toUtf8());
        ScopedVariable runtime("XDG_RUNTIME_DIR",
                               withRuntime ? (home.path() + QStringLiteral("/run")).toUtf8()
                                           : QByteArray());
        ScopedVariable cacheVariable("XDG_CACHE_HOME", cache);

        const QString folder = app::SingleInstance::lockFolder();
        QCOMPARE(folder, home.path() + u'/' + expected);
        if (!withRuntime) {
            // Private to the user: nobody else can create the lock first.
            const QFileInfo info(folder);
            QVERIFY(info.isDir());
            QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                     QFile::Permissions());
        }
        app::SingleInstance first(QStringLiteral("Tavrix"));
        app::SingleInstance second(QStringLiteral("Tavrix"));
        QVERIFY(first.acquire());
        QVERIFY(!second.acquire());
    }

    void secondStartAsksTheRunningOne_data()
    {
        QTest::addColumn<bool>("running"); // whether the first instance still runs
        QTest::newRow("the first runs") << true;
        QTest::newRow("the first has ended") << false;
    }
    void secondStartAsksTheRunningOne()
    {
        QFETCH(bool, running);
        QTemporaryDir runtimeFolder;
        ScopedVariable runtime("XDG_RUNTIME_DIR", runtimeFolder.path().toUtf8());
        auto first = std::make_unique<app::SingleInstance>(QStringLiteral("Tavrix"));
        QSignalSpy asked(first.get(), &app::SingleInstance::showRequested);
        QVERIFY(first->acquire());
        if (!running)
            first.reset(); // its socket goes with it

        app::SingleInstance second(QStringLiteral("Tavrix"));
        QCOMPARE(second.acquire(), !running);
        if (running) {
            QVERIFY(second.askToShow());
            QTRY_COMPARE(asked.size(), 1);
        } else {
            // The new holder listens in its place.
            app::SingleInstance third(QStringLiteral("Tavrix"));
            QSignalSpy thirdAsked(&second, &app::SingleInstance::showRequested);
            QVERIFY(third.askToShow());
            QTRY_COMPARE(thirdAsked.size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
