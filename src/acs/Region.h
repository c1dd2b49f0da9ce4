#pragma once
// Windows regions (RGNDATA) as stored after each image: decoding into rectangles and encoding.

#include "acs/Types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace acs {

constexpr uint32_t RegionHeaderSize = 32;
constexpr uint32_t RegionRectSize = 16;

// Parses RGNDATA bytes; throws acs::Error with `context` in the message when malformed.
std::vector<RegionRect> decodeRegion(std::span<const uint8_t> bytes, const std::string& context);
std::vector<uint8_t> encodeRegion(const std::vector<RegionRect>& rects);

} // namespace acs
