// velmora-acs extract and build, run as separate processes: a character taken apart into a
// folder and built again is the same character; a folder edited wrongly is refused with a
// message that names the entry or file.

#include "SampleCharacter.h"
#include "acs/CharacterFile.h"
#include "acs/Writer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Outcome of one tool run. The default values mark a run that did not finish in time.
struct Result
{
    // -1 when the process did not finish within the wait; -2 when it ended abnormally (a crash);
    // otherwise its own exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Sets the value at a dotted path ("animations.0.frames.1.branches") inside a JSON value.
QJsonValue setAt(QJsonValue node, QStringList path, const QJsonValue& value)
{
    // An empty path puts `value` at this level, which ends the recursion.
    if (path.isEmpty())
        return value;
    const QString key = path.takeFirst();
    // Array keys are read as indices with `toInt()`, so "0" in "images.0" addresses the first
    // element.
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = key.toInt();
        array[index] = setAt(array[index], path, value);
        return array;
    }
    // A node that is not an object becomes an empty object, so keys missing along the path are
    // created.
    QJsonObject object = node.toObject();
    object[key] = setAt(object.value(key), path, value);
    return object;
}

} // namespace

// Runs the built velmora-acs tool as a child process against a sample character written at
// startup. It checks extract/build round trips, the palette mapping of an edited PNG, and that a
// build refuses a broken character.json.
class CharacterFolderTest : public QObject
{
    Q_OBJECT

private:
    // Path of the velmora-acs binary, found under VELMORA_BUILD_DIR.
    QString m_tool;
    // Holds the sample, every extracted folder and every rebuilt file, so all of them go away with
    // the test object.
    QTemporaryDir m_dir;
    // Written once in `initTestCase` and then extracted again by each test that needs an unedited
    // copy.
    QString m_sample;

    // The wait is two minutes, which is 120000 ms; on timeout an empty `Result` with exit code -1
    // comes back.
    Result run(const QStringList& args)
    {
        QProcess process;
        process.start(m_tool, args);
        if (!process.waitForFinished(120000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Extracts `file` into a new folder named `name`; empty on failure.
    QString extract(const QString& file, const QString& name)
    {
        // Folder names must differ between calls within one run, because every folder is made
        // inside the same `m_dir`.
        const QString folder = m_dir.filePath(name);
        const Result result = run({QStringLiteral("extract"), file, folder});
        return result.exitCode == 0 ? folder : QString();
    }

private slots:
    void initTestCase()
    {
        m_tool =
            QDir(qEnvironmentVariable("VELMORA_BUILD_DIR")).filePath(QStringLiteral("velmora-acs"));
        // Without the tool every test would fail, so the whole case stops here with the path in
        // the message.
        QVERIFY2(QFile::exists(m_tool), qPrintable(m_tool + QStringLiteral(" not built")));
        QVERIFY(m_dir.isValid());
        m_sample = m_dir.filePath(QStringLiteral("sample.acs"));
        acs::writeCharacterFile(m_sample.toStdString(), acstest::sampleCharacter());
    }

    void roundTripKeepsTheCharacter_data()
    {
        QTest::addColumn<QString>("file"); // empty: the shared file is absent
        QTest::addColumn<QString>("name");
        QTest::newRow("sample") << m_sample << QStringLiteral("sample.acs");
        // Owl ships with the source tree, so this row never skips.
        QTest::newRow("owl") << testsupport::sourceDir() +
                                    QStringLiteral("/resources/characters/Owl.acs")
                             << QStringLiteral("Owl.acs");
        // Shared files give an empty path when they are absent, and the test skips those rows.
        for (const char* name :
             {"Genie.acs", "Dot.acs", "Otacon.acs", "Hoss.acs", "real/Firey.acs", "real/Hearty.acs",
              "real/Isabella.acs", "real/Lot.acs", "real/Milton.acs", "real/Reaper.acs",
              "real/SuperTom.acs", "real/Woo.acs"})
            QTest::newRow(name) << testsupport::sharedCharacter(QLatin1String(name))
                                << QString::fromLatin1(name);
    }
    void roundTripKeepsTheCharacter()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        if (file.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(name)));
        // `baseName()` drops the folder and the extension, so "real/Firey.acs" is extracted into
        // the folder "Firey".
        const QString folder = extract(file, QFileInfo(name).baseName());
        QVERIFY(!folder.isEmpty());
        const QString rebuilt = folder + QStringLiteral(".rebuilt.acs");
        const Result built = run({QStringLiteral("build"), folder, QStringLiteral("-o"), rebuilt});
        // On failure the tool's stderr becomes the test message.
        QVERIFY2(built.exitCode == 0, built.err.constData());

        // The tool's own `hashes` and `info` listings must match byte for byte between the input
        // and the rebuilt file, and both runs must succeed.
        for (const char* command : {"hashes", "info"}) {
            const Result before = run({QLatin1String(command), file});
            const Result after = run({QLatin1String(command), rebuilt});
            QCOMPARE(before.exitCode, 0);
            QCOMPARE(after.exitCode, 0);
            QCOMPARE(after.out, before.out);
        }
        // Sounds are compared one by one for every file; a full `readAll()` comparison is done
        // only for the sample.
        const auto original = acs::CharacterFile::open(file.toStdString());
        const auto copy = acs::CharacterFile::open(rebuilt.toStdString());
        QCOMPARE(copy.soundCount(), original.soundCount());
        for (size_t i = 0; i < original.soundCount(); ++i)
            QVERIFY(copy.readSound(i) == original.readSound(i));
        // Everything else, field by field, where the whole file can be read.
        if (name == QLatin1String("sample.acs"))
            QVERIFY(copy.readAll() == original.readAll());
    }

    // A frame redrawn in an image editor and saved as a true-colour PNG: its colours are
    // mapped to the palette (the nearest one, with a warning, for a colour outside it), and
    // what is transparent becomes the transparent index.
    void anEditedImageIsMappedToThePalette()
    {
        // The edit goes into its own folder so that the sample stays unchanged for the other
        // tests.
        const QString folder = extract(m_sample, QStringLiteral("edited"));
        QVERIFY(!folder.isEmpty());
        const acs::CharacterData sample = acstest::sampleCharacter();
        // Pixel 0 uses the exact colour of palette entry 10, pixel 1 a colour one blue step away
        // from it, and pixel 2 is fully transparent.
        const acs::Rgb ten = sample.info.palette[10];
        QImage drawn(3, 1, QImage::Format_ARGB32);
        drawn.setPixel(0, 0, qRgb(ten.red, ten.green, ten.blue));
        drawn.setPixel(1, 0, qRgb(ten.red, ten.green, ten.blue + 1)); // nearest: 10
        drawn.setPixel(2, 0, qRgba(0, 0, 0, 0));
        // Saving over 0004.png replaces image 4, the one read back below.
        QVERIFY(drawn.save(folder + QStringLiteral("/images/0004.png")));
        const QString rebuilt = m_dir.filePath(QStringLiteral("edited.acs"));
        const Result built = run({QStringLiteral("build"), folder, QStringLiteral("-o"), rebuilt});
        QCOMPARE(built.exitCode, 0);
        // Only pixel 1 lies outside the palette, so the warning counts exactly one pixel.
        QVERIFY2(built.err.contains("images/0004.png: 1 pixels of colours outside the palette"),
                 built.err.constData());
        const acs::Image image = acs::CharacterFile::open(rebuilt.toStdString()).readImage(4);
        QCOMPARE(image.width, uint16_t(3));
        // The exact and the near colour both map to index 10, and the clear pixel maps to the
        // sample's transparent index.
        const std::vector<uint8_t> expected = {10, 10, sample.info.transparentIndex};
        QVERIFY(image.pixels == expected);
    }

    void wrongFolderIsRefused_data()
    {
        // The value column is JSON text and the message column is a piece the tool's stderr must
        // contain.
        QTest::addColumn<QString>("path"); // where in character.json the value goes
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing frame image")
            << "images.0" << QByteArray("\"images/0099.png\"")
            << QByteArray("images/0099.png: missing (images[0] of character.json)");
        QTest::newRow("frame names no image")
            << "animations.0.frames.0.images.0.image" << QByteArray("7")
            << QByteArray("character.json: character.animations[0].frames[0].images[0].image: no "
                          "image 7 (the images list has 5)");
        QTest::newRow("unknown return animation")
            << "animations.0.return" << QByteArray("\"Nowhere\"")
            << QByteArray("character.json: character.animations[0].return: no animation named "
                          "\"Nowhere\"");
        QTest::newRow("probabilities over 100")
            << "animations.0.frames.1.branches"
            << QByteArray(R"([{"frame": 0, "probability": 60}, {"frame": 1, "probability": 50}])")
            << QByteArray("character.animations[0].frames[1].branches: the probabilities add up "
                          "to 110, more than 100");
        QTest::newRow("branch to no frame")
            << "animations.0.frames.1.branches.0.frame" << QByteArray("2")
            << QByteArray("branches[0].frame: no frame 2 (the animation has 2)");
        // One colour plus 256 more makes 257 entries, one over the limit named in the expected
        // message.
        QByteArray colours = "[\"#000000\"";
        for (int i = 0; i < 256; ++i)
            colours += ", \"#000000\"";
        QTest::newRow("palette over 256 colours")
            << "palette" << colours + ']'
            << QByteArray("character.json: character.palette: 257 colours, at most 256");
        QTest::newRow("colour not a colour")
            << "balloon.text" << QByteArray("\"red\"")
            << QByteArray("character.balloon.text: must be a colour like #1a2b3c");
        QTest::newRow("unknown mouth")
            << "animations.0.frames.1.mouths.0.mouth" << QByteArray("\"smile\"")
            << QByteArray("\"smile\" is none of closed, wide1");
    }
    void wrongFolderIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, message);
        // The data tag names the folder, so each row edits a fresh copy of the sample.
        const QString folder =
            extract(m_sample, QStringLiteral("wrong-") + QTest::currentDataTag());
        QVERIFY(!folder.isEmpty());
        QFile manifest(folder + QStringLiteral("/character.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        // A document holds only an array or an object, so the value is wrapped in brackets and
        // taken back out as element 0. This lets a number or a string be parsed too.
        const QJsonValue edited = setAt(QJsonDocument::fromJson(manifest.readAll()).object(),
                                        path.split(QLatin1Char('.')),
                                        QJsonDocument::fromJson("[" + value + "]").array()[0]);
        manifest.close();
        // The manifest is truncated and written again in full with the edited object.
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        manifest.write(QJsonDocument(edited.toObject()).toJson());
        manifest.close();

        const QString output = m_dir.filePath(QStringLiteral("refused.acs"));
        const Result result = run({QStringLiteral("build"), folder, QStringLiteral("-o"), output});
        // Exit code 1 shows that the tool refused the folder rather than crashing (-2) or hanging
        // (-1).
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(message), result.err.constData());
        // Exactly one newline means that stderr holds the refusal alone, with no other output.
        QCOMPARE(result.err.count('\n'), 1);
        // A refused build must leave no output file behind.
        QVERIFY(!QFile::exists(output));
    }
};

QTEST_GUILESS_MAIN(CharacterFolderTest)
#include "CharacterFolderTest.moc"
