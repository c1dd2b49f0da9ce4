// Fuzz target: a RIFF/WAVE file of any encoding through libavcodec (MPEG Layer-3, GSM 6.10,
// TrueSpeech, IMA ADPCM …). Only acs::Error may come out, and what decodes is whole sample
// frames within the limits.

#include "acs/Error.h"
#include "codec/LibraryDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    acs::ReadLimits limits;
    limits.maxSoundBytes = 4 << 20;
    try {
        const acs::Sound sound = codec::decodeSound(std::span(data, size), "sound", 0, limits);
        if (sound.channels == 0 || sound.samples.size() % sound.channels != 0 ||
            sound.samples.size() * 2 > limits.maxSoundBytes)
            std::abort();
    } catch (const acs::Error&) {
    }
    return 0;
}
