// Where a character goes: a first position, a stored or dropped one, on one or two monitors,
// for small characters and for the large ones real files hold.

#include "agent/Placement.h"

#include "acs/CharacterFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

using namespace agent;

// Lets Desktop be a data-table column.
Q_DECLARE_METATYPE(agent::Desktop)

namespace {

// available is the geometry with the panels cut away; with no panels, the two rectangles are the
// same.
Monitor monitor(QRect geometry, QMargins panels = {})
{
    return {geometry, geometry.marginsRemoved(panels)};
}

// 1024×768 with a 30-pixel panel at the bottom; 640×480 without one.
const Desktop Small{{monitor({0, 0, 1024, 768}, {0, 0, 0, 30})}, 0};
const Desktop Tiny{{monitor({0, 0, 640, 480})}, 0};
const Desktop FullHd{{monitor({0, 0, 1920, 1080})}, 0};
// Two full-HD monitors side by side, the left one primary unless said otherwise.
const Desktop Pair{{monitor({0, 0, 1920, 1080}), monitor({1920, 0, 1920, 1080})}, 0};
// The same two monitors with index 1, the right-hand one, as primary.
const Desktop PairRightPrimary{Pair.monitors, 1};

// A small 128×128 size and a large 1000×600 size.
const QSize Owl(128, 128);
const QSize Lot(1000, 600);

} // namespace

class PlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void first_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        // The available area is 1024×738. The top-left corner goes to 1024−200 = 824 and 768−200 =
        // 568.
        QTest::newRow("small: 200 in from the edges") << Small << Owl << QPoint(824, 568);
        // 824 and 568 would run past the right edge and the panel, so the position becomes
        // 1024−222 = 802 and 738−259 = 479.
        QTest::newRow("222x259: up to the panel") << Small << QSize(222, 259) << QPoint(802, 479);
        QTest::newRow("301x441 tall") << Small << QSize(301, 441) << QPoint(723, 297);
        // 24 = 1024−1000 and 138 = 738−600, placing the character flush against the right edge and
        // the panel.
        QTest::newRow("1000x600 wide") << Small << Lot << QPoint(24, 138);
        // With no panel: 418 = 640−222 and 221 = 480−259.
        QTest::newRow("640x480: 222x259") << Tiny << QSize(222, 259) << QPoint(418, 221);
        QTest::newRow("640x480: larger than the screen") << Tiny << Lot << QPoint(0, 0);
        QTest::newRow("never above a top panel")
            << Desktop{{monitor({0, 0, 640, 480}, {0, 30, 0, 0})}, 0} << Lot << QPoint(0, 30);
        QTest::newRow("never left of a left panel")
            << Desktop{{monitor({0, 0, 640, 480}, {48, 0, 0, 0})}, 0} << Lot << QPoint(48, 0);
        // The primary monitor spans x 1920–3840, so the position is 3840−200 = 3640 and 1080−200 =
        // 880.
        QTest::newRow("on the primary monitor") << PairRightPrimary << Owl << QPoint(3640, 880);
        // An empty desktop gives the same position as the 1024×768 case with its panel.
        QTest::newRow("no monitor reported") << Desktop{} << Owl << QPoint(824, 568);
    }

    void first()
    {
        QFETCH(Desktop, desktop);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCOMPARE(firstPosition(size, desktop), expected);
    }

    void kept_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("inside") << FullHd << Owl << QPoint(100, 50) << QPoint(100, 50);
        QTest::newRow("top left corner") << FullHd << Owl << QPoint(0, 0) << QPoint(0, 0);
        QTest::newRow("left of and above: onto the edges")
            << FullHd << Owl << QPoint(-400, -10) << QPoint(0, 0);
        QTest::newRow("left of only") << FullHd << Owl << QPoint(-20, 100) << QPoint(0, 100);
        // At 1820 exactly 100 columns of the 128 stay on screen, which is enough to keep the
        // position.
        QTest::newRow("100 pixels left inside the right edge")
            << FullHd << Owl << QPoint(1820, 979) << QPoint(1820, 979);
        // Only 99 columns are visible, so x moves to 1720, 200 in from the right edge rather than
        // flush with it; y is kept.
        QTest::newRow("99 pixels inside the right edge")
            << FullHd << Owl << QPoint(1821, 500) << QPoint(1720, 500);
        // 1080−981 leaves 99 rows visible, so y becomes 1080−200 = 880.
        QTest::newRow("99 pixels above the bottom edge")
            << FullHd << Owl << QPoint(500, 981) << QPoint(500, 880);
        // Both axes are off the 800×600 screen: x becomes 800−200 = 600 and y becomes 600−200 =
        // 400.
        QTest::newRow("beyond a smaller screen") << Desktop{{monitor({0, 0, 800, 600})}, 0} << Owl
                                                 << QPoint(750, 600) << QPoint(600, 400);
        QTest::newRow("far off, 16-bit wrapped")
            << FullHd << Owl << QPoint(-25536, 0) << QPoint(0, 0);
        // A large character whose visible corner is transparent cannot be taken hold of.
        QTest::newRow("large: only a corner on screen")
            << Small << Lot << QPoint(824, 568) << QPoint(24, 138);
        // x 524 leaves 500 columns visible and is kept, but 738−450 = 288 rows are too few, so y
        // becomes 138.
        QTest::newRow("large: half across, too little up")
            << Small << Lot << QPoint(524, 450) << QPoint(524, 138);
        // Only 38 rows lie above the panel, so y goes back to the first-position 568.
        QTest::newRow("under the panel") << Small << Owl << QPoint(500, 700) << QPoint(500, 568);
        QTest::newRow("second monitor: stays")
            << Pair << Owl << QPoint(2800, 500) << QPoint(2800, 500);
        // At 1880, 40 columns lie on the left monitor and 88 on the right, so the character goes
        // to the right monitor's left edge, 1920.
        QTest::newRow("across the seam: the monitor with most of it")
            << Pair << Owl << QPoint(1880, 500) << QPoint(1920, 500);
        // 3840−3800 leaves 40 columns visible, so x becomes 3840−200 = 3640.
        QTest::newRow("second monitor: near its right edge")
            << Pair << Owl << QPoint(3800, 500) << QPoint(3640, 500);
        // With only one monitor, x 2800 is off screen and becomes 1720 on it; y 500 is kept.
        QTest::newRow("monitor gone: onto the primary")
            << FullHd << Owl << QPoint(2800, 500) << QPoint(1720, 500);
        // x 5000 lies beyond both monitors, and because the right one is primary, x becomes 3640
        // rather than 1720.
        QTest::newRow("off every monitor: the primary, not the first")
            << PairRightPrimary << Owl << QPoint(5000, 500) << QPoint(3640, 500);
        // The second monitor is only 1024 tall, so y 1050 is below it, and the character is placed
        // on the primary at 1720,880.
        QTest::newRow("below a shorter second monitor")
            << Desktop{{monitor({0, 0, 1920, 1080}), monitor({1920, 0, 1280, 1024})}, 0} << Owl
            << QPoint(2000, 1050) << QPoint(1720, 880);
    }

    void kept()
    {
        QFETCH(Desktop, desktop);
        QFETCH(QSize, size);
        QFETCH(QPoint, position);
        QFETCH(QPoint, expected);
        QCOMPARE(keptPosition(position, size, desktop), expected);
    }

    // Every character the tests can find, first placed on a 1024×768 and a 640×480 screen:
    // wholly inside, or from the top left corner when larger than the screen.
    void realCharactersOnScreen_data()
    {
        QTest::addColumn<QString>("path");
        const QString shared = testsupport::sharedCharactersDir();
        // An empty path still adds one row, which the test turns into a skip, so the test always
        // has data.
        if (shared.isEmpty()) {
            QTest::newRow("no shared characters") << QString();
            return;
        }
        // Searches the folder and its real subfolder, sorted by name; each .acs file becomes a row
        // named after the file.
        for (const QString& folder : {shared, QDir(shared).filePath(QStringLiteral("real"))}) {
            for (const QFileInfo& file :
                 QDir(folder).entryInfoList({QStringLiteral("*.acs")}, QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(file.fileName())) << file.filePath();
        }
    }

    void realCharactersOnScreen()
    {
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("the shared characters folder is absent (set VELMORA_SHARED_CHARACTERS)");
        QSize size;
        // Only the header info is read. A file that throws while opening makes its row a skip
        // rather than a failure.
        try {
            const acs::CharacterInfo info =
                acs::CharacterFile::open(QFileInfo(path).filesystemFilePath()).info();
            size = QSize(info.width, info.height);
        } catch (const std::exception& e) {
            QSKIP(qPrintable(QStringLiteral("not a character this program reads: ") + e.what()));
        }
        for (const Desktop& desktop : {Small, Tiny}) {
            // Both desktops have exactly one monitor, so the first one's available area is the one
            // that matters.
            const QRect area = desktop.monitors.first().available;
            const QRect placed(firstPosition(size, desktop), size);
            QVERIFY(placed.left() >= area.left() && placed.top() >= area.top());
            // A size that fits must end inside the area, and one that is too large must start at
            // the area's edge; height is checked the same way below.
            if (size.width() <= area.width())
                QVERIFY(placed.right() <= area.right());
            else
                QCOMPARE(placed.left(), area.left());
            if (size.height() <= area.height())
                QVERIFY(placed.bottom() <= area.bottom());
            else
                QCOMPARE(placed.top(), area.top());
        }
    }
};

QTEST_GUILESS_MAIN(PlacementTest)
#include "PlacementTest.moc"
