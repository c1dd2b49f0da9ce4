#pragma once
// Decoded images and composed frames of one character, made on demand and kept within a
// memory budget, so a big character costs little memory and a frame is composed only once.

#include "acs/Types.h"
#include "agent/LruCache.h"

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace acs {
class CharacterFile;
}

namespace agent {

// A frame ready for the screen: the character's palette indices with its colours (the
// transparent index fully transparent) and the opaque area (the window's shape and the part
// that takes mouse clicks).
struct ComposedFrame
{
    QImage image;
    QRegion mask;
};
using ComposedFramePtr = std::shared_ptr<const ComposedFrame>;

// The opaque pixels of an image as a region.
QRegion opaqueRegion(const QImage& image);

class FrameCache
{
public:
    static constexpr size_t DefaultImageBudget = 4u << 20; // decoded palette images
    static constexpr size_t DefaultFrameBudget = 3u << 20; // composed frames, a byte a pixel

    explicit FrameCache(const acs::CharacterFile& file, size_t imageBudget = DefaultImageBudget,
                        size_t frameBudget = DefaultFrameBudget);

    // The animation record (read once). Throws acs::Error for a corrupt record.
    std::shared_ptr<const acs::Animation> animation(size_t index);

    // The frame as shown, with the overlay for `mouth` when the frame has one. An image that
    // cannot be decoded is left out (and reported once). Throws acs::Error for a corrupt
    // animation record.
    ComposedFramePtr frame(size_t animation, size_t frame, std::optional<acs::Mouth> mouth = {});

    // The overlay of `frame` that shows `mouth`, or nullptr.
    static const acs::MouthOverlay* overlayFor(const acs::Frame& frame, acs::Mouth mouth);

    size_t decodedImages() const { return m_images.size(); }
    size_t composedFrames() const { return m_frames.size(); }
    size_t memoryCost() const { return m_images.cost() + m_frames.cost(); }

private:
    std::shared_ptr<const acs::Image> image(uint32_t index);
    const QList<QRgb>& colorTable(); // made once, shared by every frame

    const acs::CharacterFile& m_file;
    std::map<size_t, std::shared_ptr<const acs::Animation>> m_animations;
    LruCache<uint32_t, std::shared_ptr<const acs::Image>> m_images;
    std::set<uint32_t> m_damaged; // images that failed to decode: not tried again
    QList<QRgb> m_colors;
    // Key: animation, frame, mouth + 1 (0: no overlay).
    LruCache<std::tuple<size_t, size_t, int>, ComposedFramePtr> m_frames;
};

} // namespace agent
