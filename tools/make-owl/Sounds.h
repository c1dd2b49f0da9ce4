#pragma once
// The character's sounds, synthesised here as complete RIFF/WAVE files.

#include <cstdint>
#include <vector>

namespace owl {

std::vector<uint8_t> popSound();    // Show: a soft pop, 16-bit PCM
std::vector<uint8_t> whooshSound(); // Hide: a whoosh of air, 8-bit PCM
std::vector<uint8_t> hootSound();   // Greet: a quiet "hoo-hoo", Microsoft ADPCM

// Encoding, exposed for the round-trip check in the tests of the generator.
std::vector<uint8_t> pcm16Wave(const std::vector<int16_t>& samples, int rate);
std::vector<uint8_t> pcm8Wave(const std::vector<int16_t>& samples, int rate);
std::vector<uint8_t> msAdpcmWave(const std::vector<int16_t>& samples, int rate);

} // namespace owl
