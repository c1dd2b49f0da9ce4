// The single-instance lock: where it lives, and that a second holder is refused.
#include "app/SingleInstance.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
