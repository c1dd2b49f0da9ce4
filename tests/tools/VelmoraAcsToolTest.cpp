// The velmora-acs tool, run as a separate process from the build folder.

#include "ImaSamples.h"
#include "SampleCharacter.h"
#include "WaveSamples.h"
#include "acs/WaveDecoder.h"
#include "acs/Writer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using acstest::Bytes;
using acstest::Samples;

// Registering both vector types lets QTest::addColumn and QFETCH carry them as data columns; the
// data-driven tests below rely on it.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Samples)

namespace {

// A sound in a codec nothing here decodes (Voxware AC8).
Bytes voxwareWave()
{
    using namespace acstest;
    // Starts from a mono 16-bit PCM format block at 8000 Hz, which matches the "8000 Hz, 1
    // channel" that info prints for sound 4.
    Bytes format = pcmFormat(1, 16, 8000);
    // Overwriting the first byte of the format block changes the format code away from PCM. The
    // codec becomes one the tool reports as undecodable, while the rest of the block stays well
    // formed.
    format[0] = 0x70;
    // Twenty-four bytes of 1 give the data chunk a body; since this codec is never decoded, their
    // values do not matter.
    return riffWave({waveChunk("fmt ", format), waveChunk("data", Bytes(24, 1))});
}

// An 8-bit PCM sound of three samples followed by twelve bytes that form no chunk.
Bytes pcmWithStrayBytes()
{
    using namespace acstest;
    // The trailing bytes begin with a "LIST" header whose size field claims 100 bytes while only
    // four follow, so they cannot be read as a chunk; check reports them as twelve stray bytes.
    return riffWave({waveChunk("fmt ", pcmFormat(1, 8)), waveChunk("data", {0x00, 0x80, 0xFF})},
                    {'L', 'I', 'S', 'T', 100, 0, 0, 0, 'I', 'N', 'F', 'O'});
}

// Joins a full ADPCM block with a partial one, and their expected samples, in the same order.
template <typename T> std::vector<T> concat(const std::vector<T>& a, const std::vector<T>& b)
{
    std::vector<T> all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// Outcome of one run of the tool. exitCode stays at -1 when the process does not finish in time,
// and run sets -2 when it crashes, so any value below zero means no normal exit.
struct Result
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class VelmoraAcsToolTest : public QObject
{
    Q_OBJECT

private:
    // Full path of the built executable, set once in initTestCase.
    QString m_tool;
    // Holds every file the tests write; QTemporaryDir removes it with its contents when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // The unchanged sample character, used by render, strip, info and the bad-input rows.
    QString m_sample;
    QString m_withSounds; // the sample with the sounds below

    // Each call overwrites the same "one-sound.acs", so the returned path holds the latest sound
    // only until the next call; checkSounds runs the tool on it before that.
    QString characterWithSound(const Bytes& sound)
    {
        acs::CharacterData character = acstest::sampleCharacter();
        character.sounds = {sound};
        return writeFile(QStringLiteral("one-sound.acs"), acs::writeCharacter(character));
    }

    // Standard output and error are read separately, so tests can match the report and the error
    // line apart.
    Result run(const QStringList& args)
    {
        QProcess process;
        process.start(m_tool, args);
        // Thirty seconds bounds a hung tool; returning an empty Result leaves exitCode at -1,
        // which every exit-code comparison rejects.
        if (!process.waitForFinished(30000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Returns the full path inside the temporary folder, or an empty string when the file cannot
    // be opened.
    QString writeFile(const QString& name, const std::vector<uint8_t>& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

private slots:
    void initTestCase()
    {
        // The build folder comes from the environment, so the test finds the tool wherever the
        // build tree lives; an unset variable leaves the path relative to the working folder.
        m_tool =
            QDir(qEnvironmentVariable("VELMORA_BUILD_DIR")).filePath(QStringLiteral("velmora-acs"));
        // Stops the run at once when the tool is absent, instead of letting each test fail on a
        // process that never starts.
        QVERIFY2(QFile::exists(m_tool), qPrintable(m_tool + QStringLiteral(" not built")));
        QVERIFY(m_dir.isValid());
        m_sample = writeFile(QStringLiteral("sample.acs"),
                             acs::writeCharacter(acstest::sampleCharacter()));
        // The order of these sounds fixes their indexes: soundWritesDecodedPcm asks for 0 to 2,
        // and infoListsSounds expects exactly 0 to 4 in this order.
        acs::CharacterData character = acstest::sampleCharacter();
        character.sounds = {
            pcmWithStrayBytes(),
            acstest::adpcmWave(1, 11, std::nullopt,
                               concat(acstest::MonoBlock, acstest::MonoPartialBlock)),
            acstest::adpcmWave(2, 16, 4, acstest::StereoBlock),
            codectest::imaWave({{1000}, {-2000}}),
            voxwareWave(),
        };
        m_withSounds = writeFile(QStringLiteral("sounds.acs"), acs::writeCharacter(character));
    }

    // index selects a sound in m_withSounds; rate, channels and samples describe the 16-bit PCM
    // file the tool must write for it.
    void soundWritesDecodedPcm_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<Samples>("samples");
        // 8-bit WAV samples are unsigned, centred on 128 and scaled by 256: (0-128)*256 = -32768,
        // (128-128)*256 = 0 and (255-128)*256 = 32512.
        QTest::newRow("8-bit PCM") << 0 << 11025 << 1 << Samples{-32768, 0, 32512};
        QTest::newRow("ADPCM, partial last block")
            << 1 << 8000 << 1 << concat(acstest::MonoBlockSamples, acstest::MonoPartialSamples);
        QTest::newRow("stereo ADPCM") << 2 << 8000 << 2 << acstest::StereoBlockSamples;
    }
    void soundWritesDecodedPcm()
    {
        QFETCH(int, index);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(Samples, samples);
        const QString out = m_dir.filePath(QStringLiteral("sound.wav"));
        const Result result = run({QStringLiteral("sound"), m_withSounds, QString::number(index),
                                   QStringLiteral("-o"), out});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::span<const uint8_t> wave(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            size_t(bytes.size()));
        // The written file is read back with the library's own parser, so the test checks the
        // format of the tool's output rather than its text.
        const acs::WaveLayout layout = acs::readWaveLayout(wave);
        QCOMPARE(layout.encoding, acs::WaveEncoding::Pcm);
        QCOMPARE(layout.bitsPerSample, 16);
        QCOMPARE(int(layout.sampleRate), rate);
        QCOMPARE(int(layout.channels), channels);
        // A written file must end at its data chunk, unlike the source of sound 0, which carries
        // twelve stray bytes.
        QCOMPARE(layout.strayBytes, 0u);
        QCOMPARE(acs::decodeWave(wave).samples, samples);
    }

    void infoListsSounds()
    {
        const Result result = run({QStringLiteral("info"), m_withSounds});
        QCOMPARE(result.exitCode, 0);
        // endsWith requires the sound list to be the last thing printed and checks it whole,
        // including the undecodable sound, which is shown as silent rather than skipped.
        QVERIFY2(result.out.endsWith("Sound list:\n"
                                     "  0: PCM 8-bit, 11025 Hz, 1 channel, 3 samples\n"
                                     "  1: Microsoft ADPCM, 8000 Hz, 1 channel, 16 samples\n"
                                     "  2: Microsoft ADPCM, 8000 Hz, 2 channels, 4 samples\n"
                                     "  3: IMA ADPCM, 8000 Hz, 1 channel, 130 samples\n"
                                     "  4: Voxware AC8, 8000 Hz, 1 channel, cannot be decoded: "
                                     "silent\n"),
                 result.out.constData());
    }

    // Stray bytes after a sound's data, or a codec nothing decodes, are notes; a sound whose
    // data cannot be decoded is a problem.
    void checkSounds_data()
    {
        // exitCode is 1 when check finds a problem and 0 when it finds only notes; line is a piece
        // of text expected somewhere in standard output.
        QTest::addColumn<Bytes>("sound");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");
        QTest::newRow("stray bytes after the data")
            << pcmWithStrayBytes() << 0
            << "note: sound 0: 12 stray bytes after the data chunk\nclean: 0 problems, 1 notes";
        // The first byte of an ADPCM block picks the coefficient pair; 7 names a pair beyond those
        // available, which check reports as a bad value.
        Bytes badPredictor = acstest::MonoBlock;
        badPredictor[0] = 7;
        QTest::newRow("ADPCM predictor beyond the pairs")
            << acstest::adpcmWave(1, 11, std::nullopt, badPredictor) << 1 << "[bad-value]";
        Bytes cut = acstest::adpcmWave(1, 11, std::nullopt, acstest::MonoBlock);
        // Dropping the final three bytes of the whole wave leaves the data chunk shorter than its
        // header says.
        cut.resize(cut.size() - 3);
        QTest::newRow("data cut short") << cut << 1 << "[truncated]";
        QTest::newRow("IMA ADPCM")
            << codectest::imaWave({{1}}) << 0 << "clean: 0 problems, 0 notes";
        QTest::newRow("a codec nothing decodes")
            << voxwareWave() << 0
            << "note: sound 0: in Voxware AC8, which cannot be decoded: it stays silent\n"
               "clean: 0 problems, 1 notes";
        // The format block starts as stereo 16-bit at 44100 Hz. Once its first byte is replaced,
        // it names the codec in the row's title, and the 300 bytes of 7 that follow hold no frame.
        Bytes mpeg = acstest::pcmFormat(2, 16, 44100);
        mpeg[0] = 0x55;
        QTest::newRow("MPEG Layer-3 without a frame")
            << acstest::riffWave(
                   {acstest::waveChunk("fmt ", mpeg), acstest::waveChunk("data", Bytes(300, 7))})
            << 1 << "[bad-value]";
    }
    void checkSounds()
    {
        QFETCH(Bytes, sound);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        // check reports on standard output, and its exit status alone decides whether the sound
        // counted as a problem.
        const Result result = run({QStringLiteral("check"), characterWithSound(sound)});
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(result.out).contains(line), result.out.constData());
    }

    void hashesMatchTheSharedFiles_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Genie", "Dot", "Otacon", "Hoss"})
            QTest::newRow(name) << name;
    }
    void hashesMatchTheSharedFiles()
    {
        QFETCH(QString, name);
        const QString acsPath = testsupport::sharedCharacter(name + QStringLiteral(".acs"));
        const QString hashesPath = testsupport::sharedCharacter(name + QStringLiteral(".hashes"));
        // If either shared file is missing, the row is skipped instead of failed, so it runs only
        // where the character files are present.
        if (acsPath.isEmpty() || hashesPath.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(name + QStringLiteral(".acs"))));
        QFile hashes(hashesPath);
        QVERIFY(hashes.open(QIODevice::ReadOnly));
        const Result result = run({QStringLiteral("hashes"), acsPath});
        QCOMPARE(result.exitCode, 0);
        // The hashes output must equal the stored .hashes file byte for byte, line endings
        // included.
        QCOMPARE(result.out, hashes.readAll());
        // The same real file must also pass check without a problem.
        QCOMPARE(run({QStringLiteral("check"), acsPath}).exitCode, 0);
    }

    void checkExitStatus_data()
    {
        QTest::addColumn<int>("cut"); // bytes removed from the end of the sample; -1 image damage
        QTest::addColumn<bool>("clean");
        QTest::newRow("good file") << 0 << true;
        QTest::newRow("truncated file") << 40 << false;
        QTest::newRow("damaged image") << -1 << false;
    }
    void checkExitStatus()
    {
        QFETCH(int, cut);
        QFETCH(bool, clean);
        auto bytes = acs::writeCharacter(acstest::sampleCharacter());
        // Cutting 40 bytes from the end removes data that other parts of the file point into.
        if (cut > 0)
            bytes.resize(bytes.size() - size_t(cut));
        if (cut < 0) {
            // The first image record follows the animation list; find it from the image list.
            const auto u32 = [&](size_t at) {
                return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                       uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
            };
            // Reads the offset stored at byte 20, then the offset stored four bytes past that one,
            // and writes 2 into the byte it points to.
            bytes[u32(u32(20) + 4)] = 2; // image kind 2
        }
        const QString path = writeFile(QStringLiteral("check.acs"), bytes);
        const Result result = run({QStringLiteral("check"), path});
        QCOMPARE(result.exitCode == 0, clean);
        // A damaged or cut file must still end in a normal exit; -1 would mean a hang and -2 a
        // crash.
        QVERIFY(result.exitCode >= 0);
        if (!clean)
            QVERIFY(!result.out.contains("clean") || !result.err.isEmpty());
    }

    void renderWritesAFrame()
    {
        const QString out = m_dir.filePath(QStringLiteral("frame.png"));
        // "SHOW" finds the animation that info lists as "Show", so names are matched without
        // regard to case. Frame 1 is its last frame, and --mouth 6 picks an overlay this frame
        // has, unlike Blink in the bad-input rows.
        const Result result =
            run({QStringLiteral("render"), m_sample, QStringLiteral("SHOW"), QStringLiteral("1"),
                 QStringLiteral("-o"), out, QStringLiteral("--mouth"), QStringLiteral("6")});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        const QImage image(out);
        // The frame is rendered at the character's own 24 by 16 size, which info also prints.
        QCOMPARE(image.size(), QSize(24, 16));
        QVERIFY(image.hasAlphaChannel());
        // The top right pixel lies outside the drawn figure, so zero alpha there shows that the
        // PNG keeps the frame's transparency.
        QCOMPARE(qAlpha(image.pixel(23, 0)), 0); // transparent corner
    }

    void renderRealCharacter()
    {
        const QString genie = testsupport::sharedCharacter(QStringLiteral("Genie.acs"));
        if (genie.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(QStringLiteral("Genie.acs"))));
        const QString out = m_dir.filePath(QStringLiteral("genie.png"));
        QCOMPARE(run({QStringLiteral("render"), genie, QStringLiteral("greet"), QStringLiteral("3"),
                      QStringLiteral("-o"), out})
                     .exitCode,
                 0);
        QCOMPARE(QImage(out).size(), QSize(128, 128));
    }

    void stripPutsFramesSideBySide()
    {
        const QString out = m_dir.filePath(QStringLiteral("strip.png"));
        QCOMPARE(run({QStringLiteral("strip"), m_sample, QStringLiteral("empty"),
                      QStringLiteral("-o"), out})
                     .exitCode,
                 0);
        // The strip is twice the 24-pixel frame width at the same height: the frames of "empty"
        // laid out in one row.
        QCOMPARE(QImage(out).size(), QSize(48, 16));
    }

    void infoDescribesTheCharacter()
    {
        // The language code chooses which of the character's localised texts info prints; the
        // expected name is in Cyrillic.
        const Result result = run(
            {QStringLiteral("info"), m_sample, QStringLiteral("--lang"), QStringLiteral("0x419")});
        QCOMPARE(result.exitCode, 0);
        const QString text = QString::fromUtf8(result.out);
        QVERIFY(text.contains(QStringLiteral("Образец")));
        QVERIFY(text.contains(QStringLiteral("24x16")));
        // The animation line gives the frame count and the animation played on return.
        QVERIFY(text.contains(QStringLiteral("Show: 2 frames, return to Blink")));
    }

    // An animation without frames is marked, and the list goes on to the end and the sounds.
    void infoListsEveryAnimation()
    {
        const QString milton = testsupport::sharedCharacter(QStringLiteral("real/Milton.acs"));
        if (milton.isEmpty())
            QSKIP(qPrintable(testsupport::characterSkipMessage(QStringLiteral("real/Milton.acs"))));
        const Result result = run({QStringLiteral("info"), milton});
        QCOMPARE(result.exitCode, 0);
        const QString text = QString::fromUtf8(result.out);
        // An animation with no frames still gets its own line, with its marker, inside the list.
        QVERIFY(text.contains(QStringLiteral("\n  ConfusedReturn: 0 frames (never played)\n")));
        // The text between "Animation list:" and the next "Frames:" holds one line per animation,
        // so its newline count must match the number printed after "Animations:".
        const QString list = text.section(QStringLiteral("Animation list:\n"), 1)
                                 .section(QStringLiteral("Frames:"), 0, 0);
        QCOMPARE(list.count(QLatin1Char('\n')),
                 text.section(QStringLiteral("Animations:"), 1).section('\n', 0, 0).toInt());
        // This reads the number after "Sounds:" up to the end of that line. The sound list comes
        // last, so everything after its heading holds one newline per sound.
        const int sounds = text.section(QStringLiteral("Sounds:"), 1).section('\n', 0, 0).toInt();
        QVERIFY(sounds > 0);
        QVERIFY2(text.section(QStringLiteral("Sound list:\n"), 1).count(QLatin1Char('\n')) ==
                     sounds,
                 result.out.constData());
    }

    // The older container is named for people, in the program's words.
    void olderFormatIsNamed()
    {
        // Eight signature bytes followed by zeros are enough for the tool to recognise the older
        // container.
        Bytes document(512, 0);
        const Bytes signature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::copy(signature.begin(), signature.end(), document.begin());
        const QString path = writeFile(QStringLiteral("old.acs"), document);
        for (const char* command : {"info", "check"}) {
            const Result result = run({QString::fromLatin1(command), path});
            QCOMPARE(result.exitCode, 1);
            // The whole message is checked, including the tool name and path prefix, and for both
            // commands.
            QCOMPARE(QString::fromUtf8(result.err),
                     QStringLiteral("velmora-acs: ") + path +
                         QStringLiteral(": это персонаж старого формата (составной документ "
                                        "OLE2), программа его не читает.\n"));
        }
    }

    void badInputGivesOneLineAndNonZeroStatus_data()
    {
        // exitCode 1 means the input file could not be used, and 2 means the command line was
        // wrong.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // NOTACS, SAMPLE, x.png and x.wav are tokens that the test replaces with real paths before
        // the run.
        QTest::newRow("not a character file") << QStringList{"hashes", "NOTACS"} << 1;
        QTest::newRow("missing file") << QStringList{"info", "no-such-file.acs"} << 1;
        QTest::newRow("unknown animation")
            << QStringList{"render", "SAMPLE", "Nope", "0", "-o", "x.png"} << 2;
        QTest::newRow("frame out of range")
            << QStringList{"render", "SAMPLE", "Show", "2", "-o", "x.png"} << 2;
        QTest::newRow("no mouth overlay")
            << QStringList{"render", "SAMPLE", "Blink", "0", "-o", "x.png", "--mouth", "1"} << 2;
        QTest::newRow("unknown option") << QStringList{"info", "SAMPLE", "--bogus", "1"} << 2;
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2;
        QTest::newRow("sound index out of range")
            << QStringList{"sound", "SAMPLE", "1", "-o", "x.wav"} << 2;
        QTest::newRow("sound without -o") << QStringList{"sound", "SAMPLE", "0"} << 2;
        // A --max-image-bytes of 100 turns the sample's images into a file error with exit 1, not
        // a usage error.
        QTest::newRow("image above a limit set on the command line")
            << QStringList{"info", "SAMPLE", "--max-image-bytes", "100"} << 1;
    }
    void badInputGivesOneLineAndNonZeroStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        // Five bytes cannot form a character file, so the hashes row fails while reading it.
        const QString garbage = writeFile(QStringLiteral("garbage.acs"), {1, 2, 3, 4, 5});
        // The loop takes each argument by reference, so the replacements change the list passed to
        // run.
        for (auto& arg : args) {
            if (arg == QLatin1String("NOTACS"))
                arg = garbage;
            else if (arg == QLatin1String("SAMPLE"))
                arg = m_sample;
            else if (arg == QLatin1String("x.png") || arg == QLatin1String("x.wav"))
                arg = m_dir.filePath(arg);
        }
        const Result result = run(args);
        QCOMPARE(result.exitCode, exitCode);
        // Every error message starts with the tool's name and a colon, whatever the cause.
        QVERIFY(result.err.startsWith("velmora-acs: "));
        QVERIFY(!result.err.trimmed().isEmpty());
        // A file error must fit on exactly one line.
        if (exitCode == 1)
            QCOMPARE(result.err.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(VelmoraAcsToolTest)
#include "VelmoraAcsToolTest.moc"
