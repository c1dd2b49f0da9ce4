/*
 * Converts between the RGNDATA bytes stored after an image and lists of RegionRect, and derives
 * rectangles from an image's opaque pixels. decodeRegion and encodeRegion share one layout: a
 * 32-byte header (header size, rectangle type, count, byte size of the list, bounding box)
 * followed by four int32 values per rectangle. On reading, the stored size and bounds are read
 * past without being kept; on writing, both are recomputed from the rectangles. computeRegion
 * gives rectangles that encodeRegion can store directly.
 */
#include "acs/Region.h"

#include "acs/BlockReader.h"
#include "acs/ByteWriter.h"
#include "acs/Writer.h"

#include <algorithm>
#include <limits>

namespace acs {
namespace {
constexpr uint32_t RectangleType = 1;
} // namespace

// An empty span means the image has no region and yields an empty list. The header's two fixed
// fields are checked at offsets 0 and 4, and the file's count goes to requireItems before it sizes
// the vector.
std::vector<RegionRect> decodeRegion(std::span<const uint8_t> bytes, const std::string& context)
{
    std::vector<RegionRect> rects;
    if (bytes.empty())
        return rects;
    BlockReader in(bytes, context, 0);
    if (in.u32() != RegionHeaderSize)
        in.failAt(0, ErrorCode::BadRegion, "region header size is not 32");
    if (in.u32() != RectangleType)
        in.failAt(4, ErrorCode::BadRegion, "region is not of the rectangle type");
    const uint32_t count = in.u32();
    in.u32(); // nRgnSize: not always filled in
    for (int i = 0; i < 4; ++i)
        in.i32(); // bounds, recomputed by whoever needs them
    in.requireItems(count, RegionRectSize, "region rectangles");
    rects.resize(count);
    for (auto& rect : rects) {
        rect.left = in.i32();
        rect.top = in.i32();
        rect.right = in.i32();
        rect.bottom = in.i32();
    }
    return rects;
}

std::vector<uint8_t> encodeRegion(const std::vector<RegionRect>& rects)
{
    // With no rectangles the bounds stay all zero. Otherwise they start at the opposite extremes,
    // so the first rectangle sets every side and later ones only widen them.
    RegionRect bounds;
    if (!rects.empty()) {
        bounds = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                  std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
        for (const auto& rect : rects) {
            bounds.left = std::min(bounds.left, rect.left);
            bounds.top = std::min(bounds.top, rect.top);
            bounds.right = std::max(bounds.right, rect.right);
            bounds.bottom = std::max(bounds.bottom, rect.bottom);
        }
    }
    ByteWriter out;
    out.u32(RegionHeaderSize);
    out.u32(RectangleType);
    out.u32(static_cast<uint32_t>(rects.size()));
    // The byte size of the rectangle list alone, without the header: three rectangles give 48.
    out.u32(static_cast<uint32_t>(rects.size() * RegionRectSize));
    for (const int32_t v : {bounds.left, bounds.top, bounds.right, bounds.bottom})
        out.i32(v);
    for (const auto& rect : rects) {
        out.i32(rect.left);
        out.i32(rect.top);
        out.i32(rect.right);
        out.i32(rect.bottom);
    }
    return out.take();
}

// Returns no rectangles for an absent image or one whose pixel count is not width × height.
// Example: a 3×2 image whose rows both read opaque, transparent, opaque gives {0,0,1,1} and
// {2,0,3,1} on row 0. Row 1 matches that band, so both bottoms become 2.
std::vector<RegionRect> computeRegion(const Image& image, uint8_t transparentIndex)
{
    // Runs of opaque pixels per row; consecutive rows with the same runs share one band.
    std::vector<RegionRect> rects;
    if (!image.present || image.pixels.size() != size_t{image.width} * image.height)
        return rects;
    std::vector<std::pair<int32_t, int32_t>> runs;
    std::vector<std::pair<int32_t, int32_t>> bandRuns;
    size_t bandStart = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        runs.clear();
        const uint8_t* row = image.pixels.data() + size_t(y) * image.width;
        for (int32_t x = 0; x < image.width;) {
            if (row[x] == transparentIndex) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < image.width && row[x] != transparentIndex)
                ++x;
            runs.emplace_back(start, x);
        }
        // A row joins the current band only if it has runs, the runs equal the band's, and the
        // band's rectangles reach down to this row. A fully transparent row leaves bandRuns empty,
        // which ends the band.
        if (!runs.empty() && runs == bandRuns && rects.size() > bandStart &&
            rects.back().bottom == y) {
            for (size_t i = bandStart; i < rects.size(); ++i)
                rects[i].bottom = y + 1;
            continue;
        }
        // A new band's rectangles start at the end of the list, so the extension loop above
        // touches only this band.
        bandStart = rects.size();
        bandRuns = runs;
        for (const auto& [left, right] : runs)
            rects.push_back({left, y, right, y + 1});
    }
    return rects;
}

} // namespace acs
