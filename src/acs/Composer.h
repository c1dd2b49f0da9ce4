#pragma once
// Drawing a frame: palette indices on a character-sized canvas, then colours.

#include "acs/Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace acs {

// A character-sized 8-bit canvas of palette indices, top-down rows.
struct Canvas
{
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> indices;
};

// Gives the decoded image with this index, or nullptr when it does not exist or is of kind 0.
using ImageLookup = std::function<const Image*(uint32_t index)>;

// Starts from the transparent index, draws the frame's images from the last listed to the
// first (image 0 on top), clipped, skipping transparent pixels; then the mouth overlay, if
// one is given (leaving out image 0 when its replace flag is set).
Canvas composeFrame(const Frame& frame, const ImageLookup& images, uint16_t width, uint16_t height,
                    uint8_t transparentIndex, const MouthOverlay* overlay = nullptr);

// The colour of every index as ARGB32 (0xAARRGGBB): the transparent index fully transparent,
// every other index opaque; indices beyond a short palette opaque black.
std::array<uint32_t, 256> argbColors(const std::vector<Rgb>& palette, uint8_t transparentIndex);

// Premultiplied ARGB32 pixels (0xAARRGGBB, as QImage::Format_ARGB32_Premultiplied in memory
// order of a uint32_t): the transparent index fully transparent, every other index opaque.
std::vector<uint32_t> toArgb32(const Canvas& canvas, const std::vector<Rgb>& palette,
                               uint8_t transparentIndex);

} // namespace acs
