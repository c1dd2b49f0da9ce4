// Every real character file beside the repository, as the program meets it: refused with the
// right code, or read whole: every animation (one without frames is never played), every
// image, and every sound decoded to its length or, in a codec nothing here decodes, named.

#include "acs/CharacterFile.h"
#include "codec/LibraryDecoder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtTest>
#include <map>

class RealFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyFileReadWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("verdict");      // "loads" or the refusal's code
        QTest::addColumn<int>("emptyAnimations");  // animations without frames
        QTest::addColumn<QString>("decoded");      // sounds in other codecs, decoded: codec ×count
        QTest::addColumn<qint64>("decodedFrames"); // their length, all together
        QTest::addColumn<QString>("silent");       // sounds no decoder takes: codec ×count

        // Adds one row; the trailing arguments default to no empty animations and no decoded or
        // silent sounds, so most rows give only the file and verdict.
        const auto row = [](const char* file, const char* verdict, int empty = 0,
                            const char* decoded = "", qint64 frames = 0, const char* silent = "") {
            QTest::newRow(file) << QString::fromLatin1(file) << QString::fromLatin1(verdict)
                                << empty << QString::fromUtf8(decoded) << frames
                                << QString::fromUtf8(silent);
        };
        row("Genie.acs", "loads");
        row("Dot.acs", "loads");
        row("Otacon.acs", "loads");
        row("Hoss.acs", "loads");
        row("real/Lot.acs", "loads");
        row("real/SuperTom.acs", "loads");
        row("real/Milton.acs", "loads", 1);
        row("real/Firey.acs", "loads", 0, "IMA ADPCM ×1", 26701);
        row("real/Hearty.acs", "loads", 0, "MPEG Layer-3 ×11", 546048);
        row("real/Isabella.acs", "loads", 0, "TrueSpeech ×2", 9360);
        row("real/Woo.acs", "loads", 0, "GSM 6.10 ×2", 23574, "Voxware AC8 ×2");
        row("real/Reaper.acs", "loads", 0, "", 0, "ACELP.net ×1, Voxware AC8 ×3");
        row("real/Miku.acs", "older-format");
    }
    void everyFileReadWhole()
    {
        QFETCH(QString, file);
        const QString path = testsupport::sharedCharacter(file);
        if (path.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(file)));
        QFETCH(QString, verdict);
        std::optional<acs::CharacterFile> character;
        try {
            // If open throws acs::Error, the row ends here: the error code's name must equal the
            // verdict, so a file expected to load fails at this comparison.
            character.emplace(acs::CharacterFile::open(QFile::encodeName(path).toStdString()));
        } catch (const acs::Error& error) {
            QCOMPARE(QString::fromLatin1(acs::errorCodeName(error.code())), verdict);
            return;
        }
        // A file that opened must have been expected to load.
        QCOMPARE(QStringLiteral("loads"), verdict);

        int empty = 0;
        // Every animation is read; only EmptyAnimation is tolerated and counted, and any other
        // error fails with its message.
        for (size_t i = 0; i < character->animations().size(); ++i) {
            try {
                character->readAnimation(i);
            } catch (const acs::Error& error) {
                QVERIFY2(error.code() == acs::ErrorCode::EmptyAnimation, error.what());
                ++empty;
            }
        }
        QTEST(empty, "emptyAnimations");
        // Images are read only to show that none throws; their contents are not checked.
        for (size_t i = 0; i < character->imageCount(); ++i)
            character->readImage(i);

        std::map<std::string, int> decoded;
        std::map<std::string, int> silent;
        qint64 decodedFrames = 0;
        for (size_t i = 0; i < character->soundCount(); ++i) {
            const acs::WaveLayout layout = character->readSoundLayout(i);
            const std::string codec = acs::encodingName(layout.encoding);
            // Sounds in a codec canDecode rejects are tallied by codec name and never decoded.
            if (!codec::canDecode(layout.encoding)) {
                ++silent[codec];
                continue;
            }
            const acs::Sound sound = character->decodeSound(i, codec::decodeSound);
            QVERIFY(sound.channels == layout.channels && sound.sampleRate == layout.sampleRate);
            // Built-in decodes must give exactly the layout's frame count and are not tallied; the
            // others are counted per codec and their frames summed for the row's total.
            if (acs::decodedBuiltIn(layout.encoding)) {
                QCOMPARE(sound.frames(), layout.frames);
            } else {
                ++decoded[codec];
                decodedFrames += qint64(sound.frames());
            }
        }
        // Joins "codec ×count" in std::map key order, so a row with two codecs must list them
        // sorted by byte value; an empty map gives an empty string.
        const auto summary = [](const std::map<std::string, int>& counts) {
            QStringList parts;
            for (const auto& [codec, count] : counts)
                parts << QStringLiteral("%1 ×%2").arg(QString::fromStdString(codec)).arg(count);
            return parts.join(QStringLiteral(", "));
        };
        QTEST(summary(decoded), "decoded");
        QTEST(decodedFrames, "decodedFrames");
        QTEST(summary(silent), "silent");
    }
};

QTEST_GUILESS_MAIN(RealFilesTest)
#include "RealFilesTest.moc"
