// The reasons for failed file operations, told in Russian: every errno a write, open or create
// can give a user has its own short phrase, and an unknown one still says something.
#include "core/SystemError.h"

#include <QTest>
#include <cerrno>

class SystemErrorTest : public QObject
{
    Q_OBJECT

private slots:
    void phrases_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("full disk") << ENOSPC << QStringLiteral("на диске нет места");
        QTest::newRow("quota") << EDQUOT << QStringLiteral("превышена дисковая квота");
        QTest::newRow("file size limit") << EFBIG << QStringLiteral("файл слишком велик");
        QTest::newRow("no access") << EACCES << QStringLiteral("нет доступа");
        QTest::newRow("not permitted") << EPERM << QStringLiteral("действие запрещено");
        QTest::newRow("read-only") << EROFS << QStringLiteral("файловая система только для чтения");
        QTest::newRow("missing") << ENOENT << QStringLiteral("нет такого файла или папки");
        QTest::newRow("a folder") << EISDIR << QStringLiteral("на этом месте папка");
        QTest::newRow("not a folder") << ENOTDIR << QStringLiteral("часть пути — не папка");
        QTest::newRow("exists") << EEXIST << QStringLiteral("такой файл уже есть");
        QTest::newRow("long name") << ENAMETOOLONG << QStringLiteral("слишком длинное имя");
        QTest::newRow("input/output") << EIO << QStringLiteral("ошибка ввода-вывода");
        QTest::newRow("unknown") << 100000 << QStringLiteral("системная ошибка 100000");
        QTest::newRow("none given") << 0 << QStringLiteral("причина неизвестна");
    }

    void phrases()
    {
        QFETCH(int, error);
        QFETCH(QString, phrase);
        QCOMPARE(core::systemErrorText(error), phrase);
    }

    // The user reads Russian; the log keeps the system's own words for a bug report.
    void reportKeepsTheSystemText()
    {
        QTest::ignoreMessage(QtWarningMsg, "Velmora: /x/settings.reg: No space left on device");
        QCOMPARE(core::reportedSystemError(ENOSPC, QStringLiteral("/x/settings.reg")),
                 QStringLiteral("на диске нет места"));
    }
};

QTEST_GUILESS_MAIN(SystemErrorTest)
#include "SystemErrorTest.moc"
