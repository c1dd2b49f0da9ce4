/*
 * Builds an IMA ADPCM WAVE file in memory from the first sample of each block and channel. A PCM
 * format chunk is reshaped into IMA ADPCM with a per-block alignment and a samples-per-block
 * extension. Each block gets one header per channel followed by filler codes. The fmt chunk, an
 * optional fact chunk and the data chunk are then joined into one RIFF file.
 */
#include "ImaSamples.h"

namespace codectest {

acstest::Bytes imaWave(const std::vector<std::vector<int16_t>>& firsts,
                       std::optional<uint32_t> fact)
{
    // The channel count comes from block 0, so `firsts` must not be empty, and every block must
    // list the same number of channels.
    const auto channels = static_cast<uint16_t>(firsts.front().size());
    // Blocks are 36 bytes per channel, so stereo gives 72.
    const auto blockAlign = static_cast<uint16_t>(ImaBlockBytes * channels);
    acstest::Bytes format = acstest::pcmFormat(channels, 4, 8000);
    format[0] = 0x11;
    // Bytes 12 and 13 of the format body hold the block alignment, little-endian.
    format[12] = uint8_t(blockAlign);
    format[13] = uint8_t(blockAlign >> 8);
    // The extension size is 2, followed by the samples per block (65) as a 16-bit value.
    format.insert(format.end(), {2, 0, uint8_t(ImaFramesPerBlock), 0}); // samples per block
    acstest::Bytes data;
    for (const auto& block : firsts) {
        for (const int16_t sample : block)
            data.insert(data.end(), {uint8_t(sample), uint8_t(uint16_t(sample) >> 8), 20, 0});
        // Codes 0 and 8 alternate: the sample wanders by a step up and down.
        data.insert(data.end(), size_t{ImaBlockBytes - 4} * channels, 0x80);
    }
    std::vector<acstest::Bytes> chunks = {acstest::waveChunk("fmt ", format)};
    // The fact chunk goes between fmt and data, and only when asked for.
    if (fact)
        chunks.push_back(acstest::waveChunk("fact", acstest::factBody(*fact)));
    chunks.push_back(acstest::waveChunk("data", data));
    return acstest::riffWave(chunks);
}

} // namespace codectest
