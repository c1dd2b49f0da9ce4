#pragma once
// IMA ADPCM sounds for the codec tests: each block starts with the channel's first sample, so
// where every block begins in the decoded sound is known without decoding by hand.

#include "WaveSamples.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace codectest {

constexpr uint16_t ImaBlockBytes = 36;   // per channel: a 4-byte header, 32 bytes of codes
constexpr size_t ImaFramesPerBlock = 65; // the header's sample and 64 codes
// `firsts[b][c]` is block b's first sample of channel c; `fact` adds a fact chunk.
acstest::Bytes imaWave(const std::vector<std::vector<int16_t>>& firsts,
                       std::optional<uint32_t> fact = std::nullopt);

} // namespace codectest
