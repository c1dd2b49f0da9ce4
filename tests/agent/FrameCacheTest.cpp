// The frame cache keeps within its memory budgets and leaves damaged images out.

#include "agent/FrameCache.h"

#include "CharacterFixture.h"
#include "acs/CharacterFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace agent;

namespace {

std::vector<uint8_t> fixtureBytes()
{
    QTemporaryDir dir;
    QFile file(fixture::writeCharacter(dir, fixture::makeCharacter()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

} // namespace

class FrameCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void staysWithinBudget_data();
    void staysWithinBudget();
    void framesTakeAByteAPixel();
    void damagedImageIsLeftOut();
};

// The fixture's images take 64 bytes of pixels each, and so do its composed frames.
void FrameCacheTest::staysWithinBudget_data()
{
    QTest::addColumn<int>("imageBudget");
    QTest::addColumn<int>("frameBudget");
    QTest::addColumn<int>("maxImages");
    QTest::addColumn<int>("maxFrames");

    const int image = 64 + int(sizeof(acs::Image));
    const int frame = 8 * 8 + int(sizeof(ComposedFrame)); // a byte a pixel
    QTest::newRow("room for everything") << 1000000 << 1000000 << 5 << 1000;
    QTest::newRow("two of each") << 2 * image << 2 * frame << 2 << 2;
    QTest::newRow("no budget keeps the newest only") << 0 << 0 << 1 << 1;
}

void FrameCacheTest::staysWithinBudget()
{
    QFETCH(int, imageBudget);
    QFETCH(int, frameBudget);
    QFETCH(int, maxImages);
    QFETCH(int, maxFrames);

    const acs::CharacterFile file = acs::CharacterFile::fromBytes(fixtureBytes());
    FrameCache cache(file, size_t(imageBudget), size_t(frameBudget));
    FrameCache reference(file);
    // Every frame of every animation, with and without each mouth, twice over.
    for (int round = 0; round < 2; ++round) {
        for (size_t a = 0; a < file.animations().size(); ++a) {
            for (size_t f = 0; f < cache.animation(a)->frames.size(); ++f) {
                for (int mouth = -1; mouth < acs::MouthKinds; ++mouth) {
                    const auto m =
                        mouth < 0 ? std::nullopt : std::optional(static_cast<acs::Mouth>(mouth));
                    const ComposedFramePtr composed = cache.frame(a, f, m);
                    QVERIFY(int(cache.decodedImages()) <= maxImages);
                    QVERIFY(int(cache.composedFrames()) <= maxFrames);
                    // What was forgotten and made again looks the same.
                    QCOMPARE(composed->image, reference.frame(a, f, m)->image);
                }
            }
        }
    }
}

// A budget for two 8 × 8 frames of palette indices holds two, with the colours they had as
// ARGB: the transparent index fully transparent.
void FrameCacheTest::framesTakeAByteAPixel()
{
    const acs::CharacterFile file = acs::CharacterFile::fromBytes(fixtureBytes());
    FrameCache cache(file, 0, 2 * (8 * 8 + sizeof(ComposedFrame)));
    const size_t wave = file.findAnimation(u"Wave").value();
    const ComposedFramePtr red = cache.frame(wave, 0);
    const ComposedFramePtr green = cache.frame(wave, 1);
    QCOMPARE(cache.composedFrames(), size_t{2});
    QCOMPARE(red->image.pixel(4, 4), qRgb(255, 0, 0));
    QCOMPARE(green->image.pixel(4, 4), qRgb(0, 255, 0));
    // Red's top-left 2 × 2 corner is the transparent index.
    QCOMPARE(red->image.pixel(0, 0), qRgba(0, 0, 0, 0));
    QVERIFY(!red->mask.contains(QPoint(0, 0)));
    QVERIFY(red->mask.contains(QPoint(2, 0)));
}

void FrameCacheTest::damagedImageIsLeftOut()
{
    // The second 8×8 image record (Green): its data size made far larger than the file.
    std::vector<uint8_t> bytes = fixtureBytes();
    const std::vector<uint8_t> header{1, 8, 0, 8, 0};
    auto at = bytes.begin();
    for (int n = 0; n < 2; ++n)
        at = std::search(n == 0 ? at : at + 1, bytes.end(), header.begin(), header.end());
    QVERIFY(at != bytes.end());
    std::fill_n(at + 6, 4, uint8_t{0xFF});

    const acs::CharacterFile file = acs::CharacterFile::fromBytes(std::move(bytes));
    FrameCache cache(file);
    const size_t wave = file.findAnimation(u"Wave").value();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image 1 .*damaged"));
    const ComposedFramePtr green = cache.frame(wave, 1); // Wave's frame 1 shows only Green
    QVERIFY(green);
    QCOMPARE(qAlpha(green->image.pixel(4, 4)), 0);
    QVERIFY(green->mask.isEmpty());
    // Said once: the image is not tried again.
    QTest::failOnWarning(QRegularExpression("damaged"));
    QVERIFY(cache.frame(wave, 1, acs::Mouth::Wide1));
    QVERIFY(cache.frame(wave, 0)); // Red still shows
    QCOMPARE(cache.frame(wave, 0)->image.pixel(4, 4), qRgb(255, 0, 0));
}

QTEST_MAIN(FrameCacheTest)
#include "FrameCacheTest.moc"
