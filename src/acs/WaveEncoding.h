#pragma once
// The encodings a character's sounds come in, by their WAVE format tag, and their names for
// people. The reader decodes PCM and Microsoft ADPCM itself; the others are decoded, where
// possible, by the codec module (src/codec).

#include <cstdint>
#include <string>

namespace acs {

// Any 16-bit format tag may be held; the named ones are those character files are known to use.
enum class WaveEncoding : uint16_t
{
    Pcm = 0x0001,
    MsAdpcm = 0x0002,
    ImaAdpcm = 0x0011,
    TrueSpeech = 0x0022,
    Gsm610 = 0x0031,
    MpegLayer3 = 0x0055,
    VoxwareAc8 = 0x0070,
    AcelpNet = 0x0130,
};

// True for the encodings the reader decodes without the codec module.
bool decodedBuiltIn(WaveEncoding encoding);

// The codec's name ("MPEG Layer-3"), or "format tag 0x0070" for a tag without one.
std::string encodingName(WaveEncoding encoding);

} // namespace acs
