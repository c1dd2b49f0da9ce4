#pragma once
// A character's sounds: complete RIFF/WAVE files. The layout of any encoding is read here;
// 8- or 16-bit PCM and Microsoft ADPCM are decoded here to 16-bit PCM samples, other encodings
// by the codec module. Every chunk is checked against the bytes that hold it; errors are
// acs::Error with a code and a message naming the sound and the file offset.

#include "acs/ReadLimits.h"
#include "acs/WaveEncoding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace acs {

// What a sound's chunks say, checked, without decoding a sample.
struct WaveLayout
{
    WaveEncoding encoding = WaveEncoding::Pcm;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0; // bytes of one coded block, or of one PCM sample frame
    std::vector<std::array<int16_t, 2>> coefficients; // ADPCM predictors
    std::optional<uint32_t> factFrames;               // the fact chunk's sample count
    std::vector<uint8_t> formatExtra; // the format's extension, for encodings decoded elsewhere
    size_t dataOffset = 0;            // the data chunk's bytes in the sound
    size_t dataSize = 0;
    size_t strayBytes = 0; // bytes after the data chunk that form no whole chunk
    // Decoded length in sample frames: every whole sample frame of PCM; every ADPCM block, a
    // partial last one included, cut to the fact chunk's count when that is fewer. Other
    // encodings: 0, only decoding tells (their fact chunks are often wrong).
    size_t frames = 0;
};

struct Sound
{
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples; // interleaved, `frames() * channels` of them
    size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// `context` names the sound in messages ("Genie.acs: sound 3"); `fileOffset` is where its bytes
// start in their file. Throws acs::Error: BadSignature for anything but RIFF/WAVE, Truncated,
// BadValue, LimitExceeded (decoded size above the limits), Unsupported for what no decoder
// takes (readWaveLayout: PCM or ADPCM with odd parameters; decodeWave: also every encoding but
// PCM and Microsoft ADPCM, the message naming the codec).
WaveLayout readWaveLayout(std::span<const uint8_t> wave, const std::string& context = "sound",
                          uint64_t fileOffset = 0, const ReadLimits& limits = {});
Sound decodeWave(std::span<const uint8_t> wave, const std::string& context = "sound",
                 uint64_t fileOffset = 0, const ReadLimits& limits = {});

} // namespace acs
