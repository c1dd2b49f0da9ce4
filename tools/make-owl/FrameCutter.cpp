/*
 * Turns frame-sized palette images into stored, cropped images with positions. ImageStore hands
 * out one index per distinct image, so repeated pictures cost nothing. FrameCutter remembers every
 * owl it had to store whole as a base. A later owl that only paints over one of those bases
 * becomes small patch images plus that base's placement. Otherwise it becomes a new base. Mouth
 * overlays are cut so that all seven variants share the one rectangle where any of them differs
 * from the owl. Lists of placements are returned top first, so patches come before the base they
 * cover.
 */
#include "FrameCutter.h"

#include <algorithm>
#include <limits>

namespace owl {

namespace {

// Counts the pixels that are not Transparent; cutOwl uses this as the size of a whole drawing when
// it weighs patches against a new base.
int opaqueCount(const IndexImage& image)
{
    return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(),
                                          [](uint8_t p) { return p != Transparent; }));
}

// Pixels where `frame` differs from `base`, or nothing when the base cannot be patched into
// the frame: a patch can only cover, so a pixel the frame leaves transparent must be
// transparent in the base too.
std::optional<std::vector<bool>> differences(const IndexImage& base, const IndexImage& frame,
                                             int& count)
{
    // base is indexed with frame's size, so it must hold at least as many pixels as frame; the
    // owls compared here are all frame-sized.
    std::vector<bool> mask(frame.pixels.size(), false);
    count = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        if (frame.pixels[i] != base.pixels[i]) {
            // A pixel that is opaque in the base but transparent in the frame could not be erased
            // by a patch drawn on top, so this base is unusable.
            if (frame.pixels[i] == Transparent) {
                return std::nullopt;
            }
            mask[i] = true;
            ++count;
        }
    }
    // On success, count equals the number of true entries in the mask.
    return mask;
}

// Groups the differing pixels into rectangles: pixels closer than `reach` belong together,
// and overlapping rectangles are merged.
std::vector<QRect> clusters(const std::vector<bool>& mask, int width, int height)
{
    // Two differing pixels join when they lie within 3 of each other on both axes (a 7x7 square):
    // (0,0) and (3,3) join directly, (0,0) and (4,0) only through a pixel between them.
    constexpr int Reach = 3;
    std::vector<int> label(mask.size(), -1);
    std::vector<QRect> rects;
    std::vector<int> stack;
    // Flood fill with an explicit stack; label doubles as the visited mark and holds the index the
    // cluster's rectangle will get in rects.
    for (int start = 0; start < static_cast<int>(mask.size()); ++start) {
        if (!mask[static_cast<size_t>(start)] || label[static_cast<size_t>(start)] >= 0) {
            continue;
        }
        const int id = static_cast<int>(rects.size());
        QRect rect;
        stack.push_back(start);
        // Labelling on push rather than on pop keeps a pixel from being pushed twice.
        label[static_cast<size_t>(start)] = id;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            // Indices are row-major: with width 10, index 23 is x 3, y 2.
            const int x = at % width;
            const int y = at / width;
            // A default QRect is null, and uniting a null rectangle with another yields the other,
            // so the first pixel starts the bounds.
            rect = rect.united(QRect(x, y, 1, 1));
            for (int ny = std::max(0, y - Reach); ny <= std::min(height - 1, y + Reach); ++ny) {
                for (int nx = std::max(0, x - Reach); nx <= std::min(width - 1, x + Reach); ++nx) {
                    const auto n = static_cast<size_t>(ny * width + nx);
                    if (mask[n] && label[n] < 0) {
                        label[n] = id;
                        stack.push_back(static_cast<int>(n));
                    }
                }
            }
        }
        rects.push_back(rect);
    }
    // Bounding rectangles of separate clusters can still overlap or touch. Growing one by a pixel
    // on each side also merges rectangles that merely sit side by side. After each merge the scan
    // restarts from the start, since the grown rectangle may now reach earlier ones; it ends when
    // a full pass merges nothing.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                if (rects[i].adjusted(-1, -1, 1, 1).intersects(rects[j])) {
                    rects[i] = rects[i].united(rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    return rects;
}

} // namespace

// The map narrows the search to stored images with the same pixel bytes. The image's own == then
// decides whether one is really the same.
uint32_t ImageStore::add(const IndexImage& image)
{
    // operator[] creates an empty list for unseen pixels, which receives the new index below.
    auto& candidates = m_byPixels[image.pixels];
    for (const uint32_t index : candidates) {
        if (m_images[index] == image) {
            return index;
        }
    }
    // Indices are positions in m_images, handed out in order from 0, so a returned index stays
    // valid as the store grows.
    const auto index = static_cast<uint32_t>(m_images.size());
    m_images.push_back(image);
    candidates.push_back(index);
    return index;
}

// Smallest rectangle holding every non-transparent pixel; it stays a null, empty QRect when there
// are none, which callers test with isEmpty.
QRect opaqueBounds(const IndexImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) != Transparent) {
                bounds = bounds.united(QRect(x, y, 1, 1));
            }
        }
    }
    return bounds;
}

// QRect's right() and bottom() are inclusive, hence the <= bounds. rect is expected to lie inside
// image.
IndexImage crop(const IndexImage& image, const QRect& rect)
{
    IndexImage out{rect.width(), rect.height(), {}};
    out.pixels.reserve(static_cast<size_t>(rect.width() * rect.height()));
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            out.pixels.push_back(image.at(x, y));
        }
    }
    return out;
}

// The crop keeps its place in the picture: bounds at (5,7) with at (100,0) places the image at
// (105,7).
std::optional<Placed> FrameCutter::cutWhole(const IndexImage& picture, QPoint at)
{
    const QRect bounds = opaqueBounds(picture);
    if (bounds.isEmpty()) {
        return std::nullopt;
    }
    return Placed{m_store.add(crop(picture, bounds)), at.x() + bounds.x(), at.y() + bounds.y()};
}

// An owl with no visible pixels needs no images at all.
std::vector<Placed> FrameCutter::cutOwl(const IndexImage& owl, QPoint offset)
{
    const int opaque = opaqueCount(owl);
    if (opaque == 0) {
        return {};
    }
    // The earlier drawing that needs the fewest changed pixels.
    const Base* best = nullptr;
    std::vector<bool> bestMask;
    int bestCount = std::numeric_limits<int>::max();
    // Only bases the owl can be patched onto take part. The strict < keeps the earliest base on a
    // tie. An owl identical to a base gives count 0 and an empty mask, so it comes out as that
    // base alone.
    for (const Base& base : m_bases) {
        int count = 0;
        auto mask = differences(base.full, owl, count);
        if (mask && count < bestCount) {
            best = &base;
            bestCount = count;
            bestMask = std::move(*mask);
        }
    }

    const auto shifted = [offset](Placed p) {
        p.x += offset.x();
        p.y += offset.y();
        return p;
    };
    std::vector<Placed> result;
    if (best != nullptr) {
        std::vector<Placed> patches;
        int area = 0;
        // Patches are cut from the owl in its own coordinates. Each one also carries the unchanged
        // pixels inside its rectangle, which is why the cost is measured in rectangle area.
        for (const QRect& rect : clusters(bestMask, owl.width, owl.height)) {
            patches.push_back(shifted({m_store.add(crop(owl, rect)), rect.x(), rect.y()}));
            area += rect.width() * rect.height();
        }
        // Patches pay off while they stay much smaller than a drawing of its own.
        if (area * 10 < opaque * 7) {
            // The base goes last so it is drawn beneath its patches. Its stored placement is
            // owl-local and gets this call's offset.
            patches.push_back(shifted(best->placed));
            return patches;
        }
    }
    const QRect bounds = opaqueBounds(owl);
    // The full owl is kept so later owls can be compared against it. Every owl stored whole adds a
    // base that every later cutOwl scans.
    Base base{owl, {m_store.add(crop(owl, bounds)), bounds.x(), bounds.y()}, opaque};
    m_bases.push_back(base);
    return {shifted(base.placed)};
}

std::vector<Overlay> FrameCutter::mouthOverlays(const IndexImage& owl,
                                                const std::array<IndexImage, 7>& variants,
                                                QPoint offset)
{
    // area collects every pixel where any variant differs from the owl; the variants must be the
    // owl's size.
    QRect area;
    QRect widest;
    for (size_t k = 0; k < variants.size(); ++k) {
        QRect changed;
        for (int y = 0; y < owl.height; ++y) {
            for (int x = 0; x < owl.width; ++x) {
                if (variants[k].at(x, y) != owl.at(x, y)) {
                    changed = changed.united(QRect(x, y, 1, 1));
                }
            }
        }
        area = area.united(changed);
        if (k == 1) {
            widest = changed; // mouth 1 is the widest open: its middle is the mouth's centre
        }
    }
    std::vector<Overlay> overlays;
    // If no mouth changes anything, there are no overlays to cut.
    if (area.isEmpty()) {
        return overlays;
    }
    for (size_t k = 0; k < variants.size(); ++k) {
        Overlay overlay;
        overlay.mouth = static_cast<int>(k);
        // Cutting every variant to the same area makes the overlays interchangeable at one
        // position.
        overlay.placed = {m_store.add(crop(variants[k], area)), area.x() + offset.x(),
                          area.y() + offset.y()};
        // The centre is given relative to the overlay's top-left. Widest at (10,20) sized 6x4 has
        // centre (12,21), using QRect's inclusive right and bottom. With area at (8,18) that gives
        // (4,3). Without a change in mouth 1, the centre of area is used.
        const QRect centreOf = widest.isEmpty() ? area : widest;
        overlay.centreX = centreOf.center().x() - area.x();
        overlay.centreY = centreOf.center().y() - area.y();
        overlays.push_back(overlay);
    }
    return overlays;
}

} // namespace owl
