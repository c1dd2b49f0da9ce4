// The shapes the character's windows give the X server: cut to the visible pixels without a
// compositing manager (an empty frame cut to nothing, not left whole), left whole with one,
// and the balloon's outline with its tail, at any scale.

#include "agent/Balloon.h"
#include "agent/X11Desktop.h"

#include <QTest>

using namespace agent;

// Registered so that these types can be data-table columns read with QFETCH.
Q_DECLARE_METATYPE(agent::x11::WindowShape)
Q_DECLARE_METATYPE(agent::BalloonSide)

class DesktopShapeTest : public QObject
{
    Q_OBJECT

private slots:
    void shape_data();
    void shape();
    void devicePixels_data();
    void devicePixels();
    void balloonOutline_data();
    void balloonOutline();
};

// The expected shape is a bounding/input pair. In these rows, nullopt for bounding appears only
// when a compositor runs, which matches the window being left whole.
void DesktopShapeTest::shape_data()
{
    QTest::addColumn<QRegion>("opaque");
    QTest::addColumn<bool>("composited");
    QTest::addColumn<bool>("mouseOnOpaqueOnly");
    QTest::addColumn<x11::WindowShape>("expected");

    // Two rectangles that form an irregular region, so a shape that collapsed it to its bounding
    // rectangle would fail the comparison.
    const QRegion body = QRegion(2, 2, 10, 20) + QRegion(12, 5, 3, 3);
    QTest::newRow("character, no compositor")
        << body << false << true << x11::WindowShape{body, std::nullopt};
    QTest::newRow("empty frame, no compositor: shows nothing")
        << QRegion() << false << true << x11::WindowShape{QRegion(), std::nullopt};
    QTest::newRow("character, compositor: whole, mouse on its pixels")
        << body << true << true << x11::WindowShape{std::nullopt, body};
    QTest::newRow("empty frame, compositor: takes no mouse")
        << QRegion() << true << true << x11::WindowShape{std::nullopt, QRegion()};
    // When the mouse is not limited to opaque pixels, the rows expect an empty input region, never
    // nullopt.
    QTest::newRow("balloon, no compositor")
        << body << false << false << x11::WindowShape{body, QRegion()};
    QTest::newRow("balloon, compositor")
        << QRegion() << true << false << x11::WindowShape{std::nullopt, QRegion()};
}

void DesktopShapeTest::shape()
{
    QFETCH(QRegion, opaque);
    QFETCH(bool, composited);
    QFETCH(bool, mouseOnOpaqueOnly);
    QFETCH(x11::WindowShape, expected);

    const x11::WindowShape shape = x11::shapeFor(opaque, composited, mouseOnOpaqueOnly);
    // Comparing has_value first gives a clearer failure when one side is set and the other is not,
    // before the full equality check.
    QCOMPARE(shape.bounding.has_value(), expected.bounding.has_value());
    QCOMPARE(shape.input.has_value(), expected.input.has_value());
    QVERIFY(shape == expected);
}

void DesktopShapeTest::devicePixels_data()
{
    QTest::addColumn<QRegion>("logical");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRegion>("device");

    const QRegion two = QRegion(1, 1, 2, 3) + QRegion(5, 0, 1, 1);
    QTest::newRow("1") << two << 1.0 << two;
    // At ratio 2, positions and sizes both double: (1,1,2,3) becomes (2,2,4,6) and (5,0,1,1)
    // becomes (10,0,2,2).
    QTest::newRow("2") << two << 2.0 << (QRegion(2, 2, 4, 6) + QRegion(10, 0, 2, 2));
    // At 1.5 the rectangle covers x 1.5–4.5 and y 1.5–6.0. Taking the floor of each start and the
    // ceiling of each end gives (1,1,4,5).
    QTest::newRow("1.5, partly covered pixels count")
        << QRegion(1, 1, 2, 3) << 1.5 << QRegion(1, 1, 4, 5);
    QTest::newRow("empty stays empty") << QRegion() << 2.0 << QRegion();
}

void DesktopShapeTest::devicePixels()
{
    QFETCH(QRegion, logical);
    QFETCH(qreal, ratio);
    QFETCH(QRegion, device);
    QCOMPARE(x11::toDevicePixels(logical, ratio), device);
}

// A 200×60 body beside a 100×100 character on a 1000×800 screen, on each side.
void DesktopShapeTest::balloonOutline_data()
{
    QTest::addColumn<QRect>("character");
    QTest::addColumn<BalloonSide>("side");

    // A character in the middle leaves room above. One at the top forces the balloon below, and
    // tall characters at the right or left edge leave only the opposite side.
    QTest::newRow("above") << QRect(450, 350, 100, 100) << BalloonSide::Above;
    QTest::newRow("below") << QRect(450, 0, 100, 100) << BalloonSide::Below;
    QTest::newRow("left") << QRect(800, 0, 100, 800) << BalloonSide::Left;
    QTest::newRow("right") << QRect(0, 0, 100, 800) << BalloonSide::Right;
}

void DesktopShapeTest::balloonOutline()
{
    QFETCH(QRect, character);
    QFETCH(BalloonSide, side);

    const BalloonPlacement p = placeBalloon(QSize(200, 60), character, QRect(0, 0, 1000, 800));
    QCOMPARE(p.side, side);
    const QRegion region = balloonRegion(p);
    // Region coordinates are local to the balloon window, so they must fit in a rectangle of the
    // window's size at the origin.
    const QRect window(QPoint(0, 0), p.window.size());
    QVERIFY(window.contains(region.boundingRect()));

    // The body with its border line, and the tail up to near its tip.
    QVERIFY(region.contains(p.body.center()));
    QVERIFY(region.contains(QPoint(p.body.center().x(), p.body.top())));
    QVERIFY(region.contains(QPoint(p.body.left(), p.body.center().y())));
    // A step from the tip back towards the body: up for a balloon above the character, whose tail
    // points down, and likewise for the other sides.
    const QPoint inwards = side == BalloonSide::Above   ? QPoint(0, -4)
                           : side == BalloonSide::Below ? QPoint(0, 4)
                           : side == BalloonSide::Left  ? QPoint(-4, 0)
                                                        : QPoint(4, 0);
    const QPoint nearTip = p.tailTip + inwards;
    QVERIFY2(region.contains(nearTip), "the tail is part of the shape");

    // Not the rounded corners, nor the strip beside the tail.
    for (const QPoint corner :
         {p.body.topLeft(), p.body.topRight(), p.body.bottomLeft(), p.body.bottomRight()})
        QVERIFY2(!region.contains(corner), "a rounded corner is cut away");
    // A point level with the tip at the window edge away from it. The thresholds 100 and 30 are
    // half of the 200×60 body.
    const QPoint besideTip = (side == BalloonSide::Above || side == BalloonSide::Below)
                                 ? QPoint(p.tailTip.x() > 100 ? 0 : window.right(), p.tailTip.y())
                                 : QPoint(p.tailTip.x(), p.tailTip.y() > 30 ? 0 : window.bottom());
    QVERIFY2(!region.contains(besideTip), "the strip beside the tail is cut away");
}

QTEST_MAIN(DesktopShapeTest)
#include "DesktopShapeTest.moc"
