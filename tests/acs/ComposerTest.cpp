// Drawing frames: order, clipping, offsets, transparency, mouth overlays, colours.

#include "acs/Composer.h"

#include <QtTest>

namespace {

// Index 0 is passed to composeFrame and toArgb32 as the transparent index, so a 0 digit in a
// picture would also read as transparent; the pictures use 1 to 9.
constexpr uint8_t Transparent = 0;

// Pictures as rows of digits; '.' is the transparent index.
acs::Image picture(const QStringList& rows)
{
    acs::Image image;
    // The width is taken from the first row, so every row must have that length; pixels are stored
    // row after row.
    image.width = uint16_t(rows.first().size());
    image.height = uint16_t(rows.size());
    for (const auto& row : rows) {
        for (const QChar c : row)
            image.pixels.push_back(c == QLatin1Char('.') ? Transparent : uint8_t(c.digitValue()));
    }
    return image;
}

QStringList rowsOf(const acs::Canvas& canvas)
{
    QStringList rows;
    for (int y = 0; y < canvas.height; ++y) {
        QString row;
        for (int x = 0; x < canvas.width; ++x) {
            // Canvas indices are row-major, y times width plus x; adding v to '0' gives a digit
            // only for indices up to 9.
            const uint8_t v = canvas.indices[size_t(y) * canvas.width + x];
            row += v == Transparent ? QLatin1Char('.') : QChar(u'0' + v);
        }
        rows << row;
    }
    return rows;
}

} // namespace

using Placements = std::vector<acs::FrameImage>;
using Overlay = std::optional<acs::MouthOverlay>;
// QTest data columns and QFETCH need these types registered as metatypes.
Q_DECLARE_METATYPE(Placements)
Q_DECLARE_METATYPE(Overlay)

class ComposerTest : public QObject
{
    Q_OBJECT

private slots:
    void compose_data()
    {
        QTest::addColumn<Placements>("placements");
        QTest::addColumn<Overlay>("overlay");
        QTest::addColumn<QStringList>("expected");
        // Images: 0 "11", 1 "222", 2 a 3x2 block, 3 a mouth "5", 4 "1.1", 5 kind 0,
        // 6 a 6x5 sprite larger than the canvas.
        QTest::newRow("empty frame")
            << Placements{} << Overlay{} << QStringList{"....", "....", "...."};
        // Image 1 starts at column 1, where image 0 already is, so at the overlap the first
        // placement wins.
        QTest::newRow("first listed on top")
            << Placements{{0, 0, 0}, {1, 1, 0}} << Overlay{} << QStringList{"1122", "....", "...."};
        // The 3x2 block at (2,2) keeps only its 7 and 8; its third column and second row fall
        // outside the 4x3 canvas.
        QTest::newRow("clipped right and bottom")
            << Placements{{2, 2, 2}} << Overlay{} << QStringList{"....", "....", "..78"};
        // At (-2,-1) only the block's pixel at column 2, row 1, the 4, lands on the canvas, at
        // (0,0).
        QTest::newRow("negative offsets")
            << Placements{{2, -2, -1}} << Overlay{} << QStringList{"4...", "....", "...."};
        QTest::newRow("transparent pixels let lower images show")
            << Placements{{4, 0, 0}, {1, 0, 0}} << Overlay{} << QStringList{"121.", "....", "...."};
        QTest::newRow("larger sprite")
            << Placements{{6, -1, -1}} << Overlay{} << QStringList{"3456", "4567", "5678"};
        // Index 99 is past the table and image 5 is not present, so the lookup returns null for
        // both and only image 0, one row down, is drawn.
        QTest::newRow("out of range and kind-0 images skipped")
            << Placements{{99, 0, 0}, {5, 0, 0}, {0, 0, 1}} << Overlay{}
            << QStringList{"....", "11..", "...."};
        // Image 3's single 5 lands at column 1 over image 0's 1, so the overlay goes above every
        // placement.
        QTest::newRow("overlay drawn last")
            << Placements{{0, 0, 0}, {1, 1, 0}}
            << Overlay(acs::MouthOverlay{acs::Mouth::Wide1, false, 3, 1, 0, 0, 0})
            << QStringList{"1522", "....", "...."};
        // Image 0 is gone from the top row and the 5 appears at (3,2).
        QTest::newRow("overlay replacing the first image")
            << Placements{{0, 0, 0}, {1, 1, 0}}
            << Overlay(acs::MouthOverlay{acs::Mouth::Narrow, true, 3, 3, 2, 0, 0})
            << QStringList{".222", "....", "...5"};
        // Although image 77 is missing, the first placement is still left out, so the canvas stays
        // empty.
        QTest::newRow("overlay with a missing image")
            << Placements{{0, 0, 0}}
            << Overlay(acs::MouthOverlay{acs::Mouth::Medium, true, 77, 0, 0, 0, 0})
            << QStringList{"....", "....", "...."};
    }
    void compose()
    {
        QFETCH(Placements, placements);
        QFETCH(Overlay, overlay);
        QFETCH(QStringList, expected);
        std::vector<acs::Image> images = {
            picture({"11"}),
            picture({"222"}),
            picture({"789", "934"}),
            picture({"5"}),
            picture({"1.1"}),
            acs::Image{false, 0, 0, {}, {}},
            picture({"123456", "234567", "345678", "456789", "567891"})};
        // Returns null for an index past the table or an image not present; composeFrame must skip
        // both.
        const acs::ImageLookup lookup = [&images](uint32_t index) -> const acs::Image* {
            if (index >= images.size() || !images[index].present)
                return nullptr;
            return &images[index];
        };
        acs::Frame frame;
        frame.images = placements;
        const acs::Canvas canvas =
            acs::composeFrame(frame, lookup, 4, 3, Transparent, overlay ? &*overlay : nullptr);
        QCOMPARE(rowsOf(canvas), expected);
    }

    void malformedImageIsNotRead()
    {
        // An image whose pixels do not fill its size is skipped rather than over-read.
        acs::Image broken = picture({"11", "11"});
        // A 2x2 image now holding three pixels; the lookup below hands it out for any index.
        broken.pixels.pop_back();
        acs::Frame frame;
        frame.images = {{0, 0, 0}};
        const auto canvas = acs::composeFrame(
            frame, [&](uint32_t) { return &broken; }, 2, 2, Transparent);
        QCOMPARE(rowsOf(canvas), (QStringList{"..", ".."}));
    }

    // A character of width or height 0, or an image of either, draws nothing and forms no
    // pointer past an empty canvas (the sanitizers catch an offset applied to a null pointer).
    void emptyCanvasOrImage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<Placements>("placements");
        QTest::addColumn<QStringList>("expected");
        // A zero-width canvas of height 2 still gives two empty rows; a zero-height one gives
        // none.
        QTest::newRow("zero width, image placed right")
            << 0 << 2 << Placements{{0, 3, 1}} << QStringList{"", ""};
        QTest::newRow("zero height") << 2 << 0 << Placements{{0, 1, 0}} << QStringList{};
        QTest::newRow("empty image placed left")
            << 2 << 1 << Placements{{1, -3, 0}} << QStringList{".."};
    }
    void emptyCanvasOrImage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Placements, placements);
        QFETCH(QStringList, expected);
        // Image 1 is a default Image with no size; the lookup here indexes the vector directly, so
        // placements use only 0 and 1.
        const std::vector<acs::Image> images = {picture({"11", "11"}), acs::Image{}};
        acs::Frame frame;
        frame.images = placements;
        const auto canvas = acs::composeFrame(
            frame, [&](uint32_t index) { return &images[index]; }, uint16_t(width),
            uint16_t(height), Transparent);
        QCOMPARE(rowsOf(canvas), expected);
    }

    void colours()
    {
        const acs::Canvas canvas{4, 1, {0, 1, 2, 200}};
        const std::vector<acs::Rgb> palette = {{9, 9, 9}, {0x12, 0x34, 0x56}, {0xFF, 0, 0x80}};
        // Index 0 is transparent and becomes 0, palette indices get alpha 0xFF, and 200, past the
        // palette, becomes opaque black.
        const std::vector<uint32_t> expected = {0, 0xFF123456, 0xFFFF0080, 0xFF000000};
        QCOMPARE(acs::toArgb32(canvas, palette, 0), expected);
        // A short palette: every index beyond it is opaque black.
        const std::vector<uint32_t> shortPalette = {0xFF090909, 0xFF000000, 0, 0xFF000000};
        // With index 2 transparent, 2 gives 0 although the one-entry palette lacks it, so the
        // transparent test comes before the palette lookup.
        QCOMPARE(acs::toArgb32(canvas, {{9, 9, 9}}, 2), shortPalette);
    }
};

QTEST_GUILESS_MAIN(ComposerTest)
#include "ComposerTest.moc"
