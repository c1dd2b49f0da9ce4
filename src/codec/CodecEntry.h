#pragma once
// The boundary of the codec module velmora-codec.so: one exported function, found by name,
// with plain values on both sides. No exception crosses it.

#include "acs/Error.h"
#include "acs/WaveDecoder.h"

#include <cstdint>
#include <span>
#include <string>

namespace codec {

struct DecodeResult
{
    bool decoded = false;
    acs::Sound sound;                                   // when decoded
    acs::ErrorCode error = acs::ErrorCode::Unsupported; // otherwise
    std::string message;                                // otherwise: what and where, in English
};

// Decodes `wave` (a complete RIFF/WAVE file) into `result`; `context` names the sound.
using DecodeEntry = void (*)(std::span<const uint8_t> wave, const std::string& context,
                             DecodeResult& result);

inline constexpr char EntryName[] = "velmora_decode_sound";

} // namespace codec
