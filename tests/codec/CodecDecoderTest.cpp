// Sounds in other encodings than PCM and Microsoft ADPCM, decoded by libavcodec: block by
// block, channels interleaved, cut to the fact chunk, within the limits, and refused with the
// codec's name when there is no decoder.

#include "ImaSamples.h"
#include "WaveSamples.h"
#include "acs/Error.h"
#include "codec/LibraryDecoder.h"

#include <QtTest>

using acstest::Bytes;
using codectest::ImaFramesPerBlock;
using Firsts = std::vector<std::vector<int16_t>>;

// Registered so these types can serve as test data columns.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Firsts)
Q_DECLARE_METATYPE(std::optional<uint32_t>)

class CodecDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesBlockByBlock_data()
    {
        QTest::addColumn<Firsts>("firsts");
        QTest::addColumn<std::optional<uint32_t>>("fact");
        QTest::addColumn<size_t>("frames");
        // Each IMA block holds 65 frames, so three mono blocks give 195. A fact of 100 cuts the
        // 130 decoded frames to 100. A fact of 1000 is larger than the data and leaves the 130
        // frames as they are.
        QTest::newRow("mono, three blocks") << Firsts{{1000}, {-2000}, {3000}}
                                            << std::optional<uint32_t>() << 3 * ImaFramesPerBlock;
        QTest::newRow("stereo, two blocks") << Firsts{{1000, -1000}, {-2000, 2000}}
                                            << std::optional<uint32_t>() << 2 * ImaFramesPerBlock;
        QTest::newRow("cut to the fact chunk")
            << Firsts{{1000}, {-2000}} << std::optional<uint32_t>(100) << size_t{100};
        QTest::newRow("a fact chunk beyond the data")
            << Firsts{{1000}, {-2000}} << std::optional<uint32_t>(1000) << 2 * ImaFramesPerBlock;
    }
    void decodesBlockByBlock()
    {
        QFETCH(Firsts, firsts);
        QFETCH(std::optional<uint32_t>, fact);
        const acs::Sound sound = codec::decodeSound(codectest::imaWave(firsts, fact));
        const size_t channels = firsts.front().size();
        QCOMPARE(size_t{sound.channels}, channels);
        QCOMPARE(sound.sampleRate, 8000u);
        // The frame count is compared with the row's "frames" column.
        QTEST(sound.frames(), "frames");
        for (size_t b = 0; b < firsts.size(); ++b) {
            const size_t frame = b * ImaFramesPerBlock;
            // This stops at a block start that falls beyond a fact cut.
            if (frame >= sound.frames())
                break;
            for (size_t c = 0; c < channels; ++c)
                QCOMPARE(sound.samples[frame * channels + c], firsts[b][c]);
        }
    }

    void builtInEncodingsStayExact()
    {
        // Microsoft ADPCM must still decode to the known reference samples exactly.
        const Bytes wave = acstest::adpcmWave(1, 11, std::nullopt, acstest::MonoBlock);
        QCOMPARE(codec::decodeSound(wave).samples, acstest::MonoBlockSamples);
    }

    void refusals_data()
    {
        QTest::addColumn<Bytes>("wave");
        QTest::addColumn<acs::ErrorCode>("code");
        QTest::addColumn<QString>("names");
        Bytes voxware = acstest::pcmFormat(1, 8, 8000);
        // Only the format tag is changed, so the refusal depends on the codec alone. The message
        // is expected to name it.
        voxware[0] = 0x70;
        QTest::newRow("no decoder") << acstest::riffWave({acstest::waveChunk("fmt ", voxware),
                                                          acstest::waveChunk("data", Bytes(40, 1))})
                                    << acs::ErrorCode::Unsupported << "Voxware AC8";
        Bytes mpeg = acstest::pcmFormat(1, 8, 22050);
        mpeg[0] = 0x55;
        // Here a decoder exists but the data gives no decodable audio, and that is reported as a
        // bad value instead of an unsupported codec.
        QTest::newRow("nothing decodable")
            << acstest::riffWave(
                   {acstest::waveChunk("fmt ", mpeg), acstest::waveChunk("data", Bytes(400, 0x11))})
            << acs::ErrorCode::BadValue << "MPEG Layer-3";
    }
    void refusals()
    {
        QFETCH(Bytes, wave);
        try {
            // The context string passed here must start the error message.
            codec::decodeSound(wave, "Test.acs: sound 4");
            QFAIL("no error");
        } catch (const acs::Error& error) {
            QTEST(error.code(), "code");
            QFETCH(QString, names);
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.startsWith(QStringLiteral("Test.acs: sound 4")), error.what());
            QVERIFY2(message.contains(names), error.what());
        }
    }

    void decodedSizeWithinTheLimits()
    {
        const Bytes wave = codectest::imaWave({{1}, {2}, {3}});
        acs::ReadLimits limits;
        // The limit is 3 × 65 frames × 2 bytes = 390, exactly the decoded mono size. Equal is
        // allowed, and one byte less throws LimitExceeded.
        limits.maxSoundBytes = 3 * ImaFramesPerBlock * 2;
        QCOMPARE(codec::decodeSound(wave, "sound", 0, limits).frames(), 3 * ImaFramesPerBlock);
        limits.maxSoundBytes -= 1;
        try {
            codec::decodeSound(wave, "sound", 0, limits);
            QFAIL("no error");
        } catch (const acs::Error& error) {
            QCOMPARE(error.code(), acs::ErrorCode::LimitExceeded);
        }
    }
};

QTEST_GUILESS_MAIN(CodecDecoderTest)
#include "CodecDecoderTest.moc"
