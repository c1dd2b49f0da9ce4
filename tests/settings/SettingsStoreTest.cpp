// The settings store: values survive a round trip through the file, the file stays readable
// by people, damaged parts and wrong types read as missing, and writes are atomic.
#include "settings/SettingsStore.h"

#include "FileSizeLimit.h"
#include "core/ErrorGuard.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <limits>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using settings::SettingsStore;

namespace {

// Key path shared by the tests; the single backslash is the key separator, and the space checks
// that a section line holds the path as is, without quoting.
const QString Program = QStringLiteral("Software\\Velmora v2");

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, since the isolated environment may not have it yet, and stops
// the whole run with qFatal on a short write, so no test goes on against a half-written file.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
}

// Records what the store tells the user while it lives.
class RecordedMessages
{
public:
    // Installs a reporter that appends each message and runs the after-close callback at once, as
    // if the user had closed the message straight away, so code waiting on that close goes on.
    RecordedMessages()
    {
        core::setErrorReporter([this](const QString& message, std::function<void()> afterClose) {
            messages << message;
            if (afterClose)
                afterClose();
        });
    }
    // Resets the reporter when the recorder goes; the lambda captures this, so a reporter left
    // installed would append into a destroyed object.
    ~RecordedMessages() { core::setErrorReporter({}); }
    // Copying is deleted because the installed lambda holds this object's address: a copy would
    // record nothing, and its destructor would clear the reporter the original still relies on.
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;
    // Messages in the order the store reported them; tests compare the whole list to check that
    // the user is told exactly once.
    QStringList messages;
};

// Runs the call and returns the what() text of a std::runtime_error it throws, converted from
// UTF-8, or an empty string when it returns normally; other exception types pass through and fail
// the test.
template <typename Write> QString errorOf(Write write)
{
    try {
        write();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    // With XDG_CONFIG_HOME pointing at the isolated folder, the default path is that folder plus
    // the program's subfolder and file name, and nothing exists until a write.
    void defaultFileFollowsXdgConfigHome()
    {
        testsupport::IsolatedEnvironment env;
        QCOMPARE(SettingsStore::defaultFilePath(),
                 env.configHome() + QStringLiteral("/velmora/settings.reg"));
        // The folder is created by the first write.
        SettingsStore store;
        // This write has to create the missing settings folder before it can write the file.
        store.writeString(Program, QStringLiteral("Текущий-персонаж"), QStringLiteral("Сова"));
        QVERIFY(QFile::exists(env.configHome() + QStringLiteral("/velmora/settings.reg")));
    }

    // Each row stresses the escaping: embedded quotes, lone and doubled backslashes, all three
    // line-break forms, text that would read as a further value line and a section header if it
    // were not escaped, and spaces that must not be trimmed.
    void strings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("Cyrillic") << "Привет, я %ИМЯ-И%!";
        QTest::newRow("empty") << "";
        QTest::newRow("quotes") << "\"quoted\" and \"";
        QTest::newRow("backslashes") << "C:\\Program Files\\ \\\\ \\n \\";
        QTest::newRow("line breaks") << "one\ntwo\r\nthree\r";
        QTest::newRow("looks like a value") << "\"\n\"X\"=dword:00000001\n[Other]";
        QTest::newRow("spaces at the ends") << "  padded  ";
    }

    void strings()
    {
        QFETCH(QString, value);
        testsupport::IsolatedEnvironment env;
        SettingsStore writer;
        // The value's name itself holds a quote, a backslash and a line break, so names are
        // escaped as well as values.
        const QString name = QStringLiteral("Текст-\"при\\ветствия\"\n");
        writer.writeString(Program, name, value);
        // A second value is written after the tested one, so an escaping error that swallows the
        // following lines shows up as a lost value.
        writer.writeString(Program, QStringLiteral("After"), QStringLiteral("kept"));
        // A separate store given the path reads the file afresh, so the check is against what
        // reached the disk, not the writer's memory.
        const SettingsStore reader(SettingsStore::defaultFilePath());
        // The empty row must come back as an empty string, not as missing.
        QCOMPARE(reader.readString(Program, name), std::optional(value));
        QCOMPARE(reader.readString(Program, QStringLiteral("After")), QStringLiteral("kept"));
    }

    // The written column is the exact file text: a 32-bit value as eight lower-case hex digits in
    // two's complement, e.g. -400 becomes 0x100000000 − 400 = 0xfffffe70, and the smallest int
    // becomes 80000000.
    void integers_data()
    {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("zero") << 0 << QByteArray("\"X\"=dword:00000000");
        QTest::newRow("negative") << -400 << QByteArray("\"X\"=dword:fffffe70");
        QTest::newRow("smallest") << std::numeric_limits<qint32>::min()
                                  << QByteArray("\"X\"=dword:80000000");
        QTest::newRow("largest") << std::numeric_limits<qint32>::max()
                                 << QByteArray("\"X\"=dword:7fffffff");
    }

    void integers()
    {
        QFETCH(qint32, value);
        QFETCH(QByteArray, written);
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        store.writeInteger(Program, QStringLiteral("X"), value);
        QCOMPARE(store.readInteger(Program, QStringLiteral("X")), std::optional(value));
        // Besides the round trip, the file must hold the exact dword text, so the on-disk format
        // stays what people and other tools expect.
        QVERIFY(fileBytes(store.filePath()).contains(written));
    }

    // The file has to stay plain text: the section line holds the key path verbatim, Cyrillic
    // names and values are stored as UTF-8 rather than escaped, and each line ends in a bare LF.
    void fileIsReadableText()
    {
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        store.writeString(Program, QStringLiteral("Текущий-персонаж"), QStringLiteral("Сова"));
        store.writeInteger(Program, QStringLiteral("X"), -400);
        const QByteArray bytes = fileBytes(store.filePath());
        QVERIFY(bytes.contains("[Software\\Velmora v2]\n"));
        QVERIFY(bytes.contains(QStringLiteral("\"Текущий-персонаж\"=\"Сова\"\n").toUtf8()));
        QVERIFY(bytes.contains("\"X\"=dword:fffffe70\n"));
    }

    // writeValues takes a list of key, name and value, where the value is either a string or an
    // integer, and writes them all in one rewrite.
    void severalValuesAreWrittenTogether()
    {
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        const QString owl = Program + QStringLiteral("\\Сова");
        store.writeValues({{Program, QStringLiteral("Текущий-персонаж"), QStringLiteral("Сова")},
                           {owl, QStringLiteral("Без-простоя"), 30},
                           {Program, QStringLiteral("X"), -400}});
        QCOMPARE(store.readString(Program, QStringLiteral("Текущий-персонаж")),
                 QStringLiteral("Сова"));
        QCOMPARE(store.readInteger(owl, QStringLiteral("Без-простоя")), 30);
        QCOMPARE(store.readInteger(Program, QStringLiteral("X")), -400);

        // One value that cannot be written: none of them is.
        const QByteArray before = fileBytes(store.filePath());
        // A key path of a lone separator names no key, so the second item is refused; the error
        // names the value Y in guillemets, and the unchanged file shows that X = 5 from the same
        // batch was not written either.
        const QString error = errorOf([&] {
            store.writeValues({{Program, QStringLiteral("X"), 5},
                               {QStringLiteral("\\"), QStringLiteral("Y"), 6}});
        });
        QVERIFY(error.contains(QStringLiteral("«Y»")));
        QCOMPARE(fileBytes(store.filePath()), before);
    }

    // A scan reads the file once for all its values: meanwhile another program's change is not
    // seen, the store's own writes are, and afterwards every read sees the file again.
    void readOnceSharesOneReading()
    {
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        SettingsStore otherProgram;
        const QString name = QStringLiteral("Текущий-персонаж");
        store.writeString(Program, name, QStringLiteral("Сова"));
        {
            // While this guard lives, the store's reads share one reading of the file instead of
            // reading it again for each value.
            const SettingsStore::ReadOnce readOnce(store);
            // A second store on the same default path stands for another program changing the file
            // during the scan.
            otherProgram.writeString(Program, name, QStringLiteral("Джин"));
            QCOMPARE(store.readString(Program, name), QStringLiteral("Сова"));
            {
                // A nested guard ends with its scope, but the outer reading must stay in force, as
                // the read after this block shows.
                const SettingsStore::ReadOnce inner(store);
                QCOMPARE(store.readString(Program, name), QStringLiteral("Сова"));
            }
            QCOMPARE(store.readString(Program, name), QStringLiteral("Сова")); // still once
            // The write reads the file afresh before writing, so it merges in the other program's
            // value rather than overwriting it with the cached reading.
            store.writeInteger(Program, QStringLiteral("X"), 7);
            // Within the guard, the store still sees its own write.
            QCOMPARE(store.readInteger(Program, QStringLiteral("X")), 7);
            QVERIFY(store.keyExists(Program));
        }
        // The store's write read the file afresh before it wrote: the other program's value
        // was kept.
        QCOMPARE(store.readString(Program, name), QStringLiteral("Джин"));
        // After the guard, reads go to the file again, which now holds both the other program's
        // string and this store's integer.
        QCOMPARE(store.readInteger(Program, QStringLiteral("X")), 7);
    }

    // A value is read only with the type it was stored with: the string "12" is not turned into a
    // number, and a number is not turned into text.
    void wrongTypeReadsAsMissing()
    {
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        // A string is stored under X so that the integer read below finds a value of the other
        // type and must report it as missing.
        store.writeString(Program, QStringLiteral("X"), QStringLiteral("12"));
        store.writeInteger(Program, QStringLiteral("Name"), 12);
        QCOMPARE(store.readInteger(Program, QStringLiteral("X")), std::nullopt);
        QCOMPARE(store.readString(Program, QStringLiteral("Name")), std::nullopt);
        // Writing the other type replaces the value.
        store.writeInteger(Program, QStringLiteral("X"), 7);
        QCOMPARE(store.readInteger(Program, QStringLiteral("X")), 7);
    }

    // Each row names a value in the file written by damagedFile; expected holds the string or
    // integer that should be read, or an invalid QVariant when both reads must give nothing.
    void damagedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected"); // QString, int, or invalid for missing
        QTest::newRow("good string") << "A" << QVariant(QStringLiteral("ok"));
        QTest::newRow("good integer") << "E" << QVariant(42);
        // DWORD:FFFFFFFF shows that the type word and the hex digits are taken in either case; the
        // 32 bits read as signed give -1.
        QTest::newRow("upper-case hex") << "Hex" << QVariant(-1);
        // Dup and dup are one name because names ignore case, and the later line wins.
        QTest::newRow("later duplicate wins") << "Dup" << QVariant(QStringLiteral("second"));
        QTest::newRow("second section of the same key") << "I" << QVariant(QStringLiteral("back"));
        QTest::newRow("unterminated string") << "B" << QVariant();
        QTest::newRow("bad hex") << "C" << QVariant();
        // 123456789 has nine hex digits, more than 32 bits can hold, so the whole value is dropped
        // rather than cut.
        QTest::newRow("nine hex digits") << "D" << QVariant();
        QTest::newRow("empty dword") << "D2" << QVariant();
        QTest::newRow("unknown escape") << "F" << QVariant();
        QTest::newRow("text after the value") << "G" << QVariant();
        QTest::newRow("unknown type") << "J" << QVariant();
        // An unclosed section line leaves the lines after it in no section until the next good
        // section line, so H belongs to no key.
        QTest::newRow("under a broken section line") << "H" << QVariant();
        QTest::newRow("before any section") << "Z" << QVariant();
    }

    void damagedFile()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        // The file mixes good and damaged lines: Z comes before any section, a section line ends
        // in CR LF, one line is raw non-UTF-8 bytes, and E carries spaces around it and a CR LF,
        // yet still reads as 0x2a = 42.
        writeBytes(store.filePath(), "\"Z\"=\"no section yet\"\n"
                                     "[Software\\Velmora v2]\r\n"
                                     "\"A\"=\"ok\"\n"
                                     "\"B\"=\"unterminated\n"
                                     "\"C\"=dword:xyz\n"
                                     "\"D\"=dword:123456789\n"
                                     "\"D2\"=dword:\n"
                                     "\xff\xfe garbage \x01\n"
                                     "  \"E\"=dword:0000002a  \r\n"
                                     "\"Hex\"=DWORD:FFFFFFFF\n"
                                     "\"F\"=\"bad \\q escape\"\n"
                                     "\"G\"=\"x\" trailing\n"
                                     "\"J\"=hex:01,02\n"
                                     "\"Dup\"=\"first\"\n"
                                     "\"dup\"=\"second\"\n"
                                     "[Broken\n"
                                     "\"H\"=\"after a broken section line\"\n"
                                     "[Software\\Velmora v2]\n"
                                     "\"I\"=\"back\"\n");
        // Both types are read for every row, so a missing value is checked as missing under each
        // type.
        const auto text = store.readString(Program, name);
        const auto number = store.readInteger(Program, name);
        if (!expected.isValid()) {
            QCOMPARE(text, std::nullopt);
            QCOMPARE(number, std::nullopt);
        } else if (expected.typeId() == QMetaType::QString) {
            QCOMPARE(text, expected.toString());
        } else {
            QCOMPARE(number, expected.toInt());
        }
        // A write keeps the good values.
        store.writeString(Program, QStringLiteral("New"), QStringLiteral("n"));
        // After a rewrite, the good values from the damaged file are still there: only the
        // unreadable lines are dropped.
        QCOMPARE(store.readString(Program, QStringLiteral("A")), QStringLiteral("ok"));
        QCOMPARE(store.readInteger(Program, QStringLiteral("E")), 42);
    }

    void damagedFileIsCopiedBeforeItsRewrite_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("firstBadLine"); // 0: nothing the store cannot read
        const QByteArray good = "[Software\\Velmora v2]\n\"A\"=\"ok\"\n";
        QTest::newRow("garbage line") << good + "garbage\n" << 3;
        QTest::newRow("unknown value type") << good + "\"J\"=hex:01,02\n" << 3;
        QTest::newRow("bad dword") << good + "\"X\"=dword:12z\n" << 3;
        QTest::newRow("bytes that are not UTF-8 in a value") << good + "\"B\"=\"\xff\xfe\"\n" << 3;
        QTest::newRow("binary bytes") << good + QByteArray("\x00\x01\x9c\xff\n", 5) << 3;
        // The value comes before good, so the very first line is the bad one.
        QTest::newRow("value before any section") << "\"Z\"=\"z\"\n" + good << 1;
        QTest::newRow("empty section and its value")
            << "; comment\n[\\]\n\"Z\"=\"z\"\n" + good << 2;
        QTest::newRow("section line cut short") << good + "[Software\\Velmora\n" << 3;
        // Values of the program's settings that it reads as missing.
        QTest::newRow("position as text") << good + "\"X\"=\"сто\"\n" << 3;
        // 0x2710 = 10000, far above the idle periods the program accepts, so the line at number 4
        // counts as unreadable.
        QTest::newRow("idle period out of range")
            << good + "[Software\\Velmora v2\\Сова]\n\"Без-простоя\"=dword:00002710\n"
            << 4;
        // The lower-case key path still matches the character's key, since key paths ignore case;
        // there the accusative name is stored as a dword, the wrong type.
        QTest::newRow("name as a number")
            << good + "[software\\velmora v2\\Сова]\n\"имя-в-винительном\"=dword:00000005\n"
            << 4;
        // A UTF-8 byte order mark, a comment, a blank line and CR LF endings are all accepted, so
        // this file counts as clean.
        QTest::newRow("clean, with comments and CR LF")
            << QByteArray("\xEF\xBB\xBF; mine\r\n\r\n[Software\\Velmora v2]\r\n\"A\"=\"ok\"\r\n")
            << 0;
        // U+FFFD written as UTF-8 is a character like any other.
        QTest::newRow("clean, with a replacement character") << good + "\"R\"=\"\xEF\xBF\xBD\"\n"
                                                             << 0;
    }

    // Lines the store cannot read would vanish when it rewrites the file: the file is copied,
    // as it was, to settings.reg.damaged first, and the user is told once, naming both files.
    void damagedFileIsCopiedBeforeItsRewrite()
    {
        // A row with firstBadLine 0 is a clean file; it must never be copied, nor its user told
        // anything.
        QFETCH(QByteArray, bytes);
        QFETCH(int, firstBadLine);
        testsupport::IsolatedEnvironment env;
        RecordedMessages recorded;
        SettingsStore store;
        const QString copyPath = store.filePath() + QStringLiteral(".damaged");
        // The copy's path is the settings path with .damaged added.
        QCOMPARE(store.damagedCopyPath(), copyPath);
        writeBytes(store.filePath(), bytes);
        // An older copy is put in place first, so the test can tell whether a write replaced it.
        writeBytes(copyPath, "an older copy");

        // Reading, and a write that changes nothing, leave the file as it is.
        QCOMPARE(store.readString(Program, QStringLiteral("A")), QStringLiteral("ok"));
        // Deleting a value that is not there changes nothing, so no rewrite happens, and no copy
        // is made.
        store.deleteValue(Program, QStringLiteral("Missing"));
        QCOMPARE(fileBytes(store.filePath()), bytes);
        QCOMPARE(fileBytes(copyPath), QByteArray("an older copy"));
        QVERIFY(recorded.messages.isEmpty());

        // A real change rewrites the file, which for a damaged file means copying it first and
        // telling the user.
        store.writeInteger(Program, QStringLiteral("X"), 5);
        QCOMPARE(store.readString(Program, QStringLiteral("A")), QStringLiteral("ok"));
        QCOMPARE(store.readInteger(Program, QStringLiteral("X")), 5);
        // For a clean file the older copy is left as it was, and nothing is reported.
        if (firstBadLine == 0) {
            QCOMPARE(fileBytes(copyPath), QByteArray("an older copy"));
            QVERIFY(recorded.messages.isEmpty());
            return;
        }
        // The copy holds the damaged file's exact bytes, not the cleaned-up content.
        QCOMPARE(fileBytes(copyPath), bytes);
        // One message naming the settings file, the first bad line and the copy's path, with the
        // arguments substituted in that order.
        QCOMPARE(recorded.messages,
                 QStringList{QStringLiteral("В файле настроек «%1» есть строки, которые "
                                            "программа не может прочитать (первая из них — "
                                            "строка %2). Прежде чем сохранить настройки, "
                                            "программа скопировала файл в «%3».")
                                 .arg(store.filePath(), QString::number(firstBadLine), copyPath)});

        // The rewritten file is clean: later writes neither copy nor tell again.
        store.writeInteger(Program, QStringLiteral("X"), 6);
        // The earlier rewrite left only readable lines, so these writes find nothing to copy and
        // report nothing.
        store.deleteValue(Program, QStringLiteral("X"));
        QCOMPARE(fileBytes(copyPath), bytes);
        QCOMPARE(recorded.messages.size(), 1);

        // Damaged again (by hand, while the program runs): copied again, told again.
        writeBytes(store.filePath(), fileBytes(store.filePath()) + "more garbage\n");
        // The damage is judged from the file at each write, not remembered from the earlier
        // rewrite, so a line added by hand is caught, copied and reported again.
        store.writeInteger(Program, QStringLiteral("X"), 7);
        QVERIFY(fileBytes(copyPath).endsWith("more garbage\n"));
        QCOMPARE(recorded.messages.size(), 2);
    }

    // Without its copy a damaged file is not rewritten: the write fails and names the file.
    void damagedFileStaysWhenItsCopyCannotBeWritten()
    {
        // No message may be shown here: the failure reaches the caller as an exception instead.
        testsupport::IsolatedEnvironment env;
        RecordedMessages recorded;
        SettingsStore store;
        const QByteArray bytes = "[Software\\Velmora v2]\ngarbage\n";
        writeBytes(store.filePath(), bytes);
        // A folder standing at the copy's path makes writing the copy fail.
        QVERIFY(QDir().mkpath(store.damagedCopyPath()));
        // Without the copy, the write is refused rather than losing the unreadable lines.
        const QString error = errorOf([&] { store.writeInteger(Program, QStringLiteral("X"), 1); });
        // The message starts with the fixed prefix naming the settings file in guillemets;
        // QVERIFY2 prints the actual text when it differs.
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось сохранить настройки в файл «") +
                                  store.filePath() + QStringLiteral("»")),
                 qPrintable(error));
        // The reason given must name the copy's path, so the user knows which obstacle to remove.
        QVERIFY2(error.contains(store.damagedCopyPath()), qPrintable(error));
        QCOMPARE(fileBytes(store.filePath()), bytes);
        // Nothing is shown through the reporter, because nothing was copied.
        QVERIFY(recorded.messages.isEmpty());
    }

    // Keys follow registry rules: creating a key creates its parents, path parts match whole and
    // ignore case, and values live inside keys.
    void keysAndNames()
    {
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        // No file yet means no key at all, not an error.
        QVERIFY(!store.keyExists(Program)); // no file yet
        // Creating a subkey makes the program key and Software exist too.
        store.createKey(Program + QStringLiteral("\\Сова"));
        QVERIFY(store.keyExists(QStringLiteral("Software")));
        QVERIFY(store.keyExists(Program));
        QVERIFY(store.keyExists(Program + QStringLiteral("\\Сова")));
        QVERIFY(!store.keyExists(Program + QStringLiteral("\\Ёж")));
        // Software\Velmora is only a prefix of the program key's last part; paths match part by
        // part, never as partial strings.
        QVERIFY(!store.keyExists(QStringLiteral("Software\\Velmora")));
        // As in the registry, names match ignoring case and a trailing separator is harmless.
        QVERIFY(store.keyExists(QStringLiteral("SOFTWARE\\velmora V2\\СОВА\\")));
        store.writeString(Program, QStringLiteral("Имя"), QStringLiteral("a"));
        // Value names ignore case like key paths, so ИМЯ finds Имя.
        QCOMPARE(store.readString(QStringLiteral("software\\velmora v2"), QStringLiteral("ИМЯ")),
                 QStringLiteral("a"));

        // Writing a value creates its key; deleting it leaves the key.
        const QString hedgehog = Program + QStringLiteral("\\Ёж");
        // A value written under a key that does not exist yet creates that key.
        store.writeInteger(hedgehog, QStringLiteral("Без-простоя"), 5);
        QVERIFY(store.keyExists(hedgehog));
        store.deleteValue(hedgehog, QStringLiteral("Без-простоя"));
        QCOMPARE(store.readInteger(hedgehog, QStringLiteral("Без-простоя")), std::nullopt);
        QVERIFY(store.keyExists(hedgehog));
        // Deleting from a key that does not exist does not create it.
        store.deleteValue(Program + QStringLiteral("\\Нет"), QStringLiteral("x"));
        QVERIFY(!store.keyExists(Program + QStringLiteral("\\Нет")));
    }

    // A file that holds only a subkey's section still makes its parent keys exist, though they
    // have no section lines of their own.
    void subkeyAloneImpliesItsParents()
    {
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        writeBytes(store.filePath(), "[Software\\Velmora v2\\Сова]\n\"N\"=\"n\"\n");
        QVERIFY(store.keyExists(Program));
        // Со is a prefix of Сова, but not a key of its own.
        QVERIFY(!store.keyExists(Program + QStringLiteral("\\Со")));
    }

    // Every write replaces the whole file; after several writes and a delete, only settings.reg
    // remains, so no temporary or backup file is left behind.
    void writesAreAtomic()
    {
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        for (int i = 0; i < 5; ++i)
            store.writeInteger(Program, QStringLiteral("X"), i);
        store.deleteValue(Program, QStringLiteral("X"));
        const QDir folder(QFileInfo(store.filePath()).absolutePath());
        // Hidden entries are listed too, so a leftover dot-file would be caught.
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("settings.reg")});
    }

    // Two ways a file cannot be used: a folder stands in its place, or it is larger than the store
    // will read.
    void unusableFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder in its place") << "folder";
        QTest::newRow("too large") << "too large";
    }

    // Reads as empty; a write refuses to replace what it could not read, and names the file.
    void unusableFile()
    {
        QFETCH(QString, kind);
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        if (kind == "folder") {
            // A folder at the settings path can neither be read nor replaced by the file.
            QVERIFY(QDir().mkpath(store.filePath()));
        } else {
            writeBytes(store.filePath(), "[Software\\Velmora v2]\n\"X\"=dword:00000001\n");
            QFile file(store.filePath());
            // Resizing pads the file with zero bytes to one byte over the limit; its good first
            // lines must still be ignored.
            QVERIFY(file.resize(settings::MaxSettingsFileBytes + 1));
        }
        // An unusable file reads as if it were empty: no keys and no values.
        QVERIFY(!store.keyExists(Program));
        QCOMPARE(store.readInteger(Program, QStringLiteral("X")), std::nullopt);
        // The write is refused, since rewriting would replace settings the store could not read.
        const QString error = errorOf([&] { store.writeInteger(Program, QStringLiteral("X"), 2); });
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось сохранить настройки в файл «") +
                                  store.filePath() + QStringLiteral("»")),
                 qPrintable(error));
        // The oversized file is left at its size, showing it was not replaced.
        if (kind == "too large")
            QCOMPARE(QFileInfo(store.filePath()).size(), settings::MaxSettingsFileBytes + 1);
    }

    // A write cut short by a file size limit (as on a full disk) must fail, say why in
    // Russian and keep the old file, not put the cut file in its place.
    void shortWriteKeepsTheOldFile()
    {
        testsupport::IsolatedEnvironment env;
        const QString path = env.configHome() + QStringLiteral("/velmora/settings.reg");
        // The store is given its path explicitly rather than taking the default.
        SettingsStore store(path);
        store.writeString(Program, QStringLiteral("Текущий-персонаж"), QStringLiteral("Сова"));
        const QByteArray before = fileBytes(path);

        // The lambda runs under a file size limit of 4096 bytes, so the write meets the same short
        // write a full disk would cause.
        QCOMPARE(testsupport::withFileSizeLimit(
                     4096,
                     [&] {
                         const QString error = errorOf([&] {
                             // 8000 Ж characters take 16000 bytes in UTF-8, well past the
                             // 4096-byte limit.
                             store.writeString(Program, QStringLiteral("Текст-приветствия"),
                                               QString(8000, u'Ж'));
                         });
                         // The error must be exactly the fixed prefix with the path, followed by
                         // the Russian reason that the file is too large.
                         return error == QStringLiteral("Не удалось сохранить "
                                                        "настройки в файл «") +
                                             path +
                                             QStringLiteral("»: файл слишком "
                                                            "велик.");
                     }),
                 0);
        // The old file stays in place, so the cut-short file never replaced it.
        QCOMPARE(fileBytes(path), before);
        // The store's state after the failure still matches the file, holding the earlier value.
        QCOMPARE(store.readString(Program, QStringLiteral("Текущий-персонаж")),
                 std::optional<QString>(QStringLiteral("Сова")));
    }

    // What the reader would refuse is never written: the settings it holds would be lost at
    // the next start.
    void writerRefusesWhatTheReaderRefuses()
    {
        testsupport::IsolatedEnvironment env;
        SettingsStore store;
        store.writeString(Program, QStringLiteral("Текущий-персонаж"), QStringLiteral("Сова"));
        const QByteArray before = fileBytes(store.filePath());
        const QString error = errorOf([&] {
            // Each Ж takes two bytes in UTF-8, so MaxSettingsFileBytes / 2 of them alone fill the
            // whole limit, and the rest of the file pushes it over.
            store.writeString(Program, QStringLiteral("Текст-приветствия"),
                              QString(settings::MaxSettingsFileBytes / 2, u'Ж'));
        });
        // The writer checks the size before writing and gives its own reason, that the settings
        // would take more than 4 MiB, instead of producing a file the reader would refuse.
        QCOMPARE(error, QStringLiteral("Не удалось сохранить настройки в файл «") +
                            store.filePath() +
                            QStringLiteral("»: настройки заняли бы больше 4 МиБ."));
        QCOMPARE(fileBytes(store.filePath()), before);
        // Just below the limit is written and read back.
        const QString largest(settings::MaxSettingsFileBytes / 2 - 1000, u'Ж');
        // 1000 characters fewer leave 2000 bytes for the section line, the other value and the
        // escaping, so the file stays under the limit.
        store.writeString(Program, QStringLiteral("Текст-приветствия"), largest);
        QCOMPARE(store.readString(Program, QStringLiteral("Текст-приветствия")), largest);
    }

    // The copy of a damaged file is as private as the file.
    void damagedCopyKeepsTheMode_data()
    {
        // Permission bits of the settings file before a damaged-file rewrite.
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("readable by all") << 0644;
    }

    void damagedCopyKeepsTheMode()
    {
        QFETCH(int, mode);
        testsupport::IsolatedEnvironment env;
        RecordedMessages recorded;
        SettingsStore store;
        // The garbage line makes the file damaged, so the write below has to copy it first.
        writeBytes(store.filePath(), "[Software\\Velmora v2]\ngarbage\n");
        // The settings file gets the tested permission bits before the write.
        QVERIFY(::chmod(QFile::encodeName(store.filePath()).constData(),
                        static_cast<mode_t>(mode)) == 0);
        // This write makes the .damaged copy and then replaces the file.
        store.writeInteger(Program, QStringLiteral("X"), 1);
        struct stat copy = {};
        QVERIFY(::stat(QFile::encodeName(store.damagedCopyPath()).constData(), &copy) == 0);
        // The copy has the file's permission bits, not the process's default mode.
        QCOMPARE(static_cast<int>(copy.st_mode & 0777), mode);
        struct stat file = {};
        QVERIFY(::stat(QFile::encodeName(store.filePath()).constData(), &file) == 0);
        // The replaced file keeps its mode too, even though the write puts a new file in its
        // place.
        QCOMPARE(static_cast<int>(file.st_mode & 0777), mode);
    }

    // Without HOME the files go to the account's home, never below the root folder.
    void homeFromThePasswordDatabase()
    {
        testsupport::IsolatedEnvironment env;
        // Both variables are saved and put back before any check, so a failing check, which
        // returns early, cannot leave the process without them.
        const QByteArray home = qgetenv("HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        const QString path = SettingsStore::defaultFilePath();
        // Read while HOME is unset, so this value can only come from the password database.
        const QString userHome = settings::userHome();
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
        // The account's home directory from the password database, looked up by the real user ID.
        const passwd* account = getpwuid(getuid());
        QVERIFY(account);
        // cleanPath drops a trailing slash and the like, so the compared paths have one form.
        const QString expected = QDir::cleanPath(QFile::decodeName(account->pw_dir));
        QCOMPARE(userHome, expected);
        QCOMPARE(path, expected + QStringLiteral("/.config/velmora/settings.reg"));
    }

    void unwritableFolder()
    {
        testsupport::IsolatedEnvironment env;
        // A file where the settings folder should be.
        writeBytes(env.configHome() + QStringLiteral("/velmora"), "not a folder");
        SettingsStore store;
        // A file where the settings folder belongs makes creating the folder fail, and with it the
        // write.
        const QString error = errorOf([&] { store.createKey(Program); });
        // The reason in Russian, not the system's English text.
        QCOMPARE(error, QStringLiteral("Не удалось сохранить настройки в файл «%1»: не удалось "
                                       "создать папку «%2» (такой файл уже есть).")
                            .arg(store.filePath(), env.configHome() + QStringLiteral("/velmora")));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
