// The name-only read: the name CharacterFile gives, and exactly the files CharacterFile::open
// takes. Compared on real characters, the fuzzing seeds and crashers, every prefix and every
// damaged byte of a small file, tighter limits, tables far apart, and files on disk.

#include "NameVerdicts.h"
#include "SampleCharacter.h"
#include "acs/Writer.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Bytes = std::vector<uint8_t>;
using acstest::get32;
using acstest::put32;

namespace {

// Every comparison below runs once for each ID here, 0x0000 included, so the name-only read has to
// match the full reader's choice of language and not only its accept-or-refuse verdict.
constexpr uint16_t Languages[] = {0x0409, 0x0419, 0x0809, 0x0407, 0x0000};

// Writes the shared sample character to bytes in memory, so each test damages or rearranges its
// own fresh copy of a file the writer produced.
Bytes sample()
{
    return acs::writeCharacter(acstest::sampleCharacter());
}

// Returns an empty vector when the file cannot be opened, so an unreadable fuzz input is still
// compared, as zero bytes, instead of failing the row.
Bytes readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

} // namespace

// Registers ReadLimits with Qt's meta-type system, which QTest::addColumn and QFETCH need in order
// to carry it as a data column.
Q_DECLARE_METATYPE(acs::ReadLimits)

class NameReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void realCharacters_data()
    {
        QTest::addColumn<QString>("path");
        // A row whose path is empty or names no file is skipped in realCharacters rather than
        // failed, so the suite still runs without the character files.
        const QString owl = QDir(qEnvironmentVariable("VELMORA_SOURCE_DIR"))
                                .filePath("resources/characters/Owl.acs");
        QTest::newRow("the bundled owl") << owl;
        for (const char* file : {"Genie.acs", "Dot.acs", "Otacon.acs", "Hoss.acs"})
            QTest::newRow(file) << testsupport::sharedCharacter(QString::fromLatin1(file));
    }
    void realCharacters()
    {
        QFETCH(QString, path);
        if (path.isEmpty() || !QFile::exists(path))
            QSKIP("real character file not found (set VELMORA_SHARED_CHARACTERS)");
        // Opened once before the loop, so if the full reader throws on a file, the row fails
        // before any name is compared.
        const auto file = acs::CharacterFile::open(path.toStdString());
        for (const uint16_t language : Languages) {
            const auto name = acs::readNameOnly(path.toStdString(), language);
            // The name must be present and non-empty for every ID before it is compared, so two
            // empty answers cannot pass as a match.
            QVERIFY(name && !name->empty());
            QCOMPARE(QString::fromStdU16String(*name),
                     QString::fromStdU16String(file.name(language)));
        }
    }

    // The reader fuzzer's seeds and the files that once crashed it.
    void fuzzInputs_data()
    {
        QTest::addColumn<QString>("path");
        const QDir fuzz(QDir(qEnvironmentVariable("VELMORA_SOURCE_DIR")).filePath("fuzz"));
        for (const char* folder : {"corpus/acs_reader", "crashers/acs_reader"}) {
            const QDir dir(fuzz.filePath(QString::fromLatin1(folder)));
            // Each file becomes its own row named folder/file, so a failing seed or crasher is
            // named in the output; a folder that does not exist lists nothing and adds no rows.
            for (const QString& name : dir.entryList(QDir::Files))
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(folder, name)))
                    << dir.filePath(name);
        }
    }
    void fuzzInputs()
    {
        QFETCH(QString, path);
        const Bytes bytes = readAll(path);
        for (const uint16_t language : Languages)
            QCOMPARE(acstest::nameOnlyVerdict(bytes, language),
                     acstest::openVerdict(bytes, language));
    }

    // Every prefix of the file, and every byte of it changed in three ways: the counts, sizes,
    // flags and locators of the tables included.
    void damagedSample()
    {
        const Bytes whole = sample();
        int refused = 0;
        // Sizes run from 0 to one byte short of the whole file, so every truncation is tried, the
        // empty file included.
        for (size_t size = 0; size < whole.size(); ++size) {
            const Bytes prefix(whole.begin(), whole.begin() + ptrdiff_t(size));
            QCOMPARE(acstest::nameOnlyVerdict(prefix, 0x0409),
                     acstest::openVerdict(prefix, 0x0409));
        }
        for (size_t at = 0; at < whole.size(); ++at) {
            // Each byte is XORed with 0x01, 0x80 and 0xFF in turn, flipping its lowest bit, its
            // highest bit and all eight; a byte 0x2A becomes 0x2B, 0xAA and 0xD5.
            for (const uint8_t change : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
                Bytes damaged = whole;
                damaged[at] ^= change;
                // The damage loop looks up 0x0419 while the prefix loop uses 0x0409, so the two
                // loops go through different language entries.
                const QString verdict = acstest::openVerdict(damaged, 0x0419);
                QVERIFY2(acstest::nameOnlyVerdict(damaged, 0x0419) == verdict,
                         qPrintable(QStringLiteral("byte %1 ^ %2: open gives %3")
                                        .arg(at)
                                        .arg(change)
                                        .arg(verdict)));
                refused += verdict == QLatin1String("refused");
            }
        }
        QVERIFY(refused > 100); // the damage reached the checks, not only the pictures
    }

    void limits_data()
    {
        QTest::addColumn<acs::ReadLimits>("limits");
        QTest::addColumn<bool>("opens");
        QTest::newRow("defaults") << acs::ReadLimits{} << true;
        acs::ReadLimits strings;
        strings.maxStringUnits = 12; // the balloon's font face has 13
        QTest::newRow("string") << strings << false;
        acs::ReadLimits canvas;
        // 24 * 16 - 1 = 383 bytes, one below 384; the row expects open to refuse the sample under
        // this limit.
        canvas.maxImageBytes = 24 * 16 - 1;
        QTest::newRow("canvas") << canvas << false;
    }
    void limits()
    {
        QFETCH(acs::ReadLimits, limits);
        QFETCH(bool, opens);
        const Bytes bytes = sample();
        // First checks that the limits change open's verdict the way the row says, so the equality
        // after it also covers refusals caused by the limits, not only by damage.
        QCOMPARE(acstest::openVerdict(bytes, 0x0409, limits) != QLatin1String("refused"), opens);
        QCOMPARE(acstest::nameOnlyVerdict(bytes, 0x0409, limits),
                 acstest::openVerdict(bytes, 0x0409, limits));
    }

    // Tables far apart are read one by one, and checked all the same.
    void tablesApart()
    {
        Bytes bytes = sample();
        const uint32_t infoOffset = get32(bytes, 4);
        const uint32_t infoSize = get32(bytes, 8);
        // Copies the info table out, using the offset and size stored at header bytes 4 and 8.
        const Bytes info(bytes.begin() + infoOffset, bytes.begin() + infoOffset + infoSize);
        bytes.resize(bytes.size() + 10000, 0);
        // After 10000 zero bytes of padding, the header's info offset is set to the new end, where
        // the copy is then appended, so the locator now points past the padding.
        put32(bytes, 4, uint32_t(bytes.size()));
        bytes.insert(bytes.end(), info.begin(), info.end());
        QCOMPARE(acstest::nameOnlyVerdict(bytes, 0x0419), QStringLiteral("name \"Образец\""));
        QCOMPARE(acstest::openVerdict(bytes, 0x0419), QStringLiteral("name \"Образец\""));
        bytes.back() ^= 0xFF; // the last string's terminator
        QCOMPARE(acstest::nameOnlyVerdict(bytes, 0x0419), QStringLiteral("refused"));
        QCOMPARE(acstest::openVerdict(bytes, 0x0419), QStringLiteral("refused"));
    }

    // From disk: what cannot be opened as a file is left to the full reader.
    void files_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("character") << "character"
                                   << "name \"Sample\"";
        QTest::newRow("empty file") << "empty"
                                    << "refused";
        QTest::newRow("missing file") << "missing"
                                      << "refused";
        QTest::newRow("folder") << "folder"
                                << "refused";
    }
    void files()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("x.acs"));
        // The "missing" kind writes nothing, so x.acs does not exist; "folder" makes a directory
        // under that file name.
        if (kind == QLatin1String("character"))
            acs::writeCharacterFile(path.toStdString(), acstest::sampleCharacter());
        else if (kind == QLatin1String("empty"))
            QVERIFY(testsupport::writeBytes(path, ""));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        // Only the name-only read runs here, turned into the same text the comparisons above use.
        QCOMPARE(acstest::nameVerdict(acs::readNameOnly(path.toStdString(), 0x0409)), expected);
    }
};

QTEST_GUILESS_MAIN(NameReaderTest)
#include "NameReaderTest.moc"
