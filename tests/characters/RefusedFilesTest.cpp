// What the user is told of character files the program cannot use, and that the same files
// are told of only once across starts.
#include "characters/RefusedFiles.h"

#include "support/TestCharacters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

using characters::RefusedFile;

class RefusedFilesTest : public QObject
{
    Q_OBJECT

private slots:
    // The counts cover each Russian plural ending: 2 and 23 take "файла", 21 takes "файл", and 5
    // and 40 take "файлов". 11 and 14 show that the teens take "файлов" whatever the last digit
    // is. 111 shows that only the last two digits decide.
    void counted_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("words");
        QTest::newRow("2") << 2 << "2 файла";
        QTest::newRow("5") << 5 << "5 файлов";
        QTest::newRow("11") << 11 << "11 файлов";
        QTest::newRow("14") << 14 << "14 файлов";
        QTest::newRow("21") << 21 << "21 файл";
        QTest::newRow("23") << 23 << "23 файла";
        QTest::newRow("40") << 40 << "40 файлов";
        QTest::newRow("111") << 111 << "111 файлов";
    }

    void counted()
    {
        QFETCH(int, count);
        QFETCH(QString, words);
        QList<RefusedFile> files;
        for (int i = 0; i < count; ++i)
            files.append({QStringLiteral("/c/f%1.acs").arg(i), QStringLiteral("пустой"), {}});
        const characters::RefusalMessage message = characters::refusalMessage(files);
        QCOMPARE(message.text, QStringLiteral("Не удалось использовать ") + words +
                                   QStringLiteral(" персонажей из папки «/c»."));
        const QStringList lines = message.details.split(u'\n');
        // There is one details line per file, with no trailing newline; a trailing newline would
        // add an empty element after the split.
        QCOMPARE(lines.size(), count);
        QCOMPARE(lines.front(), QStringLiteral("«f0.acs»: пустой."));
    }

    void twoFolders()
    {
        const characters::RefusalMessage message = characters::refusalMessage(
            {{QStringLiteral("/a/x.acs"), QStringLiteral("пустой"), {}},
             {QStringLiteral("/b/y.acs"), QStringLiteral("повреждён"), {}}});
        QCOMPARE(message.text,
                 QStringLiteral("Не удалось использовать 2 файла персонажей из папок «/a», «/b»."));
        // When the files come from more than one folder, each details line keeps the full path.
        QCOMPARE(message.details, QStringLiteral("«/a/x.acs»: пустой.\n«/b/y.acs»: повреждён."));
    }

    // Told again only when the set changes: a file added, gone, or changed in size or time.
    void toldOnceAcrossStarts()
    {
        testsupport::IsolatedEnvironment env;
        // The store lives in the isolated config home, so earlier runs leave nothing that could
        // make the first call answer false.
        const QString store = QDir(env.configHome()).filePath(QStringLiteral("velmora/refused"));
        const QDir folder(env.programFolder());
        const auto file = [&](const char* name) {
            return RefusedFile{folder.filePath(QString::fromLatin1(name)), QStringLiteral("x"), {}};
        };
        // The files must exist, because their size and time are what the store compares. a.acs is
        // empty and b.acs holds one byte.
        QVERIFY(testsupport::writeBytes(file("a.acs").path, ""));
        QVERIFY(testsupport::writeBytes(file("b.acs").path, "b"));
        QVERIFY(characters::refusalsAreNew(store, {file("a.acs"), file("b.acs")}));
        QVERIFY(!characters::refusalsAreNew(store, {file("a.acs"), file("b.acs")}));
        // The same files in another order are not a change.
        QVERIFY(!characters::refusalsAreNew(store, {file("b.acs"), file("a.acs")}));
        // Dropping b.acs changes the set, and bringing it back changes it again.
        QVERIFY(characters::refusalsAreNew(store, {file("a.acs")}));
        QVERIFY(characters::refusalsAreNew(store, {file("a.acs"), file("b.acs")}));
        // b.acs grows from 1 byte to 2, and the size change alone makes the set new.
        QVERIFY(testsupport::writeBytes(file("b.acs").path, "bb"));
        QVERIFY(characters::refusalsAreNew(store, {file("a.acs"), file("b.acs")}));
        // None at one start: the same files at the next are told of again.
        QVERIFY(!characters::refusalsAreNew(store, {}));
        QVERIFY(characters::refusalsAreNew(store, {file("a.acs"), file("b.acs")}));
    }
};

QTEST_GUILESS_MAIN(RefusedFilesTest)
#include "RefusedFilesTest.moc"
