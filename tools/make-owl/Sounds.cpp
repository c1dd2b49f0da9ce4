/*
 * Synthesises three short sound effects one sample at a time at a fixed rate and wraps each as a
 * complete RIFF/WAVE byte image. Each sound function fills a vector of 16-bit samples and hands it
 * to one of three encoders: plain 16-bit PCM, 8-bit unsigned PCM or Microsoft ADPCM. All three
 * encoders use ByteWriter, which appends little-endian fields, and riff, which adds the chunk
 * headers. The ADPCM path encodes each block with every predictor, decoding as it goes, and keeps
 * the one whose decoded output is closest to the input.
 */
#include "Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

namespace owl {

namespace {

constexpr double Tau = 2.0 * std::numbers::pi;
// Every sound here is generated at this rate and declares it in its header.
constexpr int Rate = 11025;

// Appends values to a growing byte buffer, least significant byte first, as RIFF requires; take()
// moves the buffer out.
class ByteWriter
{
public:
    void tag(std::string_view text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
    void u16(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        m_bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    // Negative values are stored as their two's-complement 16-bit pattern, so -2 becomes FE FF.
    void i16(int v) { u16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void byte(uint8_t v) { m_bytes.push_back(v); }
    void append(const std::vector<uint8_t>& data)
    {
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// A RIFF/WAVE file around a format chunk and sample data.
std::vector<uint8_t> riff(const std::vector<uint8_t>& format, const std::vector<uint8_t>& data,
                          std::optional<uint32_t> factSamples)
{
    ByteWriter w;
    // The fact chunk is its 8 header bytes plus one 32-bit sample count.
    const uint32_t factSize = factSamples ? 12 : 0;
    w.tag("RIFF");
    // The RIFF size counts everything after its own 8 header bytes: "WAVE", the fmt header and
    // body, the optional fact chunk, the data header and data, and one pad byte when the data
    // length is odd.
    w.u32(static_cast<uint32_t>(4 + 8 + format.size() + factSize + 8 + data.size() +
                                (data.size() & 1)));
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(static_cast<uint32_t>(format.size()));
    w.append(format);
    if (factSamples) {
        w.tag("fact");
        w.u32(4);
        w.u32(*factSamples);
    }
    w.tag("data");
    w.u32(static_cast<uint32_t>(data.size()));
    w.append(data);
    // Chunks must end on an even offset; the pad byte is left out of the data chunk's own size.
    if (data.size() & 1) {
        w.byte(0);
    }
    return w.take();
}

// Builds the 16-byte fmt body for mono PCM; at 11025 Hz and 16 bits the byte rate is 22050 and
// each frame is 2 bytes.
std::vector<uint8_t> pcmFormat(int rate, int bits)
{
    ByteWriter f;
    f.u16(1); // PCM
    f.u16(1); // mono
    f.u32(static_cast<uint32_t>(rate));
    f.u32(static_cast<uint32_t>(rate * bits / 8));
    f.u16(static_cast<uint32_t>(bits / 8));
    f.u16(static_cast<uint32_t>(bits));
    return f.take();
}

int16_t clampSample(double v)
{
    // Maps -1..1 onto the 16-bit range and clamps anything louder instead of letting it wrap.
    return static_cast<int16_t>(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
}

// A small deterministic noise source.
class Noise
{
public:
    // A linear congruential step from a fixed seed, so every run gives the same noise; the top 24
    // bits, scaled, give a value in [-1, 1).
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    }

private:
    uint32_t m_state = 12345u;
};

// Microsoft ADPCM: 4 bits per sample, blocks that restart the predictor.
constexpr std::array<int, 16> Adaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                         768, 614, 512, 409, 307, 230, 230, 230};
constexpr std::array<std::array<int, 2>, 7> Coefficients{
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};
constexpr int BlockAlign = 256;
// A 256-byte block is a 7-byte header (predictor, delta and two starting samples) followed by 249
// bytes of two 4-bit codes each: 498 coded samples plus the 2 in the header, 500 in all.
constexpr int SamplesPerBlock = (BlockAlign - 7) * 2 + 2;

struct AdpcmBlock
{
    std::vector<uint8_t> bytes;
    // Sum of squared differences between decoded and original samples, used to compare predictors.
    double error = 0;
};

// Encodes one block with one predictor, decoding as a player does so errors do not add up.
AdpcmBlock encodeBlock(const int16_t* samples, size_t predictor)
{
    const int c1 = Coefficients[predictor][0];
    const int c2 = Coefficients[predictor][1];
    int s2 = samples[0];
    int s1 = samples[1];
    // The starting step size is half the prediction error of the first coded sample, and never
    // below 16.
    int delta = std::max(16, std::abs(samples[2] - ((s1 * c1 + s2 * c2) >> 8)) / 2);
    ByteWriter w;
    w.byte(static_cast<uint8_t>(predictor));
    w.i16(delta);
    // The header stores the newer sample, samples[1], before the older one, samples[0].
    w.i16(s1);
    w.i16(s2);
    AdpcmBlock block;
    uint8_t pending = 0;
    for (int i = 2; i < SamplesPerBlock; ++i) {
        const int predicted = (s1 * c1 + s2 * c2) >> 8;
        // The code is the prediction error counted in steps, rounded and limited to the signed
        // 4-bit range -8..7.
        const int code = std::clamp(
            static_cast<int>(std::lround(double(samples[i] - predicted) / delta)), -8, 7);
        // The encoder continues from this decoded value rather than the true sample, so its
        // predictions stay equal to a decoder's.
        const int decoded = std::clamp(predicted + code * delta, -32768, 32767);
        const double e = decoded - samples[i];
        block.error += e * e;
        const auto nibble = static_cast<uint8_t>(code & 0x0F);
        // The step is scaled by the table entry for this code, divided by 256, with 16 as the
        // floor.
        delta = std::max(16, (Adaptation[nibble] * delta) >> 8);
        s2 = s1;
        s1 = decoded;
        // Even positions fill the high nibble and the next odd one completes the byte, so the 498
        // coded samples fill exactly 249 bytes.
        if (i % 2 == 0) {
            pending = static_cast<uint8_t>(nibble << 4);
        } else {
            w.byte(static_cast<uint8_t>(pending | nibble));
        }
    }
    block.bytes = w.take();
    return block;
}

} // namespace

std::vector<uint8_t> pcm16Wave(const std::vector<int16_t>& samples, int rate)
{
    ByteWriter data;
    for (const int16_t s : samples) {
        data.i16(s);
    }
    return riff(pcmFormat(rate, 16), data.take(), std::nullopt);
}

std::vector<uint8_t> pcm8Wave(const std::vector<int16_t>& samples, int rate)
{
    std::vector<uint8_t> data;
    for (const int16_t s : samples) {
        // 8-bit WAVE samples are unsigned: the high byte is offset by 128, so -32768 becomes 0 and
        // 32767 becomes 255.
        data.push_back(static_cast<uint8_t>((s >> 8) + 128));
    }
    return riff(pcmFormat(rate, 8), data, std::nullopt);
}

std::vector<uint8_t> msAdpcmWave(const std::vector<int16_t>& samples, int rate)
{
    std::vector<int16_t> padded = samples;
    // Zero samples pad the last block; the hoot's 5732 samples, for example, need 12 blocks, 6000
    // samples.
    const size_t blocks = (samples.size() + SamplesPerBlock - 1) / SamplesPerBlock;
    padded.resize(blocks * SamplesPerBlock, 0);
    std::vector<uint8_t> data;
    for (size_t b = 0; b < blocks; ++b) {
        const int16_t* start = padded.data() + b * SamplesPerBlock;
        AdpcmBlock best = encodeBlock(start, 0);
        // Each block picks its own predictor by lowest squared error; on a tie the earlier
        // predictor stays.
        for (size_t p = 1; p < Coefficients.size(); ++p) {
            AdpcmBlock candidate = encodeBlock(start, p);
            if (candidate.error < best.error) {
                best = std::move(candidate);
            }
        }
        data.insert(data.end(), best.bytes.begin(), best.bytes.end());
    }
    ByteWriter f;
    f.u16(2); // Microsoft ADPCM
    f.u16(1);
    f.u32(static_cast<uint32_t>(rate));
    // Average byte rate: 11025 × 256 / 500 gives 5644.
    f.u32(static_cast<uint32_t>(rate * BlockAlign / SamplesPerBlock));
    f.u16(BlockAlign);
    f.u16(4);
    // The extension holds the samples per block, the coefficient count and seven coefficient
    // pairs: 2 + 2 + 28 bytes.
    f.u16(32); // extra bytes
    f.u16(SamplesPerBlock);
    f.u16(static_cast<uint32_t>(Coefficients.size()));
    for (const auto& c : Coefficients) {
        f.i16(c[0]);
        f.i16(c[1]);
    }
    // The fact chunk reports the padded length, so the trailing silence counts as part of the
    // sound.
    return riff(f.take(), data, static_cast<uint32_t>(padded.size()));
}

std::vector<uint8_t> popSound()
{
    // 992 samples, about 0.09 seconds.
    const int count = Rate * 9 / 100;
    std::vector<int16_t> samples;
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / Rate;
        // The pitch falls quickly from 1200 Hz towards 300 Hz; accumulating phase keeps the wave
        // continuous while the frequency changes.
        const double frequency = 300.0 + 900.0 * std::exp(-t * 45.0);
        phase += Tau * frequency / Rate;
        // A linear rise over 1/800 s (about 14 samples) avoids a click at the start, followed by
        // an exponential decay.
        const double envelope = std::min(1.0, t * 800.0) * std::exp(-t * 38.0);
        samples.push_back(clampSample(0.55 * envelope * std::sin(phase)));
    }
    return pcm16Wave(samples, Rate);
}

std::vector<uint8_t> whooshSound()
{
    const int count = Rate * 42 / 100;
    std::vector<int16_t> samples;
    Noise noise;
    double low = 0;
    double lower = 0;
    for (int i = 0; i < count; ++i) {
        // Here t runs from 0 to 1 over the whole sound, not in seconds.
        const double t = static_cast<double>(i) / count;
        // The air gets brighter and then darker again as it passes.
        const double brightness = 0.05 + 0.35 * std::sin(t * std::numbers::pi);
        // Two chained one-pole low-pass filters whose cutoff follows brightness; subtracting half
        // the second from the first removes part of the lowest frequencies.
        low += brightness * (noise.next() - low);
        lower += brightness * (low - lower);
        const double envelope = std::pow(std::sin(t * std::numbers::pi), 1.5);
        samples.push_back(clampSample(2.2 * envelope * (low - lower * 0.5)));
    }
    return pcm8Wave(samples, Rate);
}

std::vector<uint8_t> hootSound()
{
    // 2425 samples per note and 882 samples of silence between the notes.
    const int noteLength = Rate * 22 / 100;
    const int gap = Rate * 8 / 100;
    std::vector<int16_t> samples;
    double phase = 0;
    for (int note = 0; note < 2; ++note) {
        const double base = note == 0 ? 440.0 : 392.0;
        for (int i = 0; i < noteLength; ++i) {
            const double t = static_cast<double>(i) / noteLength;
            const double frequency =
                base * (1.0 + 0.04 * (1.0 - t)) * (1.0 + 0.006 * std::sin(t * 40.0));
            phase += Tau * frequency / Rate;
            const double envelope = std::pow(std::sin(t * std::numbers::pi), 0.8);
            const double voice =
                std::sin(phase) + 0.18 * std::sin(2 * phase) + 0.06 * std::sin(3 * phase);
            samples.push_back(clampSample(0.32 * envelope * voice));
        }
        // Silence follows only the first note, so the sound ends on the second note's fade.
        if (note == 0) {
            samples.insert(samples.end(), static_cast<size_t>(gap), 0);
        }
    }
    return msAdpcmWave(samples, Rate);
}

} // namespace owl
