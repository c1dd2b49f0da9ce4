// The engine's frame sounds decode to exactly the samples a hand-made Microsoft ADPCM sound
// holds: a partial last block is kept and the fact chunk's count is honoured.

#include "WaveSamples.h"
#include "agent/SoundPlayer.h"

#include <QtTest>
#include <cstring>

using namespace acstest;

Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Samples)

class SoundDecodingTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a built wave with the samples decoding must give, and the third argument of
    // adpcmWave is the count the fact chunk declares.
    void adpcm_data()
    {
        QTest::addColumn<Bytes>("wave");
        QTest::addColumn<Samples>("expected");
        // A full block followed by a partial one, with the expected samples joined in the same
        // order, so the fact count of 16 covers both blocks.
        Bytes twoBlocks = MonoBlock;
        twoBlocks.insert(twoBlocks.end(), MonoPartialBlock.begin(), MonoPartialBlock.end());
        Samples sixteen = MonoBlockSamples;
        sixteen.insert(sixteen.end(), MonoPartialSamples.begin(), MonoPartialSamples.end());
        QTest::newRow("partial last block") << adpcmWave(1, 11, 16, twoBlocks) << sixteen;
        QTest::newRow("shorter than one block")
            << adpcmWave(1, 11, 6, MonoPartialBlock) << MonoPartialSamples;
        // A fact count of 7 inside a full block: decoding must stop after seven samples and drop
        // the rest of the block.
        QTest::newRow("fact fewer than the blocks hold")
            << adpcmWave(1, 11, 7, MonoBlock)
            << Samples(MonoBlockSamples.begin(), MonoBlockSamples.begin() + 7);
    }
    void adpcm()
    {
        QFETCH(Bytes, wave);
        QFETCH(Samples, expected);
        const agent::DecodedSoundPtr sound = agent::decodeWave(wave);
        QVERIFY(sound);
        QCOMPARE(sound->sampleRate, 8000);
        QCOMPARE(sound->channels, 1);
        // Two bytes per sample: the byte count is halved and the raw bytes are copied in host
        // order.
        Samples samples(size_t(sound->pcm.size()) / 2);
        std::memcpy(samples.data(), sound->pcm.constData(), samples.size() * 2);
        QCOMPARE(samples, expected);
    }

    void damagedSoundDecodesToNothing()
    {
        Bytes wave = adpcmWave(1, 11, 6, MonoPartialBlock);
        // Cutting the wave to 30 bytes leaves it damaged, so decodeWave must return null rather
        // than a partial sound, and so must empty input.
        wave.resize(30);
        QVERIFY(!agent::decodeWave(wave));
        QVERIFY(!agent::decodeWave({}));
    }
};

QTEST_GUILESS_MAIN(SoundDecodingTest)
#include "SoundDecodingTest.moc"
