#pragma once
// A small character built in memory for round trips, corrupt-file tables and fuzz seeds.

#include "acs/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace acstest {

constexpr uint8_t Transparent = 0;

// 24×16 character with voice, balloon, tray icon, two states, three languages, three
// animations (branches, exit jumps, mouth overlays with and without replace, several images
// per frame, negative offsets), five images (one partial sprite, one of kind 0) and a sound.
acs::CharacterData sampleCharacter();

// A deterministic image with a transparent border and a pattern inside.
acs::Image patternImage(uint16_t width, uint16_t height, uint8_t seed);

// The little-endian 32-bit value at `at` of a file's bytes, read and replaced in place.
inline uint32_t get32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
inline void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A minimal PCM RIFF/WAVE file with `samples` 8-bit samples.
std::vector<uint8_t> waveFile(uint32_t samples);

} // namespace acstest
