// The real characters beside the repository: key figures, every image against the hashes of
// an independent decoder, and composed frames against hashes recorded from checked renders.

#include "acs/CharacterFile.h"
#include "acs/Composer.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>
#include <map>

namespace {

constexpr uint16_t English = 0x0409;
constexpr uint16_t Russian = 0x0419;

// Lower-case hexadecimal SHA-256 of the bytes, the form used by the .hashes files and by the
// expected frame hashes.
QByteArray sha256(const std::vector<uint8_t>& bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex();
}

// Only returns the shared character's path, empty when it is not found; each caller checks for the
// empty result and calls QSKIP itself.
QString pathOrSkip(const QString& fileName)
{
    return testsupport::sharedCharacter(fileName);
}

} // namespace

class RealCharactersTest : public QObject
{
    Q_OBJECT

private slots:
    void figures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("animations");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("sounds");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("states");
        QTest::addColumn<int>("overlays");
        // Values follow the column order: file, English and Russian names, width, height,
        // animation count, total frames, images, sounds, flags, states and total overlays; Genie
        // is 128×128 with 76 animations holding 967 frames.
        QTest::newRow("Genie") << "Genie.acs"
                               << "Genie"
                               << "Джинн" << 128 << 128 << 76 << 967 << 591 << 14 << 0x110220u << 16
                               << 217;
        QTest::newRow("Dot") << "Dot.acs"
                             << "The Dot"
                             << "Колобок" << 124 << 93 << 36 << 887 << 961 << 18 << 0x210u << 11
                             << 0;
        QTest::newRow("Otacon") << "Otacon.acs"
                                << "Otacon"
                                << "Otacon" << 96 << 140 << 19 << 49 << 30 << 0 << 0x220u << 5 << 0;
        QTest::newRow("Hoss") << "Hoss.acs"
                              << "hoss"
                              << "hoss" << 336 << 452 << 1 << 1 << 7 << 0 << 0x220u << 3 << 7;
    }
    void figures()
    {
        QFETCH(QString, file);
        const QString path = pathOrSkip(file);
        if (path.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(file)));
        // QFile::encodeName gives the path in the local file-system encoding, so paths outside
        // ASCII still open.
        const auto character = acs::CharacterFile::open(QFile::encodeName(path).toStdString());
        const acs::CharacterInfo& info = character.info();
        QFETCH(QString, english);
        QCOMPARE(QString::fromStdU16String(character.name(English)), english);
        QFETCH(QString, russian);
        QCOMPARE(QString::fromStdU16String(character.name(Russian)), russian);
        QFETCH(int, width);
        QFETCH(int, height);
        QCOMPARE(int(info.width), width);
        QCOMPARE(int(info.height), height);
        QFETCH(uint, flags);
        QCOMPARE(info.flags, flags);
        // Voice info must be present exactly when the VoiceOn bit is set, and balloon info exactly
        // when BalloonOff is clear; the flags are compared first, so a mismatch there points at
        // the info rather than the flags.
        QCOMPARE(info.voice.has_value(), (flags & acs::VoiceOn) != 0);
        QCOMPARE(info.balloon.has_value(), (flags & acs::BalloonOff) == 0);
        QFETCH(int, states);
        QCOMPARE(int(info.states.size()), states);
        QFETCH(int, animations);
        QFETCH(int, images);
        QFETCH(int, sounds);
        QCOMPARE(int(character.animations().size()), animations);
        QCOMPARE(int(character.imageCount()), images);
        QCOMPARE(int(character.soundCount()), sounds);

        int frameCount = 0;
        int overlayCount = 0;
        // readAnimation throws for an animation without frames, so summing over every index
        // requires each of these four files to have none.
        for (size_t i = 0; i < character.animations().size(); ++i) {
            const acs::Animation animation = character.readAnimation(i);
            frameCount += int(animation.frames.size());
            for (const auto& frame : animation.frames)
                overlayCount += int(frame.overlays.size());
        }
        QFETCH(int, frames);
        QFETCH(int, overlays);
        QCOMPARE(frameCount, frames);
        QCOMPARE(overlayCount, overlays);
        // Every state names animations that exist (compared ignoring case).
        for (const auto& state : info.states) {
            for (const auto& name : state.animations)
                QVERIFY2(character.findAnimation(name),
                         qPrintable(QString::fromStdU16String(name)));
        }
        for (size_t i = 0; i < character.soundCount(); ++i) {
            const auto sound = character.readSound(i);
            // Each sound must be longer than 12 bytes and begin with the RIFF tag that opens a
            // wave file.
            QVERIFY(sound.size() > 12);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(sound.data()), 4), "RIFF");
        }
    }

    void genieStatesAndVoice()
    {
        const QString path = pathOrSkip(QStringLiteral("Genie.acs"));
        if (path.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(QStringLiteral("Genie.acs"))));
        const auto genie = acs::CharacterFile::open(QFile::encodeName(path).toStdString());
        // operator[] inserts an empty list for a missing state, so a state the file lacks fails
        // the comparisons below instead of throwing.
        std::map<std::u16string, std::vector<std::u16string>> states;
        for (const auto& state : genie.info().states)
            states[state.name] = state.animations;
        QCOMPARE(states[u"SHOWING"], std::vector<std::u16string>{u"SHOW"});
        QCOMPARE(states[u"HIDING"], std::vector<std::u16string>{u"HIDE"});
        QCOMPARE(states[u"IDLINGLEVEL3"], (std::vector<std::u16string>{u"IDLE3_1", u"IDLE3_2"}));
        // Expects 30 localized entries, a tray icon and a full 256-entry palette.
        QCOMPARE(genie.info().localized.size(), size_t(30));
        QVERIFY(genie.info().trayIcon.has_value());
        QCOMPARE(genie.info().palette.size(), size_t(256));
        QCOMPARE(genie.info().balloon->fontFace, std::u16string(u"MS Sans Serif"));
        // Lookup ignores case, so both spellings must give the same index.
        QCOMPARE(genie.findAnimation(u"greet"), genie.findAnimation(u"GREET"));
    }

    void everyImageMatchesItsHash_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Genie", "Dot", "Otacon", "Hoss"})
            QTest::newRow(name) << name;
    }
    void everyImageMatchesItsHash()
    {
        QFETCH(QString, name);
        const QString path = pathOrSkip(name + QStringLiteral(".acs"));
        const QString hashesPath = pathOrSkip(name + QStringLiteral(".hashes"));
        if (path.isEmpty() || hashesPath.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(name + QStringLiteral(".acs"))));
        QFile hashes(hashesPath);
        QVERIFY(hashes.open(QIODevice::ReadOnly));
        // trimmed() drops the final newline, so the split yields one line per image with no empty
        // last entry; the line count must then equal imageCount.
        const QList<QByteArray> lines = hashes.readAll().trimmed().split('\n');
        const auto character = acs::CharacterFile::open(QFile::encodeName(path).toStdString());
        QCOMPARE(size_t(lines.size()), character.imageCount());
        for (size_t i = 0; i < character.imageCount(); ++i) {
            const acs::Image image = character.readImage(i);
            // Each line is the index, width, height and pixel hash, or the index with "0 0 none"
            // for an image marked absent; a 128×128 image 3 gives "3 128 128 " followed by 64 hex
            // digits.
            const QByteArray line =
                image.present
                    ? QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(image.width) +
                          ' ' + QByteArray::number(image.height) + ' ' + sha256(image.pixels)
                    : QByteArray::number(qulonglong(i)) + " 0 0 none";
            // The stored line is trimmed as well, so a trailing carriage return or space does not
            // fail the match.
            QCOMPARE(line, lines[qsizetype(i)].trimmed());
        }
    }

    // Decoded lengths in sample frames: PCM's whole data; ADPCM's every block, a partial last
    // one included, cut to the fact chunk's count when that is fewer.
    void soundLengths_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sound");
        QTest::addColumn<int>("frames");
        QTest::newRow("Dot 0, shorter than one block") << "Dot.acs" << 0 << 256;
        QTest::newRow("Dot 1, partial last block") << "Dot.acs" << 1 << 6874;
        QTest::newRow("Dot 14, whole blocks") << "Dot.acs" << 14 << 37444;
        QTest::newRow("Genie 0, fact beyond the blocks") << "Genie.acs" << 0 << 8000;
        QTest::newRow("Genie 9, 512-byte blocks") << "Genie.acs" << 9 << 24288;
        QTest::newRow("Genie 5, 8-bit PCM") << "Genie.acs" << 5 << 4211;
        QTest::newRow("Genie 8, 16-bit PCM") << "Genie.acs" << 8 << 4184;
    }
    void soundLengths()
    {
        QFETCH(QString, file);
        QFETCH(int, sound);
        QFETCH(int, frames);
        const QString path = pathOrSkip(file);
        if (path.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(file)));
        const auto character = acs::CharacterFile::open(QFile::encodeName(path).toStdString());
        QCOMPARE(character.decodeSound(size_t(sound)).frames(), size_t(frames));
    }

    // Every ADPCM sound keeps exactly its fact chunk's count, or all its blocks' samples when
    // they are fewer (whole blocks hold the format's samples per block; a partial block two
    // plus two per byte after its seven-byte header).
    void everyAdpcmSoundKeepsItsFactCount_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Genie") << "Genie.acs";
        QTest::newRow("Dot") << "Dot.acs";
    }
    void everyAdpcmSoundKeepsItsFactCount()
    {
        QFETCH(QString, file);
        const QString path = pathOrSkip(file);
        if (path.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(file)));
        const auto character = acs::CharacterFile::open(QFile::encodeName(path).toStdString());
        int adpcm = 0;
        for (size_t i = 0; i < character.soundCount(); ++i) {
            const acs::WaveLayout layout = character.readSoundLayout(i);
            if (layout.encoding != acs::WaveEncoding::MsAdpcm)
                continue;
            ++adpcm;
            // Every ADPCM sound here must be mono and carry a fact count; the length formula below
            // counts two samples per data byte, which holds for one channel.
            QVERIFY(layout.channels == 1 && layout.factFrames);
            const std::vector<uint8_t> bytes = character.readSound(i);
            const QByteArray wave(reinterpret_cast<const char*>(bytes.data()),
                                  qsizetype(bytes.size()));
            const qsizetype format = wave.indexOf("fmt ");
            // The samples-per-block field starts 26 bytes past the "fmt " tag, after the 8-byte
            // chunk header and the 18-byte base wave format, and is read little-endian from two
            // bytes.
            const int samplesPerBlock = uint8_t(wave[format + 26]) | uint8_t(wave[format + 27])
                                                                         << 8;
            const size_t rest = layout.dataSize % layout.blockAlign;
            // With blockAlign 256, 500 samples per block and 1000 data bytes, 3 whole blocks give
            // 1500 samples and the 232 bytes left give 2 + 225 × 2 = 452, so 1952; a rest under 7
            // bytes adds nothing.
            const size_t blocks = layout.dataSize / layout.blockAlign * size_t(samplesPerBlock) +
                                  (rest >= 7 ? 2 + (rest - 7) * 2 : 0);
            // The decoded length must be the smaller of the fact count and the samples the blocks
            // hold.
            QCOMPARE(character.decodeSound(i).frames(),
                     std::min<size_t>(*layout.factFrames, blocks));
        }
        // Fails a file with no ADPCM sounds at all, which would otherwise pass without checking
        // anything.
        QVERIFY(adpcm > 0);
    }

    void composedFrames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("animation");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("mouth"); // -1: not speaking
        QTest::addColumn<QByteArray>("hash");
        QTest::newRow("Genie Greet 3")
            << "Genie.acs"
            << "Greet" << 3 << -1
            << QByteArray("df11e19f0ec9e1085a6c8b05c072ec5b1056d18891ddd8a36c6269ce914adfb0");
        QTest::newRow("Genie speaking")
            << "Genie.acs"
            << "RestPose" << 0 << 1
            << QByteArray("24a7535b811324e2807abfa47c124b19b8f6ca4fb82c6cc1b78be9e0b2323217");
        QTest::newRow("Dot Wave 4")
            << "Dot.acs"
            << "Wave" << 4 << -1
            << QByteArray("72466cd9d5565f5ac1e2f542523cf846cae7c4a2cc7f170727a17c00c7dbafcc");
        QTest::newRow("Hoss speaking")
            << "Hoss.acs"
            << "RestPose" << 0 << 5
            << QByteArray("02d476d2907726f0c56fc987f152b58e75fdf6fc999c3ff9ca17f3665c3460a3");
    }
    void composedFrames()
    {
        QFETCH(QString, file);
        QFETCH(QString, animation);
        QFETCH(int, frame);
        QFETCH(int, mouth);
        QFETCH(QByteArray, hash);
        const QString path = pathOrSkip(file);
        if (path.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(file)));
        const auto character = acs::CharacterFile::open(QFile::encodeName(path).toStdString());
        const auto index = character.findAnimation(animation.toStdU16String());
        QVERIFY(index);
        const acs::Animation anim = character.readAnimation(*index);
        const acs::Frame& f = anim.frames.at(size_t(frame));
        const acs::MouthOverlay* overlay = nullptr;
        // Picks the overlay whose mouth equals the row's value, the last one if several do; with
        // -1 nothing matches, and the next check requires an overlay exactly when a mouth was
        // asked for.
        for (const auto& candidate : f.overlays) {
            if (int(candidate.mouth) == mouth)
                overlay = &candidate;
        }
        QCOMPARE(overlay != nullptr, mouth >= 0);
        std::map<uint32_t, acs::Image> images;
        // Decodes each image at most once and caches it by index; an index past imageCount or an
        // image marked absent gives nullptr to composeFrame.
        const auto lookup = [&](uint32_t i) -> const acs::Image* {
            if (i >= character.imageCount())
                return nullptr;
            auto it = images.find(i);
            if (it == images.end())
                it = images.emplace(i, character.readImage(i)).first;
            return it->second.present ? &it->second : nullptr;
        };
        const acs::CharacterInfo& info = character.info();
        const acs::Canvas canvas =
            acs::composeFrame(f, lookup, info.width, info.height, info.transparentIndex, overlay);
        // Only the palette indices are hashed, so the palette itself plays no part in the
        // comparison.
        QCOMPARE(sha256(canvas.indices), hash);
    }
};

QTEST_GUILESS_MAIN(RealCharactersTest)
#include "RealCharactersTest.moc"
