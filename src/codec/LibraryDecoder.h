#pragma once
// Sounds in the encodings the character reader leaves aside (MPEG Layer-3, GSM 6.10,
// TrueSpeech, IMA ADPCM …), decoded by FFmpeg's libavcodec to 16-bit PCM. PCM and Microsoft
// ADPCM still go through the reader's own exact decoder. Only the codec module, the tool and
// the tests link this: the program loads it on demand (agent::CodecLibrary).

#include "acs/ReadLimits.h"
#include "acs/WaveDecoder.h"

#include <cstdint>
#include <span>
#include <string>

namespace codec {

// True when libavcodec has a decoder for the encoding (the reader's own ones included).
bool canDecode(acs::WaveEncoding encoding);

// Decodes a complete RIFF/WAVE file of any encoding the reader or libavcodec knows. The
// result is cut to the fact chunk's count when that is fewer. Throws acs::Error: what
// acs::readWaveLayout throws, Unsupported for an encoding without a decoder (the message names
// the codec), BadValue when no sample can be decoded, LimitExceeded above the limits.
acs::Sound decodeSound(std::span<const uint8_t> wave, const std::string& context = "sound",
                       uint64_t fileOffset = 0, const acs::ReadLimits& limits = {});

} // namespace codec
