#pragma once
// A small character built in memory for round trips, corrupt-file tables and fuzz seeds.

#include "acs/Types.h"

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

// A minimal PCM RIFF/WAVE file with `samples` 8-bit samples.
std::vector<uint8_t> waveFile(uint32_t samples);

} // namespace acstest
