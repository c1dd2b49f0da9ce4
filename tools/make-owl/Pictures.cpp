/*
 * Paints the menu icons, the dialog background and the application icon at several sizes, and
 * writes them all as PNG files. Each 16-pixel icon is a lambda that icon runs on a cleared,
 * antialiased square, so its coordinates are pixels. background paints a gradient with a feather
 * pattern onto an opaque image. writePictures creates the target folder and its icons subfolder
 * and saves each picture through save, which reports failures on standard error. It returns false
 * if any step failed, but still tries every other picture.
 */
#include "Pictures.h"

#include "OwlPainter.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace owl {

namespace {

// The menu images share one look: a dark brown outline around the owl's warm colours.
const QColor Ink(0x3b, 0x24, 0x14);
const QColor Cream(0xfa, 0xef, 0xd6);
const QColor Paper(0xff, 0xfb, 0xf0);
const QColor Amber(0xf5, 0xb0, 0x40);
const QColor AmberDark(0xd5, 0x72, 0x16);
const QColor Brown(0x96, 0x62, 0x33);
const QColor Sky(0x5b, 0x86, 0xd8);
const QColor SkyDark(0x2f, 0x58, 0xa8);

// Every outline uses round joins and caps, so path corners and line ends come out rounded.
QPen ink(double width = 1.0)
{
    QPen pen(Ink, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The painter draws in pixel units with no scaling, so each drawing is laid out for the default 16
// × 16; a larger size would only add empty space to the right and bottom.
QImage icon(const std::function<void(QPainter&)>& paint, int size = 16)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return image;
}

QImage background()
{
    // Stretched over the settings window (273 × 337) and the rename dialog (193 × 137):
    // light where the labels are, darker at the very bottom behind the yellow credit line.
    constexpr int Width = 273;
    constexpr int Height = 337;
    // RGB32 has no alpha, so the background is fully opaque.
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, Height);
    fill.setColorAt(0.0, QColor(0xfc, 0xf6, 0xe6));
    fill.setColorAt(0.78, QColor(0xef, 0xdf, 0xbf));
    fill.setColorAt(0.88, QColor(0xb8, 0x8c, 0x5a));
    fill.setColorAt(1.0, QColor(0x5a, 0x38, 0x1c));
    p.fillRect(image.rect(), fill);

    // A faint pattern of feathers: rows of small arcs, every other row shifted.
    p.setBrush(Qt::NoBrush);
    // Rows are 14 pixels apart, numbered 0 to 24, 25 in all; the last lies at y = 342, just past
    // the bottom edge.
    for (int row = 0; row * 14 < Height; ++row) {
        const double y = row * 14.0 + 6;
        // shade falls from 1 at the top to 0 at 85 % of the height (y ≈ 286). The pen alpha
        // therefore goes from 25 in the first row (y = 6, 10 + 16 × 0.979 truncated) down to 10
        // near the dark bottom.
        const double shade = std::clamp(1.0 - y / (Height * 0.85), 0.0, 1.0);
        p.setPen(QPen(QColor(0x9a, 0x6a, 0x3a, static_cast<int>(10 + 16 * shade)), 1.2));
        // Columns -1 to 16 place arcs 18 pixels apart from x = -18 to 288, or -9 to 297 on the
        // shifted odd rows, so both edges are covered.
        for (int column = -1; column * 18 < Width + 18; ++column) {
            const double x = column * 18.0 + (row % 2 == 0 ? 0 : 9);
            QPainterPath arc;
            arc.moveTo(x - 6, y - 2);
            // Each arc spans 12 pixels, with its ends 2 above the row line and its control point 5
            // below, so it bows downwards.
            arc.quadTo(x, y + 5, x + 6, y - 2);
            p.drawPath(arc);
        }
    }
    return image;
}

QImage helpIcon()
{
    return icon([](QPainter& p) {
        // The gradient centre sits up and to the left of the circle's centre (8, 8), so the
        // highlight is there and the colour darkens towards the lower right.
        QRadialGradient fill(QPointF(6, 5), 10);
        fill.setColorAt(0, QColor(0xfb, 0xc8, 0x5a));
        fill.setColorAt(1, AmberDark);
        p.setPen(ink());
        p.setBrush(fill);
        p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
        QPainterPath hook;
        hook.moveTo(5.6, 6.2);
        hook.cubicTo(5.6, 3.4, 10.6, 3.4, 10.4, 6.2);
        hook.cubicTo(10.3, 7.8, 8.0, 7.8, 8.0, 9.8);
        p.setPen(QPen(Ink, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        // With no pen, the dot is a plain filled circle of radius 1.15 under the hook.
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawEllipse(QPointF(8.0, 12.3), 1.15, 1.15);
    });
}

QImage exitIcon()
{
    return icon([](QPainter& p) {
        // A door left ajar and an arrow going out through it.
        p.setPen(ink());
        p.setBrush(Cream);
        p.drawRect(QRectF(2.5, 1.5, 8, 13));
        // The open door is a quadrilateral hinged on the frame's left edge. Its free edge at x =
        // 7.5 runs from 3.0 down to 15.5, past the frame's bottom at 14.5.
        QPainterPath door;
        door.moveTo(2.5, 1.5);
        door.lineTo(7.5, 3.0);
        door.lineTo(7.5, 15.5);
        door.lineTo(2.5, 14.5);
        door.closeSubpath();
        p.setBrush(Brown);
        p.drawPath(door);
        p.setPen(Qt::NoPen);
        p.setBrush(Amber);
        p.drawEllipse(QPointF(6.2, 9), 0.8, 0.8);
        // The shaft starts at x = 8.5 inside the frame, and the tip at 15.2 reaches well beyond
        // the frame's right edge at 10.5.
        QPainterPath arrow;
        arrow.moveTo(8.5, 7);
        arrow.lineTo(11.5, 7);
        arrow.lineTo(11.5, 4.5);
        arrow.lineTo(15.2, 8.5);
        arrow.lineTo(11.5, 12.5);
        arrow.lineTo(11.5, 10);
        arrow.lineTo(8.5, 10);
        arrow.closeSubpath();
        p.setPen(ink());
        p.setBrush(Amber);
        p.drawPath(arrow);
    });
}

QImage settingsIcon()
{
    return icon([](QPainter& p) {
        // A gear with eight teeth.
        QPainterPath gear;
        constexpr int Teeth = 8;
        // There are four points per tooth over 32 steps of 11.25°: points 0 and 1 of each group
        // lie on the tip radius 7.2, and points 2 and 3 on the root radius 5.3. The half-step
        // offset centres tooth 0 on angle 0, with its tip running from -5.625° to +5.625°.
        for (int i = 0; i < Teeth * 4; ++i) {
            const double a = std::numbers::pi * 2 * (i - 0.5) / (Teeth * 4);
            const double r = (i % 4 == 0 || i % 4 == 1) ? 7.2 : 5.3;
            const QPointF point(8 + std::cos(a) * r, 8 + std::sin(a) * r);
            if (i == 0) {
                gear.moveTo(point);
            } else {
                gear.lineTo(point);
            }
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(QPointF(8, 8), 2.2, 2.2);
        QRadialGradient fill(QPointF(6, 6), 9);
        fill.setColorAt(0, QColor(0xfb, 0xc8, 0x5a));
        fill.setColorAt(1, AmberDark);
        p.setPen(ink());
        p.setBrush(fill);
        // Subtracting the hole leaves the centre transparent rather than filled with the gradient.
        p.drawPath(gear.subtracted(hole));
    });
}

QImage webIcon()
{
    return icon([](QPainter& p) {
        // A globe with its meridians and parallels.
        QRadialGradient fill(QPointF(6, 5), 10);
        fill.setColorAt(0, Sky.lighter(135));
        fill.setColorAt(1, SkyDark);
        p.setPen(ink());
        p.setBrush(fill);
        p.drawEllipse(QPointF(8, 8), 7, 7);
        p.setPen(QPen(Paper, 0.9));
        p.setBrush(Qt::NoBrush);
        // The narrow ellipse gives two meridians. The four lines are the middle meridian, the
        // equator and two parallels 3.2 pixels either side of it.
        p.drawEllipse(QPointF(8, 8), 3, 6.6);
        p.drawLine(QPointF(8, 1.4), QPointF(8, 14.6));
        p.drawLine(QPointF(1.2, 8), QPointF(14.8, 8));
        p.drawLine(QPointF(2.6, 4.8), QPointF(13.4, 4.8));
        p.drawLine(QPointF(2.6, 11.2), QPointF(13.4, 11.2));
    });
}

QImage pasteIcon()
{
    return icon([](QPainter& p) {
        // A clipboard with a sheet of paper.
        p.setPen(ink());
        p.setBrush(Brown);
        p.drawRoundedRect(QRectF(1.5, 2.5, 11, 13), 1.5, 1.5);
        p.setBrush(Paper);
        // The sheet covers the lower right of the board, and the amber clip drawn after it
        // overlaps the board's top edge.
        p.drawRect(QRectF(6.5, 6.5, 8, 9));
        p.setBrush(Amber);
        p.drawRoundedRect(QRectF(4.5, 1.0, 5, 3), 1, 1);
        p.setPen(QPen(QColor(0x9a, 0x8a, 0x70), 1));
        for (const double y : {9.0, 11.0, 13.0}) {
            p.drawLine(QPointF(8, y), QPointF(13, y));
        }
    });
}

QImage cutIcon()
{
    return icon([](QPainter& p) {
        // Scissors: two blades crossing above two round handles.
        p.setPen(ink());
        p.setBrush(Paper);
        QPainterPath blades;
        // Each blade is a thin triangle running from a top corner towards the opposite side, and
        // the two cross around the pivot dot at (8, 7.2).
        blades.moveTo(4.5, 1.0);
        blades.lineTo(10.2, 10.5);
        blades.lineTo(9.0, 11.3);
        blades.closeSubpath();
        blades.moveTo(11.5, 1.0);
        blades.lineTo(5.8, 10.5);
        blades.lineTo(7.0, 11.3);
        blades.closeSubpath();
        p.drawPath(blades);
        p.setBrush(Amber);
        p.drawEllipse(QPointF(4.6, 12.6), 2.6, 2.6);
        p.drawEllipse(QPointF(11.4, 12.6), 2.6, 2.6);
        // The white centres turn the filled handles into rings.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(4.6, 12.6), 1.0, 1.0);
        p.drawEllipse(QPointF(11.4, 12.6), 1.0, 1.0);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawEllipse(QPointF(8, 7.2), 0.9, 0.9);
    });
}

QImage copyIcon()
{
    return icon([](QPainter& p) {
        // Two sheets, one over the other.
        const auto sheet = [&p](double x, double y, const QColor& fill) {
            QPainterPath page;
            page.moveTo(x, y);
            page.lineTo(x + 6, y);
            page.lineTo(x + 9, y + 3);
            page.lineTo(x + 9, y + 11);
            page.lineTo(x, y + 11);
            page.closeSubpath();
            p.setPen(ink());
            p.setBrush(fill);
            p.drawPath(page);
            p.setPen(QPen(QColor(0x9a, 0x8a, 0x70), 1));
            for (const double line : {4.5, 6.5, 8.5}) {
                p.drawLine(QPointF(x + 2, y + line), QPointF(x + 7, y + line));
            }
        };
        // The back sheet is drawn first so the front one covers part of it.
        sheet(1.5, 1.5, Cream);
        sheet(5.5, 4.5, Paper);
    });
}

// Reports the path that could not be written on standard error and returns the result, so the
// caller can carry on.
bool save(const QImage& image, const QString& path, const char* format)
{
    if (!image.save(path, format)) {
        std::fprintf(stderr, "make-owl: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

bool writePictures(const QString& folder)
{
    const QDir dir(folder);
    // mkpath also creates the folder itself when it is missing, so this one call prepares both the
    // folder and its icons subfolder. A relative folder is resolved against the current directory.
    if (!QDir().mkpath(dir.filePath(QStringLiteral("icons")))) {
        std::fprintf(stderr, "make-owl: cannot create %s\n", qPrintable(folder));
        return false;
    }
    // PNG, as every picture: the program then needs no JPEG decoder (libjpeg's pages and Qt's
    // plugin for it), and a gradient keeps small without loss.
    bool ok = save(background(), dir.filePath(QStringLiteral("background.png")), "PNG");
    // save comes before && ok so that every picture is still written after an earlier failure;
    // with the operands the other way round, short-circuiting would skip the rest once ok turned
    // false.
    ok = save(helpIcon(), dir.filePath(QStringLiteral("help.png")), "PNG") && ok;
    ok = save(exitIcon(), dir.filePath(QStringLiteral("menu-exit.png")), "PNG") && ok;
    ok = save(settingsIcon(), dir.filePath(QStringLiteral("menu-settings.png")), "PNG") && ok;
    ok = save(webIcon(), dir.filePath(QStringLiteral("menu-web.png")), "PNG") && ok;
    ok = save(pasteIcon(), dir.filePath(QStringLiteral("menu-paste.png")), "PNG") && ok;
    ok = save(cutIcon(), dir.filePath(QStringLiteral("menu-cut.png")), "PNG") && ok;
    ok = save(copyIcon(), dir.filePath(QStringLiteral("menu-copy.png")), "PNG") && ok;
    // The head is painted afresh at each size, and the size goes into the file name.
    for (const int size : {16, 22, 32, 48, 64, 128, 256}) {
        const QString name = QStringLiteral("icons/velmora-%1.png").arg(size);
        ok = save(paintHead(size), dir.filePath(name), "PNG") && ok;
    }
    return ok;
}

} // namespace owl
