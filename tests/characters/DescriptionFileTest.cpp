// The description file: the "|" splitting rules, both ways of reading lines, both encodings,
// and files that cannot be read.
#include "characters/DescriptionFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTest>
#include <stdexcept>
#include <unistd.h>

using namespace characters;

namespace {

// Writes the bytes as the description file of the character "Сова" in the environment's program
// folder. If the file cannot be written, the whole run stops.
QString writeDescription(const testsupport::IsolatedEnvironment& env, const QByteArray& bytes)
{
    const QString path = descriptionPath(env.programFolder(), QStringLiteral("Сова"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

// Runs `read` and returns the message of the std::runtime_error it throws (empty: none).
template <typename Read> QString errorOf(Read read)
{
    // Only std::runtime_error is caught; any other exception passes on out of errorOf.
    try {
        read();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class DescriptionFileTest : public QObject
{
    Q_OBJECT

private slots:
    // head and tail split the line at its first "|". show, hide and rest come from
    // parseAnimationLine on the same line.
    void fields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("show");
        QTest::addColumn<QString>("hide");
        QTest::addColumn<QString>("rest");
        // Without "|" every field is the whole line.
        QTest::newRow("no bar") << "Wave"
                                << "Wave"
                                << "Wave"
                                << "Wave"
                                << "Wave"
                                << "Wave";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << ""
                               << ""
                               << "";
        // One "|": the text after it is both the hide and the rest animation.
        QTest::newRow("one bar") << "Show|Hide"
                                 << "Show"
                                 << "Hide"
                                 << "Show"
                                 << "Hide"
                                 << "Hide";
        // Worked through: head "Show", tail "Hide|Rest". hide is the head of that tail, and rest
        // is the text after its first bar.
        QTest::newRow("three fields") << "Show|Hide|Rest"
                                      << "Show"
                                      << "Hide|Rest"
                                      << "Show"
                                      << "Hide"
                                      << "Rest";
        // Everything after the first "|" stays in the tail, further bars included.
        QTest::newRow("four fields") << "Show|Hide|Rest|More"
                                     << "Show"
                                     << "Hide|Rest|More"
                                     << "Show"
                                     << "Hide"
                                     << "Rest|More";
        // Ending right after the hide field, with "|" or "||", leaves no rest animation.
        QTest::newRow("trailing bar") << "Show|Hide|"
                                      << "Show"
                                      << "Hide|"
                                      << "Show"
                                      << "Hide"
                                      << "";
        // Here the tail "Hide||" has "|" after its first bar, yet rest is empty. In the next row,
        // with "Hide|||", rest keeps "||" as it stands.
        QTest::newRow("trailing double bar") << "Show|Hide||"
                                             << "Show"
                                             << "Hide||"
                                             << "Show"
                                             << "Hide"
                                             << "";
        QTest::newRow("trailing triple bar") << "Show|Hide|||"
                                             << "Show"
                                             << "Hide|||"
                                             << "Show"
                                             << "Hide"
                                             << "||";
        // A leading "|" empties the first field (no show animation, no nominative name).
        QTest::newRow("leading bar") << "|Сову"
                                     << ""
                                     << "Сову"
                                     << ""
                                     << "Сову"
                                     << "Сову";
        // The tail starts with a bar, so hide is empty and rest is what follows that bar.
        QTest::newRow("empty hide") << "Show||Rest"
                                    << "Show"
                                    << "|Rest"
                                    << "Show"
                                    << ""
                                    << "Rest";
        // The tail is the single "|", which yields an empty hide and an empty rest.
        QTest::newRow("bars only") << "||"
                                   << ""
                                   << "|"
                                   << ""
                                   << ""
                                   << "";
        // Nothing is trimmed.
        QTest::newRow("spaces kept") << " Сова | Сову "
                                     << " Сова "
                                     << " Сову "
                                     << " Сова "
                                     << " Сову "
                                     << " Сову ";
    }

    void fields()
    {
        QFETCH(QString, line);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(QString, show);
        QFETCH(QString, hide);
        QFETCH(QString, rest);
        QCOMPARE(Head(line), head);
        QCOMPARE(Tail(line), tail);
        const AnimationNames names = parseAnimationLine(line);
        QCOMPARE(names.show, show);
        QCOMPARE(names.hide, hide);
        QCOMPARE(names.rest, rest);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QStringList>("lines");
        const QStringList ab{"a", "b"};
        QTest::newRow("LF") << QByteArray("a\nb\n") << "a" << ab;
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << "a" << ab;
        QTest::newRow("no final line ending") << QByteArray("a\r\nb") << "a" << ab;
        // Line 1 read alone ends only at LF; a lone CR is dropped from it.
        QTest::newRow("lone CR") << QByteArray("a\rb\rc") << "abc" << QStringList{"a", "b", "c"};
        QTest::newRow("CR inside line 1")
            << QByteArray("a\rb\r\nc") << "ab" << QStringList{"a", "b", "c"};
        // readLines ends one line at the first CR and another at CR LF, leaving an empty line
        // between them. readFirstLine stops only at the LF and drops both CRs.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << "a" << QStringList{"a", "", "b"};
        // The LF ends "a", then the lone CR ends an empty line.
        QTest::newRow("LF CR") << QByteArray("a\n\rb") << "a" << QStringList{"a", "", "b"};
        QTest::newRow("empty lines kept")
            << QByteArray("a\n\n\nb\n") << "a" << QStringList{"a", "", "", "b"};
        // An empty file has no lines at all, while a single line ending makes one empty line.
        QTest::newRow("empty file") << QByteArray() << "" << QStringList{};
        QTest::newRow("one line ending") << QByteArray("\r\n") << "" << QStringList{""};
        // Both encodings of "Сова|Сову".
        const QString owl = QStringLiteral("Сова|Сову");
        QTest::newRow("UTF-8") << owl.toUtf8() + "\nShow" << owl << QStringList{owl, "Show"};
        QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + owl.toUtf8() << owl << QStringList{owl};
        // The same text written in single-byte Windows-1251 with CR LF endings must read as the
        // UTF-8 row above does.
        QTest::newRow("Windows-1251") << QByteArray("\xD1\xEE\xE2\xE0|\xD1\xEE\xE2\xF3\r\nShow")
                                      << owl << QStringList{owl, "Show"};
        QTest::newRow("Windows-1251 outside the alphabet")
            << QByteArray("\xA8\xB8\xB9\x88\x98") << "Ёё№€\u0098" << QStringList{"Ёё№€\u0098"};
        // One invalid sequence anywhere makes the whole file Windows-1251.
        QTest::newRow("UTF-8 then a stray byte")
            << QByteArray("\xD0\xA1\n\xE0") << "РЎ" << QStringList{"РЎ", "а"};
        // Overlong forms and surrogate code points are not accepted as UTF-8, so these files are
        // read as Windows-1251.
        QTest::newRow("overlong UTF-8 is not UTF-8")
            << QByteArray("\xC0\xAF") << "АЇ" << QStringList{"АЇ"};
        QTest::newRow("UTF-8 surrogate is not UTF-8")
            << QByteArray("\xED\xA0\x80") << "н\u00A0Ђ" << QStringList{"н\u00A0Ђ"};
        // A valid four-byte sequence keeps the file UTF-8.
        QTest::newRow("four-byte UTF-8")
            << QByteArray("\xF0\x9F\xA6\x89") << "🦉" << QStringList{"🦉"};
        QTest::newRow("tabs are text")
            << QByteArray("\tСова|\tСову\t") << "\tСова|\tСову\t" << QStringList{"\tСова|\tСову\t"};
        // What Windows Notepad writes as "Unicode" and "Unicode big endian".
        const QString text = owl + QStringLiteral("\r\nShow\r\n");
        // Encodes the text with a byte-order mark, which lets the reader tell UTF-16 from the
        // other encodings.
        const auto utf16 = [&](QStringConverter::Encoding encoding) {
            QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
            const QByteArray bytes = encoder.encode(text);
            return bytes;
        };
        QTest::newRow("UTF-16 LE with BOM")
            << utf16(QStringConverter::Utf16LE) << owl << QStringList{owl, "Show"};
        QTest::newRow("UTF-16 BE with BOM")
            << utf16(QStringConverter::Utf16BE) << owl << QStringList{owl, "Show"};
        // Characters 0 to 32 at either end of a line leave it text: a DOS end-of-file byte
        // after the last line is a blank line.
        QTest::newRow("DOS end-of-file byte")
            << owl.toUtf8() + "\r\nShow\r\n\x1A" << owl << QStringList{owl, "Show", "\x1A"};
        QTest::newRow("control bytes at the ends of a line")
            << QByteArray("\x1B a|b\x1A\nc") << "\x1B a|b\x1A" << QStringList{"\x1B a|b\x1A", "c"};
    }

    // Each row gets its own isolated environment, so description files never leak between rows.
    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, firstLine);
        QFETCH(QStringList, lines);
        testsupport::IsolatedEnvironment env;
        const QString path = writeDescription(env, bytes);
        QCOMPARE(readFirstLine(path), firstLine);
        QCOMPARE(readLines(path), lines);
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("kind");
        // Each kind must make both readers throw.
        QTest::newRow("folder") << "folder";
        QTest::newRow("missing") << "missing";
        QTest::newRow("too large") << "too large";
        QTest::newRow("no permission") << "no permission";
    }

    void unreadable()
    {
        QFETCH(QString, kind);
        testsupport::IsolatedEnvironment env;
        const QString path = descriptionPath(env.programFolder(), QStringLiteral("Сова"));
        if (kind == "folder") {
            // A folder at the description path stands in the way of the file.
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "too large") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit; sizeLimitIsInclusive checks that exactly the limit is still
            // read.
            QVERIFY(file.resize(MaxDescriptionBytes + 1)); // sparse: costs no disk space
        } else if (kind == "no permission") {
            // The superuser can read the file despite the permissions, so this row could not fail
            // the read.
            if (::geteuid() == 0)
                QSKIP("the superuser reads files without permission");
            writeDescription(env, "Сова|Сову");
            // An empty set of permissions takes away read access for everyone.
            QVERIFY(QFile::setPermissions(path, {}));
        }
        // An empty message means nothing was thrown, and contains(path) then fails with that
        // message shown.
        const QString firstLineError = errorOf([&] { readFirstLine(path); });
        const QString linesError = errorOf([&] { readLines(path); });
        QVERIFY2(firstLineError.contains(path), qPrintable(firstLineError));
        QVERIFY2(linesError.contains(path), qPrintable(linesError));
        // Only the readFirstLine message is checked for its opening words; both must name the
        // path.
        QVERIFY2(firstLineError.startsWith(QStringLiteral("Не удалось прочитать файл")),
                 qPrintable(firstLineError));
    }

    // A line that is not text is refused alone: it reads as empty, the others keep their
    // numbers and are used, and the message names the file, the line and the byte.
    void linesThatAreNotText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("problem"); // after "В файле «path» "
        QTest::newRow("NUL byte on line 3")
            << QByteArray("Сова|Сову\nShow\nWa") + '\0' + "ve\nGreet\n"
            << QStringList{"Сова|Сову", "Show", "", "Greet"}
            << "пропущена строка 3: это не текст (байт 0x00).";
        QTest::newRow("a NUL is never trimmed")
            << QByteArray("Сова|Сову\n") + '\0' + "\nShow" << QStringList{"Сова|Сову", "", "Show"}
            << "пропущена строка 2: это не текст (байт 0x00).";
        QTest::newRow("escape inside line 1, lines ending in CR LF and CR")
            << QByteArray("a\x1B"
                          "b\r\nc\rd")
            << QStringList{"", "c", "d"} << "пропущена строка 1: это не текст (байт 0x1B).";
        QTest::newRow("UTF-16 without a byte-order mark")
            << QByteArray("W\0a\0v\0e\0", 8) << QStringList{}
            << "пропущена строка 1: это не текст (байт 0x00).";
        QTest::newRow("several lines: the first is named")
            << QByteArray("ok\nb\x02"
                          "d\n\x01x\x01y\n")
            << QStringList{"ok", "", ""}
            << "пропущены строки, которые не текст (первая из них — строка 2, байт 0x02).";
    }

    // readLines gives the surviving lines, while readDescription collects the refusals that
    // refusedLinesMessage turns into text.
    void linesThatAreNotText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QString, problem);
        testsupport::IsolatedEnvironment env;
        const QString path = writeDescription(env, bytes);
        QCOMPARE(readLines(path), lines);
        const DescriptionText description = readDescription(path);
        QCOMPARE(refusedLinesMessage(path, description.refused),
                 QStringLiteral("В файле «%1» ").arg(path) + problem);
    }

    // The names line is padded with spaces, counted in bytes, until the file is exactly
    // MaxDescriptionBytes long, and it must still be read.
    void sizeLimitIsInclusive()
    {
        testsupport::IsolatedEnvironment env;
        const QByteArray names = "Сова|Сову\n";
        const QString path =
            writeDescription(env, names + QByteArray(MaxDescriptionBytes - names.size(), ' '));
        QCOMPARE(QFileInfo(path).size(), MaxDescriptionBytes);
        QCOMPARE(readFirstLine(path), QStringLiteral("Сова|Сову"));
    }
};

// Builds main around a QCoreApplication, which is enough because these tests need no GUI.
QTEST_GUILESS_MAIN(DescriptionFileTest)
#include "DescriptionFileTest.moc"
