/*
 * Reduces the character's pictures to one shared 255-colour palette plus a transparent index.
 * Callers pass every picture through collect, which tallies the unblended colour of each pixel
 * that is opaque enough. build then splits that histogram by median cut into at most 255 boxes and
 * stores each box's weighted mean. map finally turns a picture into indices, looking each colour
 * up through nearest and its cache. build must run after all collect calls and before map, because
 * it fills the colour table that nearest searches.
 */
#include "Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace owl {

namespace {

// Drops the alpha so that a partly covered edge pixel keeps its full colour: premultiplied alpha
// 128 with red 40 unpremultiplies to red about 80, which comes out at full opacity.
QRgb opaqueColour(QRgb premultiplied)
{
    if (qAlpha(premultiplied) < OpaqueAlpha) {
        return 0;
    }
    const QRgb plain = qUnpremultiply(premultiplied);
    return qRgb(qRed(plain), qGreen(plain), qBlue(plain));
}

// One distinct colour and the number of pixels that had it.
struct Entry
{
    std::array<int, 3> rgb;
    uint64_t count;
};

struct Box
{
    std::vector<Entry> entries;
    uint64_t weight = 0;
    int longestAxis = 0;
    int range = 0;

    // Recomputes the weight and picks the channel with the widest spread. Because the comparison
    // is strict, ties go to the earlier channel (red, then green, then blue). Starting range at -1
    // lets the first channel win even when every spread is zero.
    void measure()
    {
        weight = 0;
        std::array<int, 3> low{255, 255, 255};
        std::array<int, 3> high{0, 0, 0};
        for (const Entry& e : entries) {
            weight += e.count;
            for (size_t c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], e.rgb[c]);
                high[c] = std::max(high[c], e.rgb[c]);
            }
        }
        range = -1;
        for (size_t c = 0; c < 3; ++c) {
            if (high[c] - low[c] > range) {
                range = high[c] - low[c];
                longestAxis = static_cast<int>(c);
            }
        }
    }

    // How much splitting this box would help: wide boxes with many pixels first.
    double priority() const
    {
        // For example, a range of 100 over 400 pixels gives 100 × 20 = 2000, while a single-colour
        // box gets -1 and is never chosen.
        return entries.size() < 2 ? -1.0 : static_cast<double>(range) * std::sqrt(double(weight));
    }
};

std::array<int, 3> meanOf(const Box& box)
{
    std::array<double, 3> sum{};
    for (const Entry& e : box.entries) {
        for (size_t c = 0; c < 3; ++c) {
            sum[c] += static_cast<double>(e.rgb[c]) * static_cast<double>(e.count);
        }
    }
    std::array<int, 3> mean{};
    for (size_t c = 0; c < 3; ++c) {
        mean[c] = static_cast<int>(std::lround(sum[c] / static_cast<double>(box.weight)));
    }
    return mean;
}

int distance(const std::array<int, 3>& a, QRgb b)
{
    const int dr = a[0] - qRed(b);
    const int dg = a[1] - qGreen(b);
    const int db = a[2] - qBlue(b);
    // Weighted towards green, as the eye is.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

} // namespace

// May be called once per picture, and the counts add up across calls until build.
void Palette::collect(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) >= OpaqueAlpha) {
                ++m_histogram[opaqueColour(row[x])];
            }
        }
    }
}

void Palette::build()
{
    // 255 boxes at most, which leaves index 0 for transparency.
    constexpr size_t Colours = 255;
    std::vector<Box> boxes(1);
    for (const auto& [colour, count] : m_histogram) {
        boxes[0].entries.push_back({{qRed(colour), qGreen(colour), qBlue(colour)}, count});
    }
    boxes[0].measure();
    while (boxes.size() < Colours) {
        const auto widest =
            std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
                return a.priority() < b.priority();
            });
        // Histogram colours are distinct and each was counted at least once, so any box with two
        // or more entries has a positive priority. The loop therefore stops early only when every
        // box holds a single colour.
        if (widest->priority() <= 0) {
            break;
        }
        Box& box = *widest;
        const auto axis = static_cast<size_t>(box.longestAxis);
        std::stable_sort(
            box.entries.begin(), box.entries.end(),
            [axis](const Entry& a, const Entry& b) { return a.rgb[axis] < b.rgb[axis]; });
        // Split at the weighted median.
        uint64_t seen = 0;
        // The loop goes no further than i = size - 2, so cut stays between 1 and size - 1 and both
        // halves keep at least one entry. For counts 1, 1, 10 (weight 12), half is never reached
        // before the end, giving cut 2: lower {1, 1}, upper {10}.
        size_t cut = 1;
        for (size_t i = 0; i + 1 < box.entries.size(); ++i) {
            seen += box.entries[i].count;
            cut = i + 1;
            if (seen * 2 >= box.weight) {
                break;
            }
        }
        Box upper;
        upper.entries.assign(box.entries.begin() + static_cast<std::ptrdiff_t>(cut),
                             box.entries.end());
        box.entries.resize(cut);
        // Both halves are measured before push_back, because push_back may reallocate boxes and
        // leave the box reference dangling.
        box.measure();
        upper.measure();
        boxes.push_back(std::move(upper));
    }

    // Box i becomes index i + 1, and entries past the last box stay black.
    m_colours.assign(256, qRgb(0, 0, 0));
    m_colours[Transparent] = qRgb(255, 0, 255);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto mean = meanOf(boxes[i]);
        m_colours[i + 1] = qRgb(mean[0], mean[1], mean[2]);
    }
    // Cached lookups point to the old colours.
    m_cache.clear();
}

uint8_t Palette::nearest(QRgb colour) const
{
    if (const auto found = m_cache.find(colour); found != m_cache.end()) {
        return found->second;
    }
    const std::array<int, 3> rgb{qRed(colour), qGreen(colour), qBlue(colour)};
    int best = std::numeric_limits<int>::max();
    // Searching from index 1 means an opaque colour never maps to the transparent index. With the
    // strict comparison, equal distances keep the lower index.
    uint8_t bestIndex = 1;
    for (size_t i = 1; i < m_colours.size(); ++i) {
        const int d = distance(rgb, m_colours[i]);
        if (d < best) {
            best = d;
            bestIndex = static_cast<uint8_t>(i);
        }
    }
    m_cache.emplace(colour, bestIndex);
    return bestIndex;
}

IndexImage Palette::map(const QImage& image) const
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    IndexImage out{argb.width(), argb.height(), {}};
    out.pixels.reserve(static_cast<size_t>(argb.width() * argb.height()));
    // Rows are appended top-down with no padding, which matches IndexImage::at.
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            out.pixels.push_back(qAlpha(row[x]) >= OpaqueAlpha ? nearest(opaqueColour(row[x]))
                                                               : Transparent);
        }
    }
    return out;
}

} // namespace owl
