#include "WaveSamples.h"

#include "acs/ByteWriter.h"

namespace acstest {
namespace {

void tag(acs::ByteWriter& out, const char* text)
{
    for (int i = 0; i < 4; ++i)
        out.u8(static_cast<uint8_t>(text[i]));
}

} // namespace

Bytes waveChunk(const char* id, const Bytes& body)
{
    acs::ByteWriter out;
    tag(out, id);
    out.u32(static_cast<uint32_t>(body.size()));
    out.bytes(body);
    if (body.size() & 1)
        out.u8(0);
    return out.take();
}

Bytes riffWave(const std::vector<Bytes>& chunks, const Bytes& after)
{
    acs::ByteWriter body;
    tag(body, "WAVE");
    for (const Bytes& c : chunks)
        body.bytes(c);
    body.bytes(after);
    acs::ByteWriter out;
    tag(out, "RIFF");
    out.u32(static_cast<uint32_t>(body.size()));
    out.bytes(body.take());
    return out.take();
}

Bytes pcmFormat(uint16_t channels, uint16_t bits, uint32_t rate)
{
    acs::ByteWriter out;
    out.u16(1);
    out.u16(channels);
    out.u32(rate);
    out.u32(rate * channels * bits / 8);
    out.u16(static_cast<uint16_t>(channels * bits / 8));
    out.u16(bits);
    return out.take();
}

Bytes adpcmFormat(uint16_t channels, uint16_t blockAlign, uint16_t bits)
{
    acs::ByteWriter out;
    out.u16(2);
    out.u16(channels);
    out.u32(8000);
    out.u32(4000);
    out.u16(blockAlign);
    out.u16(bits);
    out.u16(32);
    out.u16(static_cast<uint16_t>((blockAlign - 7 * channels) * 2 / channels + 2));
    out.u16(7);
    for (const int16_t c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232})
        out.i16(c);
    return out.take();
}

Bytes factBody(uint32_t frames)
{
    return {uint8_t(frames), uint8_t(frames >> 8), uint8_t(frames >> 16), uint8_t(frames >> 24)};
}

Bytes adpcmWave(uint16_t channels, uint16_t blockAlign, std::optional<uint32_t> factFrames,
                const Bytes& data)
{
    std::vector<Bytes> chunks{waveChunk("fmt ", adpcmFormat(channels, blockAlign))};
    if (factFrames)
        chunks.push_back(waveChunk("fact", factBody(*factFrames)));
    chunks.push_back(waveChunk("data", data));
    return riffWave(chunks);
}

// Mono, 11-byte blocks (ten samples). Predictor 0 (256, 0), step 16, samples 100 then 50;
// codes 1 2 7 -1 -8 4 -4 0. Steps after each code: 16 (230 × 16 / 256 = 14, raised to 16),
// 16, 38 (614), 34 (230), 102 (768), 122 (307), 146 (307), 131.
const Bytes MonoBlock = {0, 16, 0, 100, 0, 50, 0, 0x12, 0x7F, 0x84, 0xC0};
const Samples MonoBlockSamples = {50, 100, 116, 148, 260, 222, -50, 358, -130, -130};

// Two bytes of codes after the header: a partial block of six samples. Predictor 5
// (460, -208), step 20, samples -30 then 10; codes 3 -3 -6 1. Predictions round toward zero:
// -15880/256 → -62 (not -63), 5320/256 → 20, -13844/256 → -54, -62552/256 → -244.
const Bytes MonoPartialBlock = {5, 20, 0, 0xE2, 0xFF, 10, 0, 0x3D, 0xA1};
const Samples MonoPartialSamples = {10, -30, -2, -31, -150, -212};

// Stereo, 16-byte blocks: header predictors, steps, first and second samples per channel,
// then codes left (high nibble) and right (low nibble). Left: predictor 0, step 16,
// 32760 then 0, codes 7 and 2, clamped at 32767. Right: predictor 1 (512, -256), step 100,
// -32000 then -31000, codes -1 and -2: -33100 and -33714, clamped at -32768.
const Bytes StereoBlock = {0,    1,    16, 0, 100,  0,    0xF8, 0x7F,
                           0x00, 0x83, 0,  0, 0xE8, 0x86, 0x7F, 0x2E};
const Samples StereoBlockSamples = {0, -31000, 32760, -32000, 32767, -32768, 32767, -32768};

} // namespace acstest
