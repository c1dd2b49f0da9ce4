/*
 * Builds frames ready for the screen for one character, on demand. frame() reads the animation
 * record and fetches each image through a cache that skips images that failed before. The composer
 * then lays the images out with the chosen mouth overlay, and the result is stored as an 8-bit
 * indexed image with its opaque region. Decoded images and composed frames sit in two separate LRU
 * caches charged by bytes, while animation records and the colour table stay for the cache's whole
 * life.
 */
#include "agent/FrameCache.h"

#include "acs/CharacterFile.h"
#include "acs/Composer.h"
#include "acs/Error.h"

#include <QDebug>
#include <cstring>
#include <vector>

namespace agent {

QRegion opaqueRegion(const QImage& source)
{
    // Converting gives one 32-bit QRgb per pixel whatever the source format, so an indexed frame's
    // alpha comes from its colour table and the scan below reads it directly.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Runs of opaque pixels row by row; equal neighbouring rows merge into one band.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previous;
    // bandStart is the index in rects of the current band's first rect, so merging rows only
    // stretches that band's rects.
    size_t bandStart = 0;
    int bandTop = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < image.width();) {
            if (qAlpha(row[x]) == 0) {
                ++x;
                continue;
            }
            const int begin = x;
            while (x < image.width() && qAlpha(row[x]) != 0)
                ++x;
            runs.emplace_back(begin, x);
        }
        // Example: rows 3 to 5 each with the single run (2,6). Row 3 adds the rect from (2,3) to
        // (5,3), and rows 4 and 5 stretch its bottom to 5, giving one rect instead of three. An
        // empty row never merges and closes the band.
        if (y > 0 && runs == previous && !runs.empty()) {
            for (size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(y);
            continue;
        }
        bandStart = rects.size();
        bandTop = y;
        for (const auto& [begin, end] : runs)
            rects.emplace_back(QPoint(begin, bandTop), QPoint(end - 1, y));
        previous = std::move(runs);
    }
    QRegion region;
    // An image with no opaque pixel yields an empty region.
    if (!rects.empty())
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

FrameCache::FrameCache(const acs::CharacterFile& file, size_t imageBudget, size_t frameBudget)
    : m_file(file), m_images(imageBudget), m_frames(frameBudget)
{
}

std::shared_ptr<const acs::Animation> FrameCache::animation(size_t index)
{
    auto it = m_animations.find(index);
    // The record is built before emplace, so a throw from readAnimation stores nothing and a later
    // call reads it again.
    if (it == m_animations.end())
        it =
            m_animations
                .emplace(index, std::make_shared<const acs::Animation>(m_file.readAnimation(index)))
                .first;
    return it->second;
}

std::shared_ptr<const acs::Image> FrameCache::image(uint32_t index)
{
    // Out-of-range and once-failed indices return nullptr without touching the file.
    if (index >= m_file.imageCount() || m_damaged.contains(index))
        return nullptr;
    if (const auto* cached = m_images.find(index))
        return *cached;
    try {
        auto decoded = std::make_shared<const acs::Image>(m_file.readImage(index));
        // Cost is the pixel bytes plus the struct. Evicting an older image does not free it while
        // a caller still holds its shared_ptr.
        return m_images.insert(index, decoded, decoded->pixels.size() + sizeof(acs::Image));
    } catch (const acs::Error& error) {
        // A damaged image is left out of every frame that uses it; the animation plays on.
        m_damaged.insert(index);
        qWarning("Image %u of the character is damaged and left out: %s", unsigned(index),
                 error.what());
        return nullptr;
    }
}

const QList<QRgb>& FrameCache::colorTable()
{
    // An empty list means not built yet.
    if (m_colors.isEmpty()) {
        const acs::CharacterInfo& info = m_file.info();
        const auto colors = acs::argbColors(info.palette, info.transparentIndex);
        m_colors = QList<QRgb>(colors.begin(), colors.end()); // QRgb is ARGB32 too
    }
    return m_colors;
}

const acs::MouthOverlay* FrameCache::overlayFor(const acs::Frame& frame, acs::Mouth mouth)
{
    // The first overlay with that mouth wins.
    for (const acs::MouthOverlay& overlay : frame.overlays) {
        if (overlay.mouth == mouth)
            return &overlay;
    }
    return nullptr;
}

ComposedFramePtr FrameCache::frame(size_t animationIndex, size_t frameIndex,
                                   std::optional<acs::Mouth> mouth)
{
    const auto anim = animation(animationIndex);
    // at() throws std::out_of_range for a frame index past the record's frames.
    const acs::Frame& frame = anim->frames.at(frameIndex);
    const acs::MouthOverlay* overlay = mouth ? overlayFor(frame, *mouth) : nullptr;
    // Example: an overlay whose mouth has enum value 2 gives key (a, f, 3). A mouth the frame has
    // no overlay for gives 0 and shares the plain frame's entry.
    const auto key =
        std::tuple(animationIndex, frameIndex, overlay ? static_cast<int>(overlay->mouth) + 1 : 0);
    if (const auto* cached = m_frames.find(key))
        return *cached;

    // Keep every image of this frame alive while the composer looks at it.
    std::map<uint32_t, std::shared_ptr<const acs::Image>> used;
    // Each image is fetched once per composition even if several frame images use it. Images that
    // are out of range, damaged or not present reach the composer as nullptr.
    auto lookup = [&](uint32_t index) -> const acs::Image* {
        auto it = used.find(index);
        if (it == used.end())
            it = used.emplace(index, image(index)).first;
        const acs::Image* img = it->second.get();
        return img && img->present ? img : nullptr;
    };
    const acs::CharacterInfo& info = m_file.info();
    const acs::Canvas canvas =
        acs::composeFrame(frame, lookup, info.width, info.height, info.transparentIndex, overlay);

    // Kept as the character's own palette indices, a quarter of ARGB's size; painting looks
    // the colours up as it draws.
    auto composed = std::make_shared<ComposedFrame>();
    // Rows are copied one by one because QImage pads each scanline to 4 bytes while the canvas
    // packs width bytes a row.
    composed->image = QImage(canvas.width, canvas.height, QImage::Format_Indexed8);
    composed->image.setColorTable(colorTable());
    for (int y = 0; y < canvas.height; ++y)
        std::memcpy(composed->image.scanLine(y), canvas.indices.data() + size_t(y) * canvas.width,
                    canvas.width);
    composed->mask = opaqueRegion(composed->image);
    // The cost counts the padded image bytes plus the struct.
    const size_t cost = composed->image.sizeInBytes() + sizeof(ComposedFrame);
    return m_frames.insert(key, std::move(composed), cost);
}

} // namespace agent
