#pragma once
// Cuts drawn frames into the images of a character file. Identical images are stored once;
// an owl that differs from an earlier drawing only in places (eyes, beak, a wing) becomes
// that drawing plus small patches on top.

#include "Palette.h"

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace owl {

struct Placed
{
    uint32_t image = 0;
    int x = 0;
    int y = 0;
};

class ImageStore
{
public:
    // The index of an identical image already stored, or of this one, added now.
    uint32_t add(const IndexImage& image);
    const std::vector<IndexImage>& images() const { return m_images; }

private:
    std::vector<IndexImage> m_images;
    std::map<std::vector<uint8_t>, std::vector<uint32_t>> m_byPixels;
};

struct Overlay
{
    int mouth = 0;
    Placed placed;
    int centreX = 0;
    int centreY = 0;
};

class FrameCutter
{
public:
    explicit FrameCutter(ImageStore& store) : m_store(store) {}

    // The images that draw `owl` (a frame-sized layer) shifted by `offset`, top first.
    std::vector<Placed> cutOwl(const IndexImage& owl, QPoint offset);

    // A picture cropped to its visible pixels, its top-left corner going to `at`; nothing for
    // a picture without visible pixels.
    std::optional<Placed> cutWhole(const IndexImage& picture, QPoint at = {});

    // Seven mouth overlays for a frame whose owl layer is `owl`: variants[k] is the same owl
    // with mouth k. All overlays cover the same rectangle, the one where the mouths differ.
    std::vector<Overlay> mouthOverlays(const IndexImage& owl,
                                       const std::array<IndexImage, 7>& variants, QPoint offset);

private:
    struct Base
    {
        IndexImage full;
        Placed placed;
        int opaque = 0;
    };

    ImageStore& m_store;
    std::vector<Base> m_bases;
};

QRect opaqueBounds(const IndexImage& image);
IndexImage crop(const IndexImage& image, const QRect& rect);

} // namespace owl
