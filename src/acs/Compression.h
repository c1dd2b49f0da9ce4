#pragma once
// The bit-level LZ77 scheme of character files, used for pixel data and regions.

#include <cstdint>
#include <span>
#include <vector>

namespace acs {

// Decodes `input` into exactly `outputSize` bytes. Throws acs::Error when the container is
// malformed, the stream is corrupt, or the output would not be filled exactly
// (when `requireFull` is false, a shorter result is returned instead).
std::vector<uint8_t> decompress(std::span<const uint8_t> input, size_t outputSize,
                                bool requireFull = true);

// Encodes `data` with a real LZ search. decompress(compress(d), d.size()) == d.
std::vector<uint8_t> compress(std::span<const uint8_t> data);

} // namespace acs
