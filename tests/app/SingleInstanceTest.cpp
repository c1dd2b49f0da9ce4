// The single-instance lock: where it lives (never in a folder other users can write), that a
// second holder is refused, that a file left behind does not keep the program from starting,
// that a lock that cannot be had is said, with where and why, and that a second start reaches
// the running one.
#include "app/SingleInstance.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        QTest::addColumn<int>("runtimeMode");
        QTest::addColumn<QString>("cacheHome"); // "" unset, "relative" a relative path
        QTest::addColumn<QString>("expected");  // below the temporary home
        QTest::newRow("runtime folder") << true << 0700 << QString() << QStringLiteral("run");
        QTest::newRow("runtime folder others can read")
            << true << 0755 << QString() << QStringLiteral("run");
        QTest::newRow("no runtime: cache home")
            << false << 0700 << QStringLiteral("cache") << QStringLiteral("cache/velmora");
        QTest::newRow("no runtime, no cache home")
            << false << 0700 << QString() << QStringLiteral(".cache/velmora");
        QTest::newRow("relative cache home ignored")
            << false << 0700 << QStringLiteral("relative") << QStringLiteral(".cache/velmora");
        // Another user could hold the lock there first.
        QTest::newRow("runtime folder shared by all")
            << true << 01777 << QString() << QStringLiteral(".cache/velmora");
        QTest::newRow("runtime folder the group can write")
            << true << 0770 << QString() << QStringLiteral(".cache/velmora");
    }
    void lockFolder()
    {
        QFETCH(bool, withRuntime);
        QFETCH(int, runtimeMode);
        QFETCH(QString, cacheHome);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("run")));
        QVERIFY(::chmod(QFile::encodeName(home.path() + QStringLiteral("/run")).constData(),
                        static_cast<mode_t>(runtimeMode)) == 0);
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

    // No private folder for the lock: the program says where and why instead of ending
    // silently, and takes no lock in a folder it does not own.
    void lockCannotBeHad_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands at cache/velmora
        QTest::addColumn<QString>("message"); // %1 the folder
        QTest::newRow("a file") << "file"
                                << "Программа не запущена: не удалось создать папку «%1» для "
                                   "файла блокировки (такой файл уже есть).";
        QTest::newRow("a link to another folder")
            << "link"
            << "Программа не запущена: папка «%1» для файла блокировки принадлежит другому "
               "пользователю или не является папкой.";
        QTest::newRow("another user's folder")
            << "foreign"
            << "Программа не запущена: папка «%1» для файла блокировки принадлежит другому "
               "пользователю или не является папкой.";
    }

    void lockCannotBeHad()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        QTemporaryDir home;
        const QString folder = home.path() + QStringLiteral("/cache/velmora");
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("cache")));
        if (blocker == u"file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (blocker == u"link") {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("elsewhere")));
            QVERIFY(QFile::link(home.path() + QStringLiteral("/elsewhere"), folder));
        } else {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }
        ScopedVariable homeVariable("HOME", home.path().toUtf8());
        ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
        ScopedVariable cacheVariable("XDG_CACHE_HOME",
                                     (home.path() + QStringLiteral("/cache")).toUtf8());
        app::SingleInstance instance(QStringLiteral("Tavrix"));
        QString told;
        try {
            instance.acquire();
        } catch (const std::runtime_error& e) {
            told = QString::fromUtf8(e.what());
        }
        QCOMPARE(told, message.arg(folder));
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/elsewhere/Tavrix.lock")));
    }

    // A holder that died leaves its file, with whatever it had written, maybe nothing (it
    // crashed while writing, the disk was full): only a holder still running keeps a start out.
    void lockFileLeftBehind_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("held"); // by another open file, as another process holds it
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut short") << QByteArray("12") << false;
        QTest::newRow("a process that is gone") << QByteArray("4194303\nVelmora\n") << false;
        QTest::newRow("held") << QByteArray() << true;
    }
    void lockFileLeftBehind()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, held);
        QTemporaryDir runtimeFolder;
        ScopedVariable runtime("XDG_RUNTIME_DIR", runtimeFolder.path().toUtf8());
        QFile left(runtimeFolder.filePath(QStringLiteral("Tavrix.lock")));
        QVERIFY(left.open(QIODevice::WriteOnly));
        QCOMPARE(left.write(content), content.size());
        QVERIFY(left.flush());
        if (held)
            QCOMPARE(::flock(left.handle(), LOCK_EX | LOCK_NB), 0);
        else
            left.close();

        {
            app::SingleInstance instance(QStringLiteral("Tavrix"));
            QCOMPARE(instance.acquire(), !held);
            if (!held) {
                app::SingleInstance second(QStringLiteral("Tavrix"));
                QVERIFY(!second.acquire());
            }
        }
        // The holder's file goes with it; a file still held by another stays.
        QCOMPARE(QFileInfo::exists(left.fileName()), held);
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
