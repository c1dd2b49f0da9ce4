// The bit-level LZ77 decompressor and compressor.

#include "acs/Compression.h"

#include "BitStream.h"
#include "acs/Error.h"

#include <QtTest>
#include <random>

using acstest::Bytes;
using acstest::Stream;
// Lets Bytes travel through QTest data columns.
Q_DECLARE_METATYPE(Bytes)

namespace {

// Seeded Mersenne Twister output, so a given seed always gives the same bytes; each draw keeps
// only its low byte.
Bytes randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

} // namespace

class CompressionTest : public QObject
{
    Q_OBJECT

private slots:
    void workedExample()
    {
        // A fixed stream in the container layout (leading zero, stream bits, six 0xFF) whose
        // 32-byte expansion is checked byte for byte.
        const Bytes input = {0x00, 0x40, 0x00, 0x04, 0x10, 0xD0, 0x90, 0x80, 0x42, 0xED,
                             0x98, 0x01, 0xB7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        Bytes expected = {0x20, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xA8, 0, 0, 0};
        expected.resize(32, 0);
        QCOMPARE(acs::decompress(input, 32), expected);
    }

    void copiesOverlapAndUseEveryDistanceClass_data()
    {
        QTest::addColumn<uint32_t>("distance");
        // Distance 1 copies from the byte just written, so source and destination overlap on every
        // byte.
        QTest::newRow("overlapping run") << 1u;
        QTest::newRow("overlap by 3") << 3u;
        // Class edges: 64 is the last near distance, 65 is 64 + 1, 577 is 64 + 512 + 1 and 4673 is
        // 577 + 4096, each the first of a wider class.
        QTest::newRow("6-bit class") << 64u;
        QTest::newRow("9-bit class") << 65u;
        QTest::newRow("12-bit class") << 577u;
        QTest::newRow("20-bit class") << 4673u;
        QTest::newRow("far") << 70000u;
    }
    void copiesOverlapAndUseEveryDistanceClass()
    {
        // Unique-looking prefix, then a long copy from `distance` back: the compressor must
        // find it, and the decompressor must repeat it byte for byte.
        QFETCH(uint32_t, distance);
        Bytes data = randomBytes(distance, distance);
        // Each new byte repeats the one `distance` back, so the 3000 bytes form one copy at that
        // distance.
        for (size_t i = 0; i < 3000; ++i)
            data.push_back(data[data.size() - distance]);
        const Bytes packed = acs::compress(data);
        // Round trip first, then the size bound: for distance 4673 it is 5256 + 200 bytes, while
        // the 3000 repeated bytes as literals would add about 3375.
        QCOMPARE(acs::decompress(packed, data.size()), data);
        // Random bytes cost nine bits each as literals; the copy must cost next to nothing.
        QVERIFY2(packed.size() < distance * 9 / 8 + 200,
                 qPrintable(QStringLiteral("copy not found: %1 bytes").arg(packed.size())));
    }

    void malformedStreams_data()
    {
        QTest::addColumn<Bytes>("input");
        QTest::addColumn<int>("outputSize");
        QTest::addColumn<QString>("problem");
        // Seven bytes is the leading zero plus the six-byte trailer with no stream at all.
        QTest::newRow("container too short")
            << Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} << 0 << "shorter than 8";
        Bytes noZero = Stream().end().container();
        noZero[0] = 1;
        QTest::newRow("no leading zero") << noZero << 0 << "zero byte";
        Bytes noTrailer = Stream().end().container();
        // size - 3 lies inside the six trailing 0xFF bytes.
        noTrailer[noTrailer.size() - 3] = 0xFE;
        QTest::newRow("no trailer") << noTrailer << 0 << "six 0xFF";
        // Room for one byte, so the second literal overflows.
        QTest::newRow("literal when full")
            << Stream().literal('A').literal('B').end().container() << 1 << "output is full";
        QTest::newRow("copy longer than room")
            << Stream().literal('A').nearCopy(1, 2, 0).end().container() << 4 << "longer than";
        // Only one byte exists when the copy asks for two back.
        QTest::newRow("distance beyond written")
            << Stream().literal('A').nearCopy(2, 0, 0).end().container() << 3 << "before the start";
        // A near-copy prefix with distance 1 followed by twelve one-bits of length code.
        QTest::newRow("12th length bit")
            << Stream().literal('A').bits(1, 1).bits(0, 1).bits(0, 6).bits(0xFFF, 12).container()
            << 100 << "12th bit";
        QTest::newRow("short result")
            << Stream().literal('A').end().container() << 2 << "ends after 1 of 2";
        QTest::newRow("output out of reach")
            << Stream().end().container() << 100000000 << "cannot fill";
    }
    void malformedStreams()
    {
        QFETCH(Bytes, input);
        QFETCH(int, outputSize);
        QFETCH(QString, problem);
        // Each row must throw acs::Error whose message contains the row's phrase; returning
        // normally fails.
        try {
            acs::decompress(input, size_t(outputSize));
            QFAIL("no error");
        } catch (const acs::Error& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(problem), error.what());
        }
    }

    void shortResultAllowedWhenAsked()
    {
        const Bytes input = Stream().literal('A').nearCopy(1, 1, 1).end().container();
        // With the full-length check off, one literal plus this copy gives five bytes, so the copy
        // repeats four.
        QCOMPARE(acs::decompress(input, 100, false), Bytes(5, 'A'));
    }

    void pastTheEndReadsOneBits()
    {
        // The end marker cut short: the missing bits read as ones and end the stream.
        Bytes input = Stream().literal('Z').container();
        // The literal takes 9 bits, leaving 7 padding ones in its second byte, far short of the
        // 24-bit end marker.
        input.resize(input.size() - 6);
        input.insert(input.end(), 6, 0xFF);
        QCOMPARE(acs::decompress(input, 1), Bytes{'Z'});
    }

    void roundTrips_data()
    {
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<double>("maxRatio"); // compressed size / input size must stay below
        QTest::newRow("empty") << Bytes{} << 100.0;
        QTest::newRow("one byte") << Bytes{42} << 100.0;
        QTest::newRow("two bytes") << Bytes{0, 0} << 100.0;
        // Ratios are checked only above 1000 bytes; the three tiny rows only have to round trip.
        QTest::newRow("run") << Bytes(100000, 7) << 0.01;
        Bytes runs;
        // Runs of 1 to 37 bytes cycling through the values 0 to 4.
        for (int i = 0; i < 2000; ++i)
            runs.insert(runs.end(), size_t(1 + i % 37), uint8_t(i % 5));
        QTest::newRow("short runs") << runs << 0.3;
        QTest::newRow("random") << randomBytes(50000, 1) << 1.2;
        Bytes far = randomBytes(30000, 2);
        const Bytes middle = randomBytes(200000, 3);
        far.insert(far.end(), middle.begin(), middle.end());
        // Appends the first 30000 bytes again, 230000 bytes after they first appear.
        far.insert(far.end(), far.begin(), far.begin() + 30000);
        QTest::newRow("long-distance match") << far << 1.0;
        Bytes all(256);
        for (int i = 0; i < 256; ++i)
            all[size_t(i)] = uint8_t(i);
        QTest::newRow("every byte value") << all << 1.2;
        // 12296 bytes of one value: three lengths of 4097 and 5 more.
        Bytes longest(4097 * 3 + 5, 9);
        QTest::newRow("lengths at the limit") << longest << 0.05;
    }
    void roundTrips()
    {
        QFETCH(Bytes, data);
        QFETCH(double, maxRatio);
        const Bytes packed = acs::compress(data);
        QCOMPARE(acs::decompress(packed, data.size()), data);
        if (data.size() > 1000)
            QVERIFY2(
                double(packed.size()) < maxRatio * double(data.size()),
                qPrintable(QStringLiteral("%1 -> %2 bytes").arg(data.size()).arg(packed.size())));
    }

    void longDistanceMatchIsFound()
    {
        // 30000 random bytes repeated after 200000 others: only a far copy makes it small.
        Bytes data = randomBytes(30000, 4);
        const Bytes middle = randomBytes(200000, 5);
        data.insert(data.end(), middle.begin(), middle.end());
        data.insert(data.end(), data.begin(), data.begin() + 30000);
        // The same data without its repeated tail; the repeat must add under 100 bytes.
        const size_t withoutRepeat = acs::compress(Bytes(data.begin(), data.end() - 30000)).size();
        QVERIFY(acs::compress(data).size() < withoutRepeat + 100);
    }
};

QTEST_GUILESS_MAIN(CompressionTest)
#include "CompressionTest.moc"
