// Fuzz target: the sound decoder on a RIFF/WAVE file. Only acs::Error may come out, and what
// decodes has the length its layout announces.

#include "acs/Error.h"
#include "acs/WaveDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    acs::ReadLimits limits;
    limits.maxSoundBytes = 4 << 20;
    const std::span<const uint8_t> wave(data, size);
    try {
        const acs::WaveLayout layout = acs::readWaveLayout(wave, "sound", 0, limits);
        const acs::Sound sound = acs::decodeWave(wave, "sound", 0, limits);
        if (sound.frames() != layout.frames || sound.samples.size() % layout.channels != 0)
            std::abort();
    } catch (const acs::Error&) {
    }
    return 0;
}
