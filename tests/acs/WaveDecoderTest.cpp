// The sound decoder on small hand-made WAVE files. The expected samples are written out as
// worked by hand from the encodings' rules, so a decoder that drops a partial block, ignores
// the fact chunk or rounds a prediction the wrong way fails here.

#include "acs/WaveDecoder.h"

#include "WaveSamples.h"
#include "acs/Error.h"

#include <QtTest>

using namespace acstest;

// Registering these types lets them be used as QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Samples)
Q_DECLARE_METATYPE(acs::ErrorCode)
Q_DECLARE_METATYPE(std::optional<uint32_t>)

namespace {

// Places one block after another so that a full and a partial ADPCM block share one data chunk.
Bytes concat(const Bytes& a, const Bytes& b)
{
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// count must not exceed samples.size(); the iterator arithmetic is not checked.
Samples first(const Samples& samples, size_t count)
{
    return Samples(samples.begin(), samples.begin() + ptrdiff_t(count));
}

Samples join(const Samples& a, const Samples& b)
{
    Samples all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

} // namespace

class WaveDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void adpcm_data()
    {
        QTest::addColumn<Bytes>("wave");
        QTest::addColumn<Samples>("expected");
        QTest::addColumn<int>("channels");

        // 11 + 9 = 20 bytes of blocks decode to 10 + 6 = 16 samples.
        const Bytes twoBlocks = concat(MonoBlock, MonoPartialBlock);
        const Samples sixteen = join(MonoBlockSamples, MonoPartialSamples);
        QTest::newRow("partial last block")
            << adpcmWave(1, 11, std::nullopt, twoBlocks) << sixteen << 1;
        // The fact chunk cuts decoding to its 13 frames, dropping the last three samples of the
        // partial block.
        QTest::newRow("fact fewer than the blocks hold")
            << adpcmWave(1, 11, 13, twoBlocks) << first(sixteen, 13) << 1;
        // A fact count above what the blocks hold adds no padding; the 16 decoded samples stay as
        // they are.
        QTest::newRow("fact more than the blocks hold")
            << adpcmWave(1, 11, 40, twoBlocks) << sixteen << 1;
        QTest::newRow("shorter than one block")
            << adpcmWave(1, 11, 6, MonoPartialBlock) << MonoPartialSamples << 1;
        // The five trailing bytes are fewer than the 7-byte mono block header, so they yield
        // nothing and only the first block's ten samples remain.
        QTest::newRow("partial block shorter than its header")
            << adpcmWave(1, 11, std::nullopt, concat(MonoBlock, {0, 16, 0, 1, 0}))
            << MonoBlockSamples << 1;
        // blockAlign 16 with two channels leaves (16 − 14) × 2 / 2 + 2 = 4 frames per block, which
        // matches the fact count of 4.
        QTest::newRow("stereo, clamped")
            << adpcmWave(2, 16, 4, StereoBlock) << StereoBlockSamples << 2;
    }
    void adpcm()
    {
        QFETCH(Bytes, wave);
        QFETCH(Samples, expected);
        QFETCH(int, channels);
        const acs::Sound sound = acs::decodeWave(wave);
        QCOMPARE(sound.channels, channels);
        // adpcmFormat writes 8000 Hz for every row.
        QCOMPARE(sound.sampleRate, 8000u);
        QCOMPARE(sound.samples, expected);
        // Frames are interleaved samples divided by channels: 16 / 1 for mono rows and 8 / 2 for
        // the stereo row.
        QCOMPARE(acs::readWaveLayout(wave).frames, expected.size() / size_t(channels));
    }

    void pcm_data()
    {
        QTest::addColumn<Bytes>("wave");
        QTest::addColumn<Samples>("expected");

        // Each unsigned byte b maps to (b − 128) × 256: 0x00 → −32768, 0x80 → 0, 0xFF → 127 × 256
        // = 32512.
        QTest::newRow("8-bit, unsigned around 128")
            << riffWave({waveChunk("fmt ", pcmFormat(1, 8)), waveChunk("data", {0x00, 0x80, 0xFF})})
            << Samples{-32768, 0, 32512};
        // Signed little-endian pairs: 0x8001 = −32767, 0x7FFF = 32767, 0x1234. The seventh byte,
        // 0x99, is half a sample and is dropped.
        QTest::newRow("16-bit, a partial sample dropped")
            << riffWave({waveChunk("fmt ", pcmFormat(1, 16)),
                         waveChunk("data", {0x01, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0x99})})
            << Samples{-32767, 32767, 0x1234};
        // 0x81 → 256, 0x7F → −256, 0x90 → 4096, 0x70 → −4096, giving two stereo frames even though
        // the fact chunk says one. The format chunk comes last, so chunk order must not matter.
        QTest::newRow("stereo 8-bit, fact ignored, data before format")
            << riffWave({waveChunk("data", {0x81, 0x7F, 0x90, 0x70}),
                         waveChunk("fact", factBody(1)), waveChunk("fmt ", pcmFormat(2, 8))})
            << Samples{256, -256, 4096, -4096};
    }
    void pcm()
    {
        QFETCH(Bytes, wave);
        QFETCH(Samples, expected);
        QCOMPARE(acs::decodeWave(wave).samples, expected);
    }

    // Bytes after the samples that form no chunk (a real character's sound has twelve) are
    // counted, not refused; chunks that do fit after the data are skipped.
    void strayBytesAfterTheData_data()
    {
        QTest::addColumn<Bytes>("after");
        QTest::addColumn<int>("stray");
        QTest::newRow("none") << Bytes{} << 0;
        // The LIST chunk's four-byte body fits within the RIFF size, so it is skipped and nothing
        // is stray.
        QTest::newRow("a list chunk") << waveChunk("LIST", {'I', 'N', 'F', 'O'}) << 0;
        // The header claims 100 bytes but only four follow, so all twelve bytes count as stray.
        QTest::newRow("twelve bytes of a chunk cut short")
            << Bytes{'L', 'I', 'S', 'T', 100, 0, 0, 0, 'I', 'N', 'F', 'O'} << 12;
        QTest::newRow("three bytes") << Bytes{1, 2, 3} << 3;
    }
    void strayBytesAfterTheData()
    {
        QFETCH(Bytes, after);
        QFETCH(int, stray);
        // riffWave counts `after` inside the RIFF size, so these bytes lie within the file's
        // declared body.
        const Bytes wave =
            riffWave({waveChunk("fmt ", pcmFormat(1, 8)), waveChunk("data", {1, 2})}, after);
        QCOMPARE(acs::readWaveLayout(wave).strayBytes, size_t(stray));
        QCOMPARE(acs::decodeWave(wave).samples.size(), 2u);
    }

    // Sounds in other encodings keep what a codec needs: the format's extension and the fact
    // chunk; only the codec module decodes them, and the reader's refusal names the codec.
    void otherEncodingsKeepTheirLayout_data()
    {
        QTest::addColumn<uint16_t>("tag");
        QTest::addColumn<Bytes>("extension"); // the size field and what follows
        QTest::addColumn<std::optional<uint32_t>>("fact");
        QTest::addColumn<Bytes>("extra");
        QTest::addColumn<QString>("codec");
        // The extension's payload; formatExtra is expected to hold exactly these twelve bytes,
        // without the size field.
        const Bytes mpeg = {1, 0, 2, 0, 0, 0, 0xA0, 1, 1, 0, 0x71, 5};
        // A little-endian size of 12, followed by the 12 payload bytes.
        Bytes mpegExtension = {12, 0};
        mpegExtension.insert(mpegExtension.end(), mpeg.begin(), mpeg.end());
        QTest::newRow("MPEG Layer-3 with a fact chunk")
            << uint16_t{0x55} << mpegExtension << std::optional<uint32_t>(4410) << mpeg
            << "MPEG Layer-3";
        QTest::newRow("GSM 6.10 without a fact chunk")
            << uint16_t{0x31} << Bytes{2, 0, 0x40, 1} << std::optional<uint32_t>() << Bytes{0x40, 1}
            << "GSM 6.10";
        // The size field announces 32 bytes but only 2 follow; formatExtra keeps just the two
        // present bytes.
        QTest::newRow("extension cut short")
            << uint16_t{0x22} << Bytes{32, 0, 1, 0} << std::optional<uint32_t>(240) << Bytes{1, 0}
            << "TrueSpeech";
        QTest::newRow("no extension")
            << uint16_t{0x70} << Bytes{} << std::optional<uint32_t>(10) << Bytes{} << "Voxware AC8";
    }
    void otherEncodingsKeepTheirLayout()
    {
        QFETCH(uint16_t, tag);
        QFETCH(Bytes, extension);
        QFETCH(std::optional<uint32_t>, fact);
        // Starts from a PCM body at 22050 Hz and overwrites only the two-byte format tag, so the
        // rate check below still sees 22050.
        Bytes format = pcmFormat(1, 16, 22050);
        format[0] = uint8_t(tag);
        format[1] = uint8_t(tag >> 8);
        format.insert(format.end(), extension.begin(), extension.end());
        std::vector<Bytes> chunks = {waveChunk("fmt ", format)};
        if (fact)
            chunks.push_back(waveChunk("fact", factBody(*fact)));
        // 64 bytes of data, which is even, so no pad byte is added.
        chunks.push_back(waveChunk("data", Bytes(64, 0x55)));
        const Bytes wave = riffWave(chunks);

        const acs::WaveLayout layout = acs::readWaveLayout(wave);
        QCOMPARE(uint16_t(layout.encoding), tag);
        QCOMPARE(layout.sampleRate, 22050u);
        QTEST(layout.formatExtra, "extra");
        QCOMPARE(layout.factFrames, fact);
        QCOMPARE(layout.frames, size_t{0}); // known once decoded
        QCOMPARE(layout.dataSize, size_t{64});
        try {
            // The context string given here must come back in the error, and the message must also
            // name the codec.
            acs::decodeWave(wave, "Test.acs: sound 1");
            QFAIL("no error");
        } catch (const acs::Error& error) {
            QCOMPARE(error.code(), acs::ErrorCode::Unsupported);
            QFETCH(QString, codec);
            QVERIFY2(QString::fromUtf8(error.what()).contains(codec), error.what());
        }
    }

    void refusesDamagedSounds_data()
    {
        QTest::addColumn<Bytes>("wave");
        QTest::addColumn<acs::ErrorCode>("code");
        using acs::ErrorCode;
        const Bytes format = waveChunk("fmt ", pcmFormat(1, 8));
        const Bytes data = waveChunk("data", {1, 2, 3});

        QTest::newRow("not RIFF") << Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}
                                  << ErrorCode::BadSignature;
        QTest::newRow("empty") << Bytes{} << ErrorCode::BadSignature;
        // Both a missing data chunk and a missing format chunk are reported as Truncated, not as a
        // bad value.
        QTest::newRow("no data chunk") << riffWave({format}) << ErrorCode::Truncated;
        QTest::newRow("no format chunk") << riffWave({data}) << ErrorCode::Truncated;
        Bytes longData = riffWave({format, data});
        // The padded data chunk ends with its four size bytes, three body bytes and a pad. size −
        // 8 is therefore the size's low byte, now 9 against 3 bytes left.
        longData[longData.size() - 8] = 9; // the data chunk's size
        QTest::newRow("data runs past the end") << longData << ErrorCode::Truncated;
        // A LIST header claiming 255 bytes with no body swallows the chunks after it.
        QTest::newRow("chunk before the data runs past the end")
            << riffWave({Bytes{'L', 'I', 'S', 'T', 0xFF, 0, 0, 0}, format, data})
            << ErrorCode::Truncated;
        QTest::newRow("format chunk too short")
            << riffWave({waveChunk("fmt ", {1, 0, 1, 0}), data}) << ErrorCode::Truncated;
        // A fact body needs four bytes; two are too few.
        QTest::newRow("fact chunk too short")
            << riffWave({format, waveChunk("fact", {1, 0}), data}) << ErrorCode::Truncated;
        Bytes mp3 = pcmFormat(1, 8);
        mp3[0] = 0x55;
        QTest::newRow("MP3") << riffWave({waveChunk("fmt ", mp3), data}) << ErrorCode::Unsupported;
        QTest::newRow("24-bit PCM")
            << riffWave({waveChunk("fmt ", pcmFormat(1, 24)), data}) << ErrorCode::Unsupported;
        QTest::newRow("no channels")
            << riffWave({waveChunk("fmt ", pcmFormat(0, 8)), data}) << ErrorCode::BadValue;
        QTest::newRow("sample rate 0")
            << riffWave({waveChunk("fmt ", pcmFormat(1, 8, 0)), data}) << ErrorCode::Unsupported;
        // blockAlign 6 is smaller than the 7-byte mono header, so no block can hold a single
        // sample.
        QTest::newRow("ADPCM block shorter than its header")
            << riffWave({waveChunk("fmt ", adpcmFormat(1, 6)), data}) << ErrorCode::BadValue;
        QTest::newRow("ADPCM of 3 bits")
            << riffWave({waveChunk("fmt ", adpcmFormat(1, 11, 3)), data}) << ErrorCode::Unsupported;
        Bytes fewCoefficients = adpcmFormat(1, 11);
        // Byte 20 of the ADPCM body is the low byte of the pair count. The body's size field (32)
        // leaves room for only seven pairs.
        fewCoefficients[20] = 8; // eight pairs announced, seven stored
        QTest::newRow("ADPCM coefficients cut short")
            << riffWave({waveChunk("fmt ", fewCoefficients), data}) << ErrorCode::Truncated;
        Bytes badPredictor = MonoBlock;
        // The pairs are numbered 0..6, so predictor 7 points past them.
        badPredictor[0] = 7;
        QTest::newRow("ADPCM predictor beyond the pairs")
            << adpcmWave(1, 11, std::nullopt, badPredictor) << ErrorCode::BadValue;
    }
    void refusesDamagedSounds()
    {
        QFETCH(Bytes, wave);
        QFETCH(acs::ErrorCode, code);
        try {
            // Every row's message must begin with this name followed by an offset text starting
            // with the digit 1.
            acs::decodeWave(wave, "Test.acs: sound 2", 1000);
            QFAIL("no error");
        } catch (const acs::Error& error) {
            QVERIFY2(error.code() == code, error.what());
            QVERIFY2(QByteArray(error.what()).startsWith("Test.acs: sound 2 at file offset 1"),
                     error.what());
        }
    }

    void decodedSizeWithinTheLimits()
    {
        const Bytes wave =
            riffWave({waveChunk("fmt ", pcmFormat(1, 8)), waveChunk("data", Bytes(100, 0))});
        acs::ReadLimits limits;
        // 100 8-bit samples decode to 100 16-bit samples, or 200 bytes. A limit of 200 passes and
        // 199 is refused.
        limits.maxSoundBytes = 200;
        QCOMPARE(acs::decodeWave(wave, "sound", 0, limits).samples.size(), 100u);
        limits.maxSoundBytes = 199;
        try {
            acs::decodeWave(wave, "sound", 0, limits);
            QFAIL("no error");
        } catch (const acs::Error& error) {
            QCOMPARE(error.code(), acs::ErrorCode::LimitExceeded);
        }
    }
};

// The decoder needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(WaveDecoderTest)
#include "WaveDecoderTest.moc"
