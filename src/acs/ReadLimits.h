#pragma once
// Limits that keep a hostile file from asking for unbounded memory. The defaults take every
// real character; the tool and the fuzzers may set their own.

#include <cstddef>

namespace acs {

struct ReadLimits
{
    // Longest string in UTF-16 units.
    size_t maxStringUnits = 0x1000000;
    // Largest decoded image in bytes (padded rows), and largest character canvas in pixels.
    size_t maxImageBytes = 10'000'000;
    // Largest decoded sound in bytes of 16-bit samples: frame sounds are short effects.
    size_t maxSoundBytes = 32 << 20;
};

} // namespace acs
