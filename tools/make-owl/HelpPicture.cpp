/*
 * Renders a before-and-after picture of one author's edit. RestPose frame 0 is composed from the
 * character data as given. A copy of the data then gets a hat painted into the largest image of
 * that frame, and the same frame is composed again. Both composites are drawn at twice their size
 * on a paper background, with an arrow between them and a caption under each. The function throws
 * if the character has no RestPose frame with images.
 */
#include "HelpPicture.h"

#include "acs/Composer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <stdexcept>

namespace owl {

namespace {

constexpr int Scale = 2; // the frames drawn at twice their size, pixel for pixel
// Paper border around the whole picture; half of it also widens each caption box beyond its frame.
constexpr int Margin = 16;
// Height kept free below the frames for the two captions.
constexpr int CaptionHeight = 40;
const QColor Paper(0xff, 0xfb, 0xf0);
const QColor Ink(0x3b, 0x24, 0x14);

// Converts the palette canvas to 32-bit colour values and copies them in row by row through
// scanLine, following the QImage's own row layout.
QImage toImage(const acs::Canvas& canvas, const acs::CharacterInfo& info)
{
    const std::vector<uint32_t> argb = acs::toArgb32(canvas, info.palette, info.transparentIndex);
    QImage image(canvas.width, canvas.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < canvas.height; ++y)
        std::copy_n(argb.begin() + qsizetype(y) * canvas.width, canvas.width,
                    reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}

QImage composed(const acs::CharacterData& data, const acs::Frame& frame)
{
    // An index past the end, or an image not marked present, yields null instead of throwing.
    const acs::ImageLookup lookup = [&data](uint32_t index) -> const acs::Image* {
        return index < data.images.size() && data.images[index].present ? &data.images[index]
                                                                        : nullptr;
    };
    return toImage(acs::composeFrame(frame, lookup, data.info.width, data.info.height,
                                     data.info.transparentIndex),
                   data.info);
}

// The palette entry nearest to `colour`, leaving out the transparent one.
uint8_t nearestIndex(const acs::CharacterInfo& info, QColor colour)
{
    // Squared RGB distance. The strict < keeps the lowest index on a tie. If no entry qualifies,
    // best stays -1 and index 0 is returned.
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < int(info.palette.size()); ++i) {
        if (i == info.transparentIndex)
            continue;
        const acs::Rgb& entry = info.palette[size_t(i)];
        const int distance = (entry.red - colour.red()) * (entry.red - colour.red()) +
                             (entry.green - colour.green()) * (entry.green - colour.green()) +
                             (entry.blue - colour.blue()) * (entry.blue - colour.blue());
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return uint8_t(std::max(best, 0));
}

// What an author paints over the image in an editor: a party hat on the owl's head, in the
// palette's colours as the build would quantise them.
void paintHat(acs::Image& image, const acs::CharacterInfo& info, QPoint top)
{
    // top is in the image's own coordinates: the triangle's apex, with a base 24 wide lying 22
    // below it.
    QPainterPath hat;
    hat.moveTo(top);
    hat.lineTo(top + QPoint(-12, 22));
    hat.lineTo(top + QPoint(12, 22));
    hat.closeSubpath();
    QPainterPath stripe;
    // A band 4 high, 12 below the apex, clipped to the triangle below so it never sticks out.
    stripe.addRect(top.x() - 12, top.y() + 12, 24, 4);
    QPainterPath pompom;
    pompom.addEllipse(QPointF(top), 4.5, 4.5);
    const uint8_t red = nearestIndex(info, QColor(0xd8, 0x20, 0x30));
    const uint8_t yellow = nearestIndex(info, QColor(0xff, 0xd8, 0x30));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Each pixel is tested at its centre; the yellow parts are checked first, so they win
            // over the red where shapes overlap, and pixels outside every shape stay as they were.
            const QPointF at(x + 0.5, y + 0.5);
            uint8_t& pixel = image.pixels[size_t(y) * image.width + size_t(x)];
            if (pompom.contains(at) || stripe.intersected(hat).contains(at))
                pixel = yellow;
            else if (hat.contains(at))
                pixel = red;
        }
    }
}

} // namespace

QImage helpPicture(const acs::CharacterData& owl)
{
    // Only the first animation named RestPose is used.
    const auto rest = std::find_if(owl.animations.begin(), owl.animations.end(),
                                   [](const acs::Animation& a) { return a.name == u"RestPose"; });
    if (rest == owl.animations.end() || rest->frames.empty() || rest->frames[0].images.empty())
        throw std::runtime_error("the owl has no RestPose frame to show");
    const acs::Frame& frame = rest->frames[0];
    const QImage before = composed(owl, frame);

    // The author changes the frame's largest image, the owl's body and head.
    acs::CharacterData changed = owl;
    // Largest image by pixel area; on a tie max_element keeps the first. images.at throws for a
    // bad index.
    const acs::FrameImage& layer = *std::max_element(
        frame.images.begin(), frame.images.end(), [&owl](const auto& a, const auto& b) {
            const auto area = [&owl](const acs::FrameImage& l) {
                const acs::Image& i = owl.images.at(l.imageIndex);
                return int(i.width) * i.height;
            };
            return area(a) < area(b);
        });
    acs::Image& image = changed.images.at(layer.imageIndex);
    // The apex is placed at the frame's horizontal middle, 12 down, turned into image coordinates
    // by subtracting the layer's offset. With width 128 and layer.x 20 it lands at x 44.
    paintHat(image, owl.info, QPoint(owl.info.width / 2 - layer.x, 12 - layer.y));
    const QImage after = composed(changed, frame);

    // Both composites have the frame's size, so one size serves for both sides.
    const QSize frameSize = before.size() * Scale;
    const int arrowWidth = 48;
    // Two margins, two frames and the arrow's gap across; below the frames comes room for the
    // captions.
    QImage picture(Margin * 2 + frameSize.width() * 2 + arrowWidth,
                   Margin * 2 + frameSize.height() + CaptionHeight, QImage::Format_RGB32);
    picture.fill(Paper);
    QPainter p(&picture);
    const QRect left(Margin, Margin, frameSize.width(), frameSize.height());
    const QRect right = left.translated(frameSize.width() + arrowWidth, 0);
    p.drawImage(left, before);
    p.drawImage(right, after);
    // Antialiasing is switched on only after both frames are drawn, so it applies to the arrow and
    // the text.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const int middle = left.center().y();
    // The arrow runs 10 pixels clear of each frame, at their vertical middle.
    const int from = left.right() + 10;
    const int to = right.left() - 10;
    p.drawLine(from, middle, to, middle);
    // The arrowhead is a chevron 9 back and 8 up and down from the tip.
    p.drawPolyline(
        QPolygon({QPoint(to - 9, middle - 8), QPoint(to, middle), QPoint(to - 9, middle + 8)}));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    p.setFont(font);
    // The index is zero-padded to four digits: image 7 is named images/0007.png.
    const QString imageName =
        QStringLiteral("images/%1.png").arg(layer.imageIndex, 4, 10, QChar(u'0'));
    // Captions start 8 pixels below the frames and wrap within their boxes.
    const int captionTop = left.bottom() + 8;
    p.drawText(QRect(left.left() - Margin / 2, captionTop, left.width() + Margin, CaptionHeight),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Owl.acs: анимация RestPose, кадр 0"));
    p.drawText(
        QRect(right.left() - Margin / 2, captionTop, right.width() + Margin, CaptionHeight),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        QStringLiteral("картинка %1 изменена в редакторе, персонаж собран снова").arg(imageName));
    return picture;
}

} // namespace owl
