/*
 * Turns a frame into pixels in two stages. composeFrame fills a canvas with the transparent index,
 * then paints each placed image through draw, clipped to the canvas. toArgb32 then maps every
 * index through the 256-entry table that argbColors builds. The caller's ImageLookup decides which
 * images exist, so an index it returns nullptr for is skipped without error.
 */
#include "acs/Composer.h"

#include <algorithm>
#include <array>

namespace acs {
namespace {

// Alpha 0xFF with zero colour bits: fills entries past a short palette and is ORed into each
// palette colour.
constexpr uint32_t OpaqueBlack = 0xFF000000u;

void draw(Canvas& canvas, const Image& image, int x, int y, uint8_t transparentIndex)
{
    // An image whose pixel vector is shorter than width × height is skipped, so the row reads
    // below cannot run past its end.
    if (!image.present || image.pixels.size() < size_t{image.width} * image.height)
        return;
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    // Clip rectangle in canvas coordinates: on a canvas 100 wide, an image 30 wide at x = 85 gives
    // left 85 and right 100, so 15 columns are drawn; at x = -10 left is 0 and the source starts
    // at column 10.
    const int right = std::min<int>(canvas.width, x + image.width);
    const int bottom = std::min<int>(canvas.height, y + image.height);
    // Nothing of the image on the canvas (or an empty canvas or image): no pointer to form.
    if (left >= right || top >= bottom)
        return;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* source = image.pixels.data() + size_t(row - y) * image.width + (left - x);
        uint8_t* target = canvas.indices.data() + size_t(row) * canvas.width + left;
        for (int column = left; column < right; ++column, ++source, ++target) {
            if (*source != transparentIndex)
                *target = *source;
        }
    }
}

} // namespace

Canvas composeFrame(const Frame& frame, const ImageLookup& images, uint16_t width, uint16_t height,
                    uint8_t transparentIndex, const MouthOverlay* overlay)
{
    Canvas canvas{width, height, std::vector<uint8_t>(size_t{width} * height, transparentIndex)};
    const size_t skipFirst = overlay && overlay->replace ? 1 : 0;
    // Counting down paints later-listed images first, so image 0 lands on top; with skipFirst 1
    // the loop stops before index 0.
    for (size_t i = frame.images.size(); i > skipFirst; --i) {
        const FrameImage& placed = frame.images[i - 1];
        if (const Image* image = images(placed.imageIndex))
            draw(canvas, *image, placed.x, placed.y, transparentIndex);
    }
    if (overlay) {
        if (const Image* image = images(overlay->imageIndex))
            draw(canvas, *image, overlay->x, overlay->y, transparentIndex);
    }
    return canvas;
}

std::array<uint32_t, 256> argbColors(const std::vector<Rgb>& palette, uint8_t transparentIndex)
{
    std::array<uint32_t, 256> colors;
    colors.fill(OpaqueBlack);
    for (size_t i = 0; i < std::min<size_t>(palette.size(), colors.size()); ++i) {
        const Rgb& c = palette[i];
        colors[i] = OpaqueBlack | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
    }
    // The transparent index may fall inside the palette; its colour is overwritten here with fully
    // transparent 0.
    colors[transparentIndex] = 0;
    return colors;
}

std::vector<uint32_t> toArgb32(const Canvas& canvas, const std::vector<Rgb>& palette,
                               uint8_t transparentIndex)
{
    const std::array<uint32_t, 256> colors = argbColors(palette, transparentIndex);
    std::vector<uint32_t> pixels(canvas.indices.size());
    std::transform(canvas.indices.begin(), canvas.indices.end(), pixels.begin(),
                   [&colors](uint8_t index) { return colors[index]; });
    return pixels;
}

} // namespace acs
