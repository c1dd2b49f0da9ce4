#pragma once
// Small hand-made RIFF/WAVE sounds for the decoder's tests, the engine's and the tool's: chunk
// builders, and Microsoft ADPCM blocks whose samples were worked out by hand from the
// encoding's rules.

#include <cstdint>
#include <optional>
#include <vector>

namespace acstest {

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// One chunk: tag, size, body and the pad byte of an odd size.
Bytes waveChunk(const char* id, const Bytes& body);
// "RIFF" size "WAVE", the chunks, then `after` (stray bytes).
Bytes riffWave(const std::vector<Bytes>& chunks, const Bytes& after = {});
// Format chunk bodies: PCM, and Microsoft ADPCM at 8000 Hz with the seven standard pairs.
Bytes pcmFormat(uint16_t channels, uint16_t bits, uint32_t rate = 11025);
Bytes adpcmFormat(uint16_t channels, uint16_t blockAlign, uint16_t bits = 4);
Bytes factBody(uint32_t frames);
// A Microsoft ADPCM sound: format, a fact chunk when `factFrames` is given, data.
Bytes adpcmWave(uint16_t channels, uint16_t blockAlign, std::optional<uint32_t> factFrames,
                const Bytes& data);

// Mono blocks of 11 bytes (ten samples), and a partial block of nine bytes (six samples).
extern const Bytes MonoBlock;
extern const Samples MonoBlockSamples;
extern const Bytes MonoPartialBlock;
extern const Samples MonoPartialSamples;
// A stereo block of 16 bytes (four sample frames), clamped at both ends of the range.
extern const Bytes StereoBlock;
extern const Samples StereoBlockSamples;

} // namespace acstest
