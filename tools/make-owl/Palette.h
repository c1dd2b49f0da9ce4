#pragma once
// One 256-colour palette for every picture of the character: index 0 is transparent, the
// other 255 colours are chosen from the pictures by median cut.

#include <QImage>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace owl {

// A picture as palette indices, top-down rows, no padding.
struct IndexImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    bool operator==(const IndexImage&) const = default;
};

constexpr uint8_t Transparent = 0;

// Pixels at least this opaque are drawn, with their own (unblended) colour; the owl's dark
// outline then gives every edge a dark rim instead of a light fringe.
constexpr int OpaqueAlpha = 120;

class Palette
{
public:
    // Counts the colours of a picture (ARGB32 premultiplied).
    void collect(const QImage& image);
    void build();

    IndexImage map(const QImage& image) const;
    // Colours for the palette entries; entry 0 is the transparent one.
    const std::vector<QRgb>& colours() const { return m_colours; }

private:
    uint8_t nearest(QRgb colour) const;

    std::map<QRgb, uint64_t> m_histogram; // ordered, so the palette comes out the same every run
    std::vector<QRgb> m_colours;
    mutable std::unordered_map<QRgb, uint8_t> m_cache;
};

} // namespace owl
