/*
 * Paints the owl and its props with QPainter onto transparent square canvases, one per picture.
 * paintPose normally splits a pose into cropped top sprites (the prop, then brows, beak, eyes and
 * wings), a full-canvas body picture and an optional cropped branch. A scaled or spun pose instead
 * goes entirely into the body canvas. Many pose values are rounded to coarse steps, and parts are
 * placed on whole pixels, so that poses that differ slightly give identical pictures that can be
 * stored once. paintFace paints the body with the face parts for the mouth overlays, and paintHead
 * paints a head-only picture at any size.
 */
#include "OwlPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace owl {

namespace {

// The owl's colours.
const QColor Outline(0x3b, 0x24, 0x14);
const QColor BodyLight(0xbc, 0x86, 0x54);
const QColor BodyDark(0x7a, 0x4a, 0x25);
const QColor BellyLight(0xf4, 0xe4, 0xc0);
const QColor BellyDark(0xd8, 0xbb, 0x88);
const QColor BellyMark(0xb3, 0x8a, 0x58);
const QColor FaceLight(0xfa, 0xef, 0xd6);
const QColor FaceDark(0xe6, 0xcf, 0xa6);
const QColor FaceRing(0xa8, 0x76, 0x44);
const QColor WingLight(0x96, 0x62, 0x33);
const QColor WingDark(0x66, 0x3d, 0x1d);
const QColor WingStripe(0xc4, 0x92, 0x5c);
const QColor EyeWhite(0xff, 0xfb, 0xf0);
const QColor IrisLight(0xfb, 0xc8, 0x3e);
const QColor IrisDark(0xe0, 0x84, 0x10);
const QColor Pupil(0x1d, 0x13, 0x0d);
const QColor Lid(0xc4, 0x90, 0x5a);
const QColor Brow(0x55, 0x32, 0x18);
const QColor BeakLight(0xf8, 0xb4, 0x44);
const QColor BeakDark(0xd5, 0x72, 0x16);
const QColor BeakLine(0x6e, 0x3b, 0x10);
const QColor MouthInside(0x7a, 0x26, 0x1a);
const QColor Tongue(0xe0, 0x70, 0x70);
const QColor Foot(0xf0, 0xa6, 0x3a);
const QColor BranchLight(0x8a, 0x5a, 0x30);
const QColor BranchDark(0x52, 0x32, 0x18);
const QColor Leaf(0x72, 0xb0, 0x4c);
const QColor LeafDark(0x3f, 0x7a, 0x2c);
const QColor BookCover(0xa8, 0x3a, 0x2c);
const QColor Paper(0xfd, 0xf8, 0xe8);
const QColor PaperShade(0xe3, 0xd8, 0xbc);
const QColor Ink(0x8a, 0x80, 0x70);
const QColor Cloud(0xff, 0xff, 0xff);
const QColor ZColour(0x5b, 0x86, 0xd8);
const QColor Alert(0xe8, 0x4a, 0x2a);
const QColor Gold(0xff, 0xd2, 0x3c);

constexpr double Pi = std::numbers::pi;

// Premultiplied ARGB filled with transparency, so cropToContent can find the drawn pixels by their
// non-zero alpha.
QImage blankCanvas(int size = FrameSize)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Round joins and caps keep thick outlines from showing sharp corners where paths turn or end.
QPen outlinePen(double width, const QColor& colour = Outline)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The branch uses fixed canvas coordinates and ignores the pose. paintPose draws it untransformed
// as its own sprite, or under the scale and spin transform on the whole-owl canvas.
void drawBranch(QPainter& p)
{
    QPainterPath limb;
    limb.moveTo(6, 118);
    limb.cubicTo(40, 114, 88, 117, 122, 113);
    // The outline is a wider stroke under the wood.
    p.strokePath(limb, outlinePen(11));
    // A vertical gradient spanning the stroke's 8 px thickness around the limb's height, light
    // above and dark below.
    QLinearGradient wood(0, 111, 0, 122);
    wood.setColorAt(0, BranchLight);
    wood.setColorAt(1, BranchDark);
    p.strokePath(limb, QPen(QBrush(wood), 8, Qt::SolidLine, Qt::RoundCap));

    // A twig with a leaf at the right end and a leaf hanging on the left.
    QPainterPath twig;
    twig.moveTo(104, 115);
    twig.quadTo(110, 108, 117, 101);
    p.strokePath(twig, outlinePen(5.5));
    p.strokePath(twig, QPen(BranchLight, 3, Qt::SolidLine, Qt::RoundCap));

    // Each leaf is built in local coordinates, with its length along +x and bulging 0.38·length to
    // each side. save and restore keep the translation, rotation, pen and brush from leaking into
    // the next drawing.
    const auto leaf = [&p](QPointF base, double angle, double length) {
        p.save();
        p.translate(base);
        p.rotate(angle);
        QPainterPath shape;
        shape.moveTo(0, 0);
        shape.quadTo(length * 0.5, -length * 0.38, length, 0);
        shape.quadTo(length * 0.5, length * 0.38, 0, 0);
        QLinearGradient fill(0, -length * 0.3, 0, length * 0.3);
        fill.setColorAt(0, Leaf);
        fill.setColorAt(1, LeafDark);
        p.setPen(outlinePen(1.4));
        p.setBrush(fill);
        p.drawPath(shape);
        p.setPen(QPen(LeafDark, 1));
        p.drawLine(QPointF(1.5, 0), QPointF(length * 0.8, 0));
        p.restore();
    };
    leaf(QPointF(117, 101), -60, 11);
    leaf(QPointF(112, 106), 10, 10);
    leaf(QPointF(22, 119), 115, 9);

    // Bark lines.
    p.setPen(QPen(BranchDark, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 116.5), QPointF(23, 116));
    p.drawLine(QPointF(90, 116.5), QPointF(97, 116));
    p.drawLine(QPointF(34, 119), QPointF(39, 118.8));
}

// Geometry of the face for a pose: the face slides with a turn and a nod.
struct Face
{
    // Offsets of the face from its rest place. drawOwl sets them from headTurn·4 and headDip,
    // rounded. Zero offsets give the rest face used by drawFaceDisc and paintHead.
    double fx = 0;
    double fy = 0;
    QPointF leftEye() const { return {50 + fx, 48 + fy}; }
    QPointF rightEye() const { return {78 + fx, 48 + fy}; }
    QPointF beak() const { return {64 + fx, 55 + fy}; }
};

// Puff grows the outline in quarter steps. For example, puff 0.6 gives round(2.4)/4 = 0.5 and grow
// 1.03. The body, head, tufts and, when puffed, the spikes are united and simplified into one
// outline, so the stroke shows no inner seams.
QPainterPath bodyShape(const Pose& pose)
{
    const double grow = 1.0 + 0.06 * std::round(pose.puff * 4) / 4;
    QPainterPath body;
    body.addEllipse(QPointF(64, 80), 30 * grow, 33 * grow);
    QPainterPath head;
    head.addEllipse(QPointF(64, 46), 36 * grow, 30 * grow);
    QPainterPath shape = body.united(head);

    // Ear tufts.
    const double tx = 0.0;
    // The tufts rise 2 px per unit of puff, without rounding. drawBody repeats this offset for the
    // tuft lines, so the two must stay in step.
    const double ty = -2.0 * pose.puff;
    QPainterPath tufts;
    tufts.moveTo(33 + tx, 36 + ty);
    tufts.quadTo(26 + tx, 20 + ty, 27 + tx, 8 + ty);
    tufts.quadTo(40 + tx, 14 + ty, 52 + tx, 22 + ty);
    tufts.closeSubpath();
    tufts.moveTo(95 + tx, 36 + ty);
    tufts.quadTo(102 + tx, 20 + ty, 101 + tx, 8 + ty);
    tufts.quadTo(88 + tx, 14 + ty, 76 + tx, 22 + ty);
    tufts.closeSubpath();
    shape = shape.united(tufts);

    // Nine spikes are spread over angles from 0.05π to 0.95π, which is the lower half since y
    // grows downward. The tips reach out sideways by 4 px per unit of puff.
    if (pose.puff > 0.01) {
        // Ruffled feathers: little spikes around the lower body.
        QPainterPath spikes;
        for (int i = 0; i < 9; ++i) {
            const double a = Pi * (0.05 + 0.9 * i / 8.0);
            const double cx = 64 + std::cos(a) * 30 * grow;
            const double cy = 80 + std::sin(a) * 33 * grow * 0.2 + 12;
            const double side = (i % 2 == 0 ? 1.0 : -1.0);
            const double out = 4.0 * pose.puff;
            const QPointF tip(cx + std::cos(a) * out * 1.6 * side * side + (cx < 64 ? -out : out),
                              cy + out * 0.3);
            spikes.moveTo(cx, cy - 4);
            spikes.lineTo(tip);
            spikes.lineTo(cx, cy + 4);
            spikes.closeSubpath();
        }
        shape = shape.united(spikes);
    }
    return shape.simplified();
}

void drawBody(QPainter& p, const Pose& pose)
{
    const QPainterPath shape = bodyShape(pose);
    // The focal point sits up and to the left of the centre, so the body is lit from the upper
    // left.
    QRadialGradient fill(QPointF(52, 40), 90, QPointF(48, 34));
    fill.setColorAt(0, BodyLight);
    fill.setColorAt(1, BodyDark);
    p.setPen(outlinePen(2.2));
    p.setBrush(fill);
    p.drawPath(shape);

    // Darker feather tips inside the tufts.
    p.setPen(QPen(BodyDark, 1.4, Qt::SolidLine, Qt::RoundCap));
    const double tx = 0.0;
    const double ty = -2.0 * pose.puff;
    p.drawLine(QPointF(30 + tx, 14 + ty), QPointF(36 + tx, 24 + ty));
    p.drawLine(QPointF(98 + tx, 14 + ty), QPointF(92 + tx, 24 + ty));

    // Belly.
    QPainterPath belly;
    // The belly has no pen and is painted after the outlined body, so it sits inside the outline
    // without its own border.
    belly.addEllipse(QPointF(64, 89), 20.5, 21.5);
    QLinearGradient bellyFill(0, 68, 0, 111);
    bellyFill.setColorAt(0, BellyLight);
    bellyFill.setColorAt(1, BellyDark);
    p.setPen(Qt::NoPen);
    p.setBrush(bellyFill);
    p.drawPath(belly);

    // Feather marks on the belly: rows of small chevrons.
    p.setPen(QPen(BellyMark, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Each row is {y, count}, with chevrons 8.5 px apart centred on x 64. A row of 4 starts at 64
    // − 8.5·1.5 = 51.25.
    const std::array<std::array<double, 2>, 3> rows{{{78, 3}, {88, 4}, {98, 3}}};
    for (const auto& row : rows) {
        const int count = static_cast<int>(row[1]);
        const double spacing = 8.5;
        const double start = 64 - spacing * (count - 1) / 2.0;
        for (int i = 0; i < count; ++i) {
            const double x = start + i * spacing;
            QPainterPath mark;
            mark.moveTo(x - 2.6, row[0] - 1.4);
            mark.quadTo(x, row[0] + 1.8, x + 2.6, row[0] - 1.4);
            p.drawPath(mark);
        }
    }
}

// The wing is built with the shoulder at the origin, hanging towards +y. Mirroring is applied
// after the rotation, so a positive angle swings either wing outward. For example, 90° turns the
// left wing to point left and the mirrored right wing to point right.
void drawWing(QPainter& p, QPointF shoulder, double angle, bool mirrored)
{
    p.save();
    p.translate(shoulder);
    if (mirrored) {
        p.scale(-1, 1);
    }
    p.rotate(angle);
    QPainterPath wing;
    wing.moveTo(2, -5);
    wing.cubicTo(-9, -3, -13, 16, -8, 30);
    // A scalloped tip: three feather ends.
    wing.quadTo(-6, 36, -3, 33);
    wing.quadTo(-1, 38, 2, 33);
    wing.quadTo(5, 36, 6, 29);
    wing.cubicTo(9, 16, 8, 2, 2, -5);
    QLinearGradient fill(-10, 0, 8, 0);
    fill.setColorAt(0, WingDark);
    fill.setColorAt(1, WingLight);
    p.setPen(outlinePen(1.8));
    p.setBrush(fill);
    p.drawPath(wing);
    // Feather lines.
    p.setPen(QPen(WingStripe, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(-4, 18), QPointF(-3.5, 29));
    p.drawLine(QPointF(0.5, 17), QPointF(0.5, 30));
    p.drawLine(QPointF(4.5, 16), QPointF(4, 27));
    p.setPen(QPen(WingDark, 1.0, Qt::SolidLine, Qt::RoundCap));
    QPainterPath covert;
    covert.moveTo(-7, 13);
    covert.quadTo(0, 17, 7, 12);
    p.drawPath(covert);
    p.restore();
}

// The pages and the turning page are fixed shapes over the belly; only pageTurn changes the
// drawing.
void drawBook(QPainter& p, const Pose& pose)
{
    // An open book held in front of the belly, tilted towards the reader.
    const QRectF cover(38, 80, 52, 28);
    p.setPen(outlinePen(1.6));
    p.setBrush(BookCover);
    p.drawRoundedRect(cover, 3, 3);
    QLinearGradient leftFill(40, 0, 64, 0);
    leftFill.setColorAt(0, Paper);
    leftFill.setColorAt(1, PaperShade);
    QLinearGradient rightFill(64, 0, 88, 0);
    rightFill.setColorAt(0, PaperShade);
    rightFill.setColorAt(1, Paper);
    QPainterPath left;
    left.moveTo(64, 84);
    left.quadTo(52, 79, 41, 82);
    left.lineTo(41, 105);
    left.quadTo(52, 102, 64, 106);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(64, 84);
    right.quadTo(76, 79, 87, 82);
    right.lineTo(87, 105);
    right.quadTo(76, 102, 64, 106);
    right.closeSubpath();
    p.setPen(outlinePen(1.0, FaceRing));
    p.setBrush(leftFill);
    p.drawPath(left);
    p.setBrush(rightFill);
    p.drawPath(right);
    // Lines of text.
    p.setPen(QPen(Ink, 1.0, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 5; ++i) {
        const double y = 87 + i * 3.6;
        p.drawLine(QPointF(45, y), QPointF(i == 4 ? 54 : 60, y + 0.4));
        p.drawLine(QPointF(68, y + 0.4), QPointF(i == 2 ? 77 : 83, y));
    }
    // A negative pageTurn shows no turning page. At 0 its tip lies flat at x 86, at 0.5 it stands
    // upright at x 64 raised 9 px, and at 1 it lies on the left half at x 42.
    if (pose.pageTurn >= 0) {
        // A page lifting from the right half and falling over to the left.
        const double a = pose.pageTurn * Pi;
        const double tipX = 64 + std::cos(a) * 22;
        const double lift = std::sin(a) * 9;
        QPainterPath page;
        page.moveTo(64, 84);
        page.quadTo((64 + tipX) / 2, 80 - lift, tipX, 82 - lift * 0.6);
        page.lineTo(tipX, 105 - lift * 0.6);
        page.quadTo((64 + tipX) / 2, 102 - lift, 64, 106);
        page.closeSubpath();
        p.setPen(outlinePen(1.0, FaceRing));
        p.setBrush(Paper);
        p.drawPath(page);
    }
}

// The opening is rounded to tenths and the wideness to quarters, so nearby poses share one eye
// picture. The eye counts as closed only with happyEyes or when the rounded opening is 0, which
// means an eyeOpen under 0.05. At eyeWide 0.5 the radius is 12.5.
void drawEye(QPainter& p, const Pose& shown, QPointF centre, bool left)
{
    // Few distinct openings and sizes, so blinks and stares share their pictures.
    Pose pose = shown;
    pose.eyeOpen = std::round(pose.eyeOpen * 10) / 10;
    pose.eyeWide = std::round(pose.eyeWide * 4) / 4;
    const double radius = 11.5 + pose.eyeWide * 2.0;
    if (pose.happyEyes || pose.eyeOpen <= 0.08) {
        // Closed: a lash line on the face. Smiling eyes curve up, sleeping eyes down.
        QPainterPath lash;
        const double w = radius - 2.5;
        if (pose.happyEyes) {
            lash.moveTo(centre.x() - w, centre.y() + 3);
            lash.quadTo(centre.x(), centre.y() - 8, centre.x() + w, centre.y() + 3);
        } else {
            lash.moveTo(centre.x() - w, centre.y() + 1);
            lash.quadTo(centre.x(), centre.y() + 8, centre.x() + w, centre.y() + 1);
        }
        p.setPen(outlinePen(2.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(lash);
        return;
    }

    QPainterPath ball;
    ball.addEllipse(centre, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(EyeWhite);
    p.drawPath(ball);

    // The iris, pupil, highlights and lid are clipped to the eyeball. The clip is restored before
    // the outline, so the outline is drawn whole.
    p.save();
    p.setClipPath(ball);
    // The gaze is moved in whole pixels: up to 4 px per unit of lookX and 3.4 px per unit of
    // lookY, each rounded.
    const QPointF look(std::round(pose.lookX * 4.0), std::round(pose.lookY * 3.4));
    // A small fixed shift towards the middle of the face and slightly down, opposite for the two
    // eyes.
    const QPointF iris = centre + look + QPointF(left ? 0.8 : -0.8, 0.6);
    const double irisRadius = 8.4 - pose.eyeWide * 0.6;
    QRadialGradient irisFill(iris, irisRadius, iris + QPointF(-2, -3));
    irisFill.setColorAt(0, IrisLight);
    irisFill.setColorAt(1, IrisDark);
    p.setBrush(irisFill);
    p.setPen(QPen(IrisDark.darker(150), 0.9));
    p.drawEllipse(iris, irisRadius, irisRadius);
    const double pupil = 4.9 - pose.eyeWide * 1.6;
    p.setPen(Qt::NoPen);
    p.setBrush(Pupil);
    p.drawEllipse(iris, pupil, pupil);
    p.setBrush(Qt::white);
    p.drawEllipse(iris + QPointF(-2.6, -3.0), 2.3, 2.3);
    p.drawEllipse(iris + QPointF(2.6, 2.4), 1.0, 1.0);

    if (pose.eyeOpen < 0.999) {
        // The upper lid comes down over the eye.
        const double lidY = centre.y() - radius + (1.0 - pose.eyeOpen) * 2.0 * radius;
        QPainterPath lid;
        lid.moveTo(centre.x() - radius - 1, centre.y() - radius - 1);
        lid.lineTo(centre.x() + radius + 1, centre.y() - radius - 1);
        lid.lineTo(centre.x() + radius + 1, lidY - 1.5);
        lid.quadTo(centre.x(), lidY + 3.0, centre.x() - radius - 1, lidY - 1.5);
        lid.closeSubpath();
        QLinearGradient lidFill(0, centre.y() - radius, 0, lidY);
        lidFill.setColorAt(0, Lid.lighter(115));
        lidFill.setColorAt(1, Lid);
        p.setBrush(lidFill);
        p.drawPath(lid);
        QPainterPath edge;
        edge.moveTo(centre.x() - radius - 1, lidY - 1.5);
        edge.quadTo(centre.x(), lidY + 3.0, centre.x() + radius + 1, lidY - 1.5);
        p.setPen(outlinePen(1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
    }
    p.restore();

    p.setPen(outlinePen(1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
}

// The raise is rounded to whole pixels. browTilt has opposite signs on the two sides, so it raises
// one brow and lowers the other. Brow 1 with no tilt and eyeWide 0 raises both by round(3.2) = 3
// px, and the outer end moves 1.2 times as far.
void drawBrow(QPainter& p, const Pose& pose, QPointF eye, bool left)
{
    // Feather brows: the inner end sits near the middle of the face.
    const double side = left ? -1.0 : 1.0;
    const double tilt = left ? pose.browTilt : -pose.browTilt;
    const double raise = std::round((pose.brow + tilt) * 3.2 + pose.eyeWide * 2.5);
    // A negative brow also pulls the inner end down. For example, brow −1 lowers it round(3.0) = 3
    // px more on top of the overall lowering.
    const double inner =
        pose.brow < 0 ? std::round(-pose.brow * 3.0) : 0.0; // a frown pulls the inner end down
    const QPointF innerEnd(eye.x() - side * 9, eye.y() - 15 - raise + inner);
    const QPointF outerEnd(eye.x() + side * 9, eye.y() - 15.5 - raise * 1.2);
    QPainterPath brow;
    brow.moveTo(innerEnd);
    brow.quadTo((innerEnd + outerEnd) / 2 + QPointF(0, -2.8), outerEnd);
    p.setPen(QPen(Brow, 2.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(brow);
}

struct MouthShape
{
    double open = 0;  // 0..1
    double width = 1; // relative
};

// Mouth values 0..6 select a fixed shape, so speaking frames draw the same seven mouths. Any other
// value, such as −1, falls back to beakOpen at full width.
MouthShape mouthShape(const Pose& pose)
{
    static constexpr std::array<MouthShape, 7> shapes{{
        {0.0, 1.0}, // closed
        {1.0, 1.0}, // wide open
        {0.78, 0.95},
        {0.56, 0.9},
        {0.34, 0.85}, // least wide of the open ones
        {0.5, 0.75},  // medium
        {0.46, 0.5},  // narrow and round
    }};
    if (pose.mouth >= 0 && pose.mouth < static_cast<int>(shapes.size())) {
        return shapes[static_cast<size_t>(pose.mouth)];
    }
    return {pose.beakOpen, 1.0};
}

// When the mouth is open, the inside, tongue and lower beak are drawn first and the upper beak
// last, so the upper beak covers the top of the mouth. Fully open (o 1, width 1) gives an inside
// 6.2 × 7 px, and the beak tip rises from y+15 to y+9.5.
void drawBeak(QPainter& p, const Pose& pose, QPointF top)
{
    const MouthShape shape = mouthShape(pose);
    const double x = top.x();
    const double y = top.y();
    const double o = shape.open;
    if (o > 0.01) {
        // The open mouth: a dark inside with a tongue, then the lower beak under it.
        const double rx = 3.0 + 3.2 * shape.width;
        const double ry = 2.0 + 5.0 * o;
        const QPointF centre(x, y + 8 + ry * 0.55);
        p.setPen(outlinePen(1.4, BeakLine));
        p.setBrush(MouthInside);
        p.drawEllipse(centre, rx, ry);
        p.save();
        QPainterPath inside;
        // The tongue is clipped to an ellipse 0.8 px smaller than the mouth, so it stays inside
        // the outline.
        inside.addEllipse(centre, rx - 0.8, ry - 0.8);
        p.setClipPath(inside);
        p.setPen(Qt::NoPen);
        p.setBrush(Tongue);
        p.drawEllipse(centre + QPointF(0, ry * 0.75), rx * 0.7, ry * 0.5);
        p.restore();
        QPainterPath lower;
        const double bottom = centre.y() + ry + 2.4;
        lower.moveTo(x - rx + 0.5, centre.y() + ry * 0.35);
        lower.quadTo(x - rx * 0.8, bottom, x, bottom);
        lower.quadTo(x + rx * 0.8, bottom, x + rx - 0.5, centre.y() + ry * 0.35);
        lower.quadTo(x, centre.y() + ry + 0.4, x - rx + 0.5, centre.y() + ry * 0.35);
        p.setPen(outlinePen(1.3, BeakLine));
        p.setBrush(BeakDark);
        p.drawPath(lower);
    }
    // Upper beak: a rounded hook pointing down; it looks shorter while the mouth is open.
    const double tip = y + 15 - o * 5.5;
    QPainterPath upper;
    upper.moveTo(x - 6, y + 1);
    upper.quadTo(x, y - 2.5, x + 6, y + 1);
    upper.quadTo(x + 5.5, tip - 6, x, tip);
    upper.quadTo(x - 5.5, tip - 6, x - 6, y + 1);
    QLinearGradient fill(x - 6, y, x + 6, tip);
    fill.setColorAt(0, BeakLight);
    fill.setColorAt(1, BeakDark);
    p.setPen(outlinePen(1.4, BeakLine));
    p.setBrush(fill);
    p.drawPath(upper);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x - 2.2, y + 2.8), 1.2, 1.8);
}

// The pale disc around the eyes stays in place; eyes, brows and beak slide over it.
void drawFaceDisc(QPainter& p)
{
    // A default Face has zero offsets, so the disc stays in its rest place whatever the head turn
    // or dip. It is the union of two eye circles and one circle under the beak.
    const Face rest;
    QPainterPath disc;
    disc.addEllipse(rest.leftEye() + QPointF(-0.5, 1), 16.5, 16);
    disc.addEllipse(rest.rightEye() + QPointF(0.5, 1), 16.5, 16);
    disc.addEllipse(rest.beak() + QPointF(0, 5), 10, 10);
    disc = disc.simplified();
    QRadialGradient fill(rest.beak() + QPointF(0, -4), 34);
    fill.setColorAt(0, FaceLight);
    fill.setColorAt(1, FaceDark);
    p.setPen(QPen(FaceRing, 1.6));
    p.setBrush(fill);
    p.drawPath(disc);
}

// The feet have fixed coordinates and are drawn outside the body transform, so they stay in place
// while the owl leans or squashes about the point (64, 112) between them. Each foot has three
// toes, and the middle toe sits 1 px lower.
void drawFeet(QPainter& p)
{
    for (const double x : {54.0, 74.0}) {
        for (int toe = -1; toe <= 1; ++toe) {
            const QPointF centre(x + toe * 4.2, 113.5 + (toe == 0 ? 1.0 : 0.0));
            p.setPen(outlinePen(1.3));
            p.setBrush(Foot);
            p.drawEllipse(centre, 2.6, 3.8);
            p.setPen(Qt::NoPen);
            p.setBrush(Outline);
            p.drawEllipse(centre + QPointF(0, 3.3), 1.1, 1.0);
        }
    }
}

// Lean and squash turn the owl about its feet. Few distinct angles and squashes, so that
// in-between frames share their drawings.
QTransform bodyTransform(const Pose& pose)
{
    // Lean snaps to 2.5° steps and squash to 0.05. For example, lean 3.7 becomes 2.5. Squash 0.1
    // scales x by 1.05 and y by 0.9 about the feet.
    const double lean = std::round(pose.lean / 2.5) * 2.5;
    const double squash = std::round(pose.squash / 0.05) * 0.05;
    QTransform t;
    t.translate(64, 112);
    t.rotate(lean);
    t.scale(1.0 + squash * 0.5, 1.0 - squash);
    t.translate(-64, -112);
    return t;
}

// The owl is drawn in parts, so that each part can be stored once and shared by the frames
// that show it the same way.
enum class Part
{
    All,
    Body,
    LeftWing,
    RightWing,
    LeftEye,
    RightEye,
    LeftBrow,
    RightBrow,
    Beak
};

// Only the body turns and squashes with the owl; eyes, brows, beak and wings keep their
// shape and move to where the body takes them, on whole pixels, so that a moved eye is the
// same picture in another place.
void drawOwl(QPainter& p, const Pose& pose, Part part)
{
    // place maps a point from the rest drawing through the body transform and rounds it to whole
    // pixels. Wing angles snap to 7.5°, and lean is added to the left wing and subtracted from the
    // right because the right wing is mirrored. With Part::All, items are painted in this order,
    // body, wings, eyes, brows, beak, feet, so later ones cover earlier ones.
    const QTransform body = bodyTransform(pose);
    const auto place = [&body](QPointF point) {
        const QPointF moved = body.map(point);
        return QPointF(std::round(moved.x()), std::round(moved.y()));
    };
    const double lean = std::round(pose.lean / 2.5) * 2.5;
    const auto wingAngle = [](double angle) { return std::round(angle / 7.5) * 7.5; };
    const Face face{std::round(pose.headTurn * 4.0), std::round(pose.headDip)};
    const auto wanted = [part](Part which) { return part == Part::All || part == which; };
    if (wanted(Part::Body)) {
        p.save();
        p.setTransform(body, true);
        drawBody(p, pose);
        if (pose.book) {
            drawBook(p, pose);
        }
        drawFaceDisc(p);
        p.restore();
    }
    // Raised wings move out from the body, so they do not cover the face.
    const auto shoulder = [](double angle) { return std::clamp(angle, 0.0, 90.0) / 90.0 * 4.0; };
    if (wanted(Part::LeftWing)) {
        drawWing(p, place(QPointF(38 - shoulder(pose.wingLeft), 64)),
                 wingAngle(pose.wingLeft + lean), false);
    }
    if (wanted(Part::RightWing)) {
        drawWing(p, place(QPointF(90 + shoulder(pose.wingRight), 64)),
                 wingAngle(pose.wingRight - lean), true);
    }
    if (wanted(Part::LeftEye)) {
        drawEye(p, pose, place(face.leftEye()), true);
    }
    if (wanted(Part::RightEye)) {
        drawEye(p, pose, place(face.rightEye()), false);
    }
    if (wanted(Part::LeftBrow)) {
        drawBrow(p, pose, place(face.leftEye()), true);
    }
    if (wanted(Part::RightBrow)) {
        drawBrow(p, pose, place(face.rightEye()), false);
    }
    if (wanted(Part::Beak)) {
        drawBeak(p, pose, place(face.beak()));
    }
    if (wanted(Part::Body)) {
        drawFeet(p);
    }
}

// --- Props -----------------------------------------------------------------------------

void drawZ(QPainter& p, QPointF at, double size)
{
    // A wider outline stroke under a lighter blue stroke, the same layering the branch uses.
    QPainterPath z;
    z.moveTo(at.x() - size / 2, at.y() - size / 2);
    z.lineTo(at.x() + size / 2, at.y() - size / 2);
    z.lineTo(at.x() - size / 2, at.y() + size / 2);
    z.lineTo(at.x() + size / 2, at.y() + size / 2);
    p.setBrush(Qt::NoBrush);
    p.strokePath(z, outlinePen(size * 0.22 + 2.4));
    p.strokePath(z, outlinePen(size * 0.22, ZColour.lighter(125)));
}

void drawStar(QPainter& p, QPointF at, double size, const QColor& colour)
{
    // Eight points alternate between full and 0.32 radius, starting straight up, which gives a
    // four-pointed star.
    QPainterPath star;
    for (int i = 0; i < 8; ++i) {
        const double a = Pi / 4 * i - Pi / 2;
        const double r = (i % 2 == 0) ? size : size * 0.32;
        const QPointF point(at.x() + std::cos(a) * r, at.y() + std::sin(a) * r);
        if (i == 0) {
            star.moveTo(point);
        } else {
            star.lineTo(point);
        }
    }
    star.closeSubpath();
    p.setPen(outlinePen(1.2, colour.darker(170)));
    p.setBrush(colour);
    p.drawPath(star);
}

void drawQuestionMark(QPainter& p, QPointF at, double size, const QColor& colour)
{
    QPainterPath hook;
    hook.moveTo(at.x() - size * 0.42, at.y() - size * 0.3);
    hook.cubicTo(at.x() - size * 0.42, at.y() - size * 0.95, at.x() + size * 0.48,
                 at.y() - size * 0.95, at.x() + size * 0.44, at.y() - size * 0.32);
    hook.cubicTo(at.x() + size * 0.4, at.y() + size * 0.02, at.x(), at.y() - size * 0.02, at.x(),
                 at.y() + size * 0.3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, size * 0.26, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(at.x(), at.y() + size * 0.66), size * 0.15, size * 0.15);
}

// Parts appear as the phase passes each threshold: a small bubble above 0, a larger one above 0.3,
// and the cloud with its question mark above 0.6. A phase of 0 draws nothing.
void drawThought(QPainter& p, double phase)
{
    p.setPen(outlinePen(1.4));
    p.setBrush(Cloud);
    if (phase > 0.0) {
        p.drawEllipse(QPointF(99, 36), 2.4, 2.4);
    }
    if (phase > 0.3) {
        p.drawEllipse(QPointF(104, 29), 3.4, 3.4);
    }
    if (phase > 0.6) {
        QPainterPath cloud;
        const std::array<std::array<double, 3>, 5> puffs{
            {{107, 15, 7}, {115, 10, 8.5}, {121, 16, 6}, {114, 20, 7}, {110, 7, 6}}};
        for (const auto& puff : puffs) {
            cloud.addEllipse(QPointF(puff[0], puff[1]), puff[2], puff[2]);
        }
        cloud = cloud.simplified();
        p.drawPath(cloud);
        drawQuestionMark(p, QPointF(114.5, 13), 11, QColor(0x3a, 0x5c, 0xb0));
    }
}

void drawExclamation(QPainter& p, double phase)
{
    // The mark grows from 0.7 of its size at phase 0 to full size at phase 0.5 and stays full
    // after that.
    const double s = 0.7 + 0.3 * std::min(1.0, phase * 2);
    const QPointF at(108, 16);
    QPainterPath bar;
    bar.moveTo(at.x() - 3 * s, at.y() - 12 * s);
    bar.lineTo(at.x() + 3 * s, at.y() - 12 * s);
    bar.lineTo(at.x() + 1.2 * s, at.y() + 4 * s);
    bar.lineTo(at.x() - 1.2 * s, at.y() + 4 * s);
    bar.closeSubpath();
    p.setPen(outlinePen(1.4));
    p.setBrush(Alert);
    p.drawPath(bar);
    p.drawEllipse(QPointF(at.x(), at.y() + 9 * s), 2.4 * s, 2.4 * s);
}

void drawSparkles(QPainter& p, double phase)
{
    struct Spot
    {
        double x, y, size, offset;
    };
    static constexpr std::array<Spot, 6> spots{{{16, 30, 7, 0.0},
                                                {112, 24, 8, 0.35},
                                                {12, 72, 6, 0.6},
                                                {117, 64, 6.5, 0.15},
                                                {26, 9, 5.5, 0.8},
                                                {104, 7, 5.5, 0.5}}};
    // Each spot pulses with its own phase offset, from 0.35 of its size at t 0 to full size at t
    // 0.5. Spots under 2 px are skipped. For example, the 7 px spot at t 0 is drawn at 2.45 px,
    // while a 5.5 px spot at 1.925 px is not drawn.
    for (const Spot& spot : spots) {
        const double t = std::fmod(phase + spot.offset, 1.0);
        const double size = spot.size * (0.35 + 0.65 * std::sin(t * Pi));
        if (size > 2.0) {
            drawStar(p, QPointF(spot.x, spot.y), size, Gold);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(spot.x, spot.y), size * 0.22, size * 0.22);
        }
    }
}

void drawConfetti(QPainter& p, double phase)
{
    static const std::array<QColor, 4> colours{QColor(0xe8, 0x4a, 0x2a), QColor(0x4a, 0x90, 0xe2),
                                               QColor(0x6c, 0xc0, 0x4a), Gold};
    // Pieces are 11.5 px apart and wrap over a 48 px fall from y −4. Phases 0 and 1 give the same
    // x, y and rotation.
    for (int i = 0; i < 10; ++i) {
        // Periodic in the phase, so a few pictures make an endless fall.
        const double x = 10 + i * 11.5 + std::sin(phase * 2 * Pi + i) * 3;
        const double y = -4 + std::fmod(phase * 48 + i * 13.0, 48.0);
        p.save();
        p.translate(x, y);
        p.rotate(phase * 360 + i * 47);
        p.setPen(outlinePen(0.9, colours[static_cast<size_t>(i) % 4].darker(160)));
        p.setBrush(colours[static_cast<size_t>(i) % 4]);
        p.drawRect(QRectF(-3.0, -1.6, 6.0, 3.2));
        p.restore();
    }
}

void drawProp(QPainter& p, const Pose& pose)
{
    switch (pose.prop) {
    case Prop::None:
        break;
    // Three Zs a third of a cycle apart. Each drifts up and right by 14 × 32 px and grows from 5
    // to 11 px as its own phase goes from 0 to 1.
    case Prop::Zzz:
        for (int i = 0; i < 3; ++i) {
            const double t = std::fmod(pose.propPhase + i / 3.0, 1.0);
            drawZ(p, QPointF(104 + t * 14, 40 - t * 32), 5 + t * 6);
        }
        break;
    case Prop::Thought:
        drawThought(p, pose.propPhase);
        break;
    case Prop::Exclamation:
        drawExclamation(p, pose.propPhase);
        break;
    case Prop::Sparkles:
        drawSparkles(p, pose.propPhase);
        break;
    case Prop::Confetti:
        drawConfetti(p, pose.propPhase);
        break;
    case Prop::Question:
        p.setPen(Qt::NoPen);
        drawQuestionMark(p, QPointF(110, 20), 14, QColor(0x4a, 0x6f, 0xc0));
        break;
    }
}

} // namespace

namespace {

// The smallest part of a canvas that holds every visible pixel.
std::optional<Sprite> cropToContent(const QImage& canvas, QPoint shift = {})
{
    // Scans every pixel for non-zero alpha and keeps the inclusive bounds. An empty canvas leaves
    // right at −1 and gives no sprite. The copy comes from the unshifted canvas, and shift only
    // changes the recorded position.
    int left = canvas.width();
    int top = canvas.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(row[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    const QRect rect(QPoint(left, top), QPoint(right, bottom));
    return Sprite{canvas.copy(rect), rect.topLeft() + shift};
}

template <typename Paint> QImage paintCanvas(Paint paint)
{
    QImage image = blankCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return image;
}

} // namespace

Drawing paintPose(const Pose& pose)
{
    Drawing drawing;
    // Any scale other than 1 or any spin makes the owl a single picture, because parts cannot be
    // reused under those transforms.
    const bool whole = std::abs(pose.scale - 1.0) > 1e-6 || std::abs(pose.spin) > 1e-6;
    if (pose.prop != Prop::None) {
        if (auto props = cropToContent(paintCanvas([&pose](QPainter& p) { drawProp(p, pose); }))) {
            drawing.top.push_back(std::move(*props));
        }
    }
    // Only a prop, if present, stays a separate sprite. The owl and branch go into the full body
    // canvas, and bodyOffset and branch are left as they were. Scaling keeps (64, 116) fixed and
    // the spin turns about (64, 70) of the drawing. dx and dy move the owl but not the branch, and
    // a scale of 0.01 or less leaves only the branch.
    if (whole) {
        // Appearing and leaving: the owl and its branch grow or shrink together.
        drawing.body = paintCanvas([&pose](QPainter& p) {
            p.translate(64, 116);
            p.scale(pose.scale, pose.scale);
            p.translate(0, -46);
            p.rotate(pose.spin);
            p.translate(-64, -70);
            if (pose.branch) {
                drawBranch(p);
            }
            p.translate(pose.dx, pose.dy);
            if (pose.scale > 0.01) {
                drawOwl(p, pose, Part::All);
            }
        });
        return drawing;
    }
    // Each part is painted at its rest place and cropped, and the pose offset is added only to the
    // recorded position. As a result, a part that looks the same at another dx or dy is the same
    // picture.
    const QPoint offset(pose.dx, pose.dy);
    // The order of this list is the order of the top sprites after the prop. Parts with no visible
    // pixels add no sprite.
    for (const Part part : {Part::LeftBrow, Part::RightBrow, Part::Beak, Part::LeftEye,
                            Part::RightEye, Part::LeftWing, Part::RightWing}) {
        if (auto sprite = cropToContent(
                paintCanvas([&pose, part](QPainter& p) { drawOwl(p, pose, part); }), offset)) {
            drawing.top.push_back(std::move(*sprite));
        }
    }
    // The body is kept full-canvas and uncropped, with the offset stored beside it for the cutter.
    drawing.body = paintCanvas([&pose](QPainter& p) { drawOwl(p, pose, Part::Body); });
    drawing.bodyOffset = offset;
    if (pose.branch) {
        drawing.branch = cropToContent(paintCanvas([](QPainter& p) { drawBranch(p); }));
    }
    return drawing;
}

// The body and face parts only, without wings and without the pose offset, on one canvas. Mouth
// variants differ from it only in the beak.
QImage paintFace(const Pose& pose)
{
    return paintCanvas([&pose](QPainter& p) {
        for (const Part part : {Part::Body, Part::RightEye, Part::LeftEye, Part::Beak,
                                Part::RightBrow, Part::LeftBrow}) {
            drawOwl(p, pose, part);
        }
    });
}

// The head is scaled by size/90, and the translation puts the head's centre (64, 43) at the middle
// of the 90-unit square. Below 32 px the outline is thicker, so it still shows after scaling. Its
// head ellipse (38 × 32) is a little larger than the body drawing's, and the face is drawn with a
// default-constructed Pose at the rest Face.
QImage paintHead(int size)
{
    // The head spans x 22..106 and y 4..82 of the owl; it sits in the middle of a square
    // with a little room around it.
    QImage image = blankCanvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = size / 90.0;
    p.scale(scale, scale);
    p.translate(45 - 64, 45 - 43);
    Pose pose;
    const Face face;
    QPainterPath head;
    head.addEllipse(QPointF(64, 48), 38, 32);
    QPainterPath tufts;
    tufts.moveTo(31, 38);
    tufts.quadTo(24, 20, 25, 6);
    tufts.quadTo(40, 12, 53, 22);
    tufts.closeSubpath();
    tufts.moveTo(97, 38);
    tufts.quadTo(104, 20, 103, 6);
    tufts.quadTo(88, 12, 75, 22);
    tufts.closeSubpath();
    QRadialGradient fill(QPointF(52, 36), 70, QPointF(48, 30));
    fill.setColorAt(0, BodyLight);
    fill.setColorAt(1, BodyDark);
    p.setPen(outlinePen(size < 32 ? 4.0 : 2.6));
    p.setBrush(fill);
    p.drawPath(head.united(tufts).simplified());
    drawFaceDisc(p);
    drawEye(p, pose, face.leftEye(), true);
    drawEye(p, pose, face.rightEye(), false);
    drawBrow(p, pose, face.leftEye(), true);
    drawBrow(p, pose, face.rightEye(), false);
    drawBeak(p, pose, face.beak());
    return image;
}

} // namespace owl
