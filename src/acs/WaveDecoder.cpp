/*
 * Reads a RIFF/WAVE sound into a WaveLayout and decodes PCM or Microsoft ADPCM into interleaved
 * 16-bit samples. readWaveLayout walks the chunks, letting readFormat read and check the format
 * fields, and then derives the frame count with countFrames. That count is checked against
 * ReadLimits before anything is decoded. decodeWave takes the layout, refuses encodings that
 * decodedBuiltIn rejects, and hands the data chunk to decodePcm or decodeAdpcm. Every error goes
 * through a BlockReader's failAt with an offset into the sound, and each chunk reader is given the
 * file offset of its body.
 */
#include "acs/WaveDecoder.h"

#include "acs/BlockReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace acs {
namespace {

// The "RIFF" tag, the four-byte RIFF size (never read), and the "WAVE" tag.
constexpr size_t RiffHeaderBytes = 12;
// A four-byte tag followed by a four-byte little-endian body size.
constexpr size_t ChunkHeaderBytes = 8;
constexpr uint16_t MaxPcmChannels = 8;
constexpr uint16_t MaxAdpcmChannels = 2;
constexpr uint32_t MinSampleRate = 1000;
constexpr uint32_t MaxSampleRate = 192000;

// Microsoft ADPCM: each block starts with a predictor index, a step size and two samples per
// channel; 4-bit codes follow, high nibble first, channels taking turns.
constexpr size_t AdpcmHeaderBytes = 7;
// Step sizes are kept in int64 and clamped between MinStep and MaxStep, so step × 768 and the
// products in decode cannot overflow.
constexpr int AdpcmBits = 4;
constexpr int64_t MinStep = 16;
constexpr int64_t MaxStep = std::numeric_limits<int32_t>::max(); // only damaged data gets here
// Indexed by the raw unsigned 4-bit code. Each step is multiplied by its entry over 256: small
// codes shrink the step (230/256) and large ones grow it (up to 768/256).
constexpr int64_t AdaptationTable[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                         768, 614, 512, 409, 307, 230, 230, 230};

// Callers guarantee four readable bytes at `at`: readWaveLayout checks the size first, and chunk
// headers are only read while eight bytes remain.
bool hasTag(std::span<const uint8_t> bytes, size_t at, const char* tag)
{
    return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

uint32_t le32(std::span<const uint8_t> bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

int16_t le16(std::span<const uint8_t> bytes, size_t at)
{
    // Reads as a signed value, so ADPCM steps and seed samples come back as int16.
    return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Non-printable bytes show as '?', so a damaged tag cannot put control bytes into an error
// message.
std::string tagText(std::span<const uint8_t> bytes, size_t at)
{
    std::string text;
    for (size_t i = at; i < at + 4; ++i)
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
    return text;
}

// Fields follow the WAVEFORMATEX order: tag, channels, rate, bytes per second, block align, bits.
// The offsets passed to failAt are positions within the chunk body: 2 for channels, 4 for rate, 12
// for block align, 14 for bits.
void readFormat(BlockReader& chunk, WaveLayout& layout)
{
    const uint16_t tag = chunk.u16();
    layout.channels = chunk.u16();
    layout.sampleRate = chunk.u32();
    chunk.u32(); // bytes per second: follows from the rest
    const uint16_t blockAlign = chunk.u16();
    layout.bitsPerSample = chunk.u16();
    layout.encoding = static_cast<WaveEncoding>(tag);
    if (layout.channels == 0)
        chunk.failAt(2, ErrorCode::BadValue, "no channels");
    if (layout.sampleRate < MinSampleRate || layout.sampleRate > MaxSampleRate)
        chunk.failAt(4, ErrorCode::Unsupported,
                     "sample rate " + std::to_string(layout.sampleRate) + " Hz (" +
                         std::to_string(MinSampleRate) + " to " + std::to_string(MaxSampleRate) +
                         ")");
    // Encodings decoded elsewhere keep their stored block align and extension bytes, with only the
    // channel count bounded here.
    if (!decodedBuiltIn(layout.encoding)) {
        if (layout.channels > MaxPcmChannels)
            chunk.failAt(2, ErrorCode::Unsupported,
                         std::to_string(layout.channels) + " channels (at most 8)");
        layout.blockAlign = blockAlign;
        // The extension a codec may need (MPEG frame sizes, samples per block); a short one
        // is taken as far as the chunk goes.
        if (chunk.remaining() >= 2) {
            const size_t size = chunk.u16();
            const auto extra = chunk.bytes(std::min(size, chunk.remaining()));
            layout.formatExtra.assign(extra.begin(), extra.end());
        }
        return;
    }

    if (layout.encoding == WaveEncoding::Pcm) {
        if (layout.bitsPerSample != 8 && layout.bitsPerSample != 16)
            chunk.failAt(14, ErrorCode::Unsupported,
                         std::to_string(layout.bitsPerSample) + "-bit PCM (8 or 16)");
        if (layout.channels > MaxPcmChannels)
            chunk.failAt(2, ErrorCode::Unsupported,
                         std::to_string(layout.channels) + " channels (at most 8)");
        // PCM's block align comes from the channel count and sample width rather than the file: 2
        // channels of 16 bits give 4. It is never zero, which countFrames relies on when it
        // divides.
        layout.blockAlign = static_cast<uint16_t>(layout.channels * layout.bitsPerSample / 8);
        return;
    }

    if (layout.bitsPerSample != AdpcmBits)
        chunk.failAt(14, ErrorCode::Unsupported,
                     std::to_string(layout.bitsPerSample) + "-bit ADPCM (4)");
    if (layout.channels > MaxAdpcmChannels)
        chunk.failAt(2, ErrorCode::Unsupported,
                     std::to_string(layout.channels) + " ADPCM channels (1 or 2)");
    // Each block opens with 7 header bytes per channel, so stereo needs at least 14.
    if (blockAlign < AdpcmHeaderBytes * layout.channels)
        chunk.failAt(12, ErrorCode::BadValue,
                     "ADPCM block of " + std::to_string(blockAlign) +
                         " bytes is shorter than its header");
    layout.blockAlign = blockAlign;
    chunk.u16(); // size of the extension
    chunk.u16(); // samples per block: follows from the block size
    const uint16_t count = chunk.u16();
    // The pair count from the file goes to requireItems before it sizes the vector. Each pair is
    // two int16 values.
    chunk.requireItems(count, 4, "ADPCM coefficient pairs");
    layout.coefficients.resize(count);
    for (auto& pair : layout.coefficients) {
        pair[0] = chunk.i16();
        pair[1] = chunk.i16();
    }
}

// Gives frames, meaning samples per channel. For other encodings it gives 0, so their decoded-size
// check in readWaveLayout passes.
size_t countFrames(const WaveLayout& layout)
{
    if (layout.encoding == WaveEncoding::Pcm)
        return layout.dataSize / layout.blockAlign;
    if (layout.encoding != WaveEncoding::MsAdpcm)
        return 0; // known once decoded
    const size_t header = AdpcmHeaderBytes * layout.channels;
    const auto framesIn = [&](size_t blockBytes) -> size_t {
        // A block shorter than its header gives no frames. Otherwise it gives its two seed samples
        // plus two codes per payload byte, shared among the channels.
        return blockBytes < header ? 0 : 2 + (blockBytes - header) * 2 / layout.channels;
    };
    // Full blocks plus a partial last block. Example: mono, block align 256, 1000 data bytes. Each
    // of the 3 full blocks gives 2 + 249 × 2 = 500 frames. The 232-byte remainder gives 2 + 225 ×
    // 2 = 452, for 1952 in all, lowered to the fact count if that is smaller.
    const size_t frames = layout.dataSize / layout.blockAlign * framesIn(layout.blockAlign) +
                          framesIn(layout.dataSize % layout.blockAlign);
    return layout.factFrames ? std::min<size_t>(*layout.factFrames, frames) : frames;
}

void decodePcm(std::span<const uint8_t> data, const WaveLayout& layout, std::vector<int16_t>& out)
{
    // frames came from dataSize ÷ block align, so `data` holds at least `count` samples.
    const size_t count = layout.frames * layout.channels;
    if (layout.bitsPerSample == 8) {
        for (size_t i = 0; i < count; ++i)
            out.push_back(static_cast<int16_t>((data[i] - 128) * 256));
    } else {
        for (size_t i = 0; i < count; ++i)
            out.push_back(le16(data, 2 * i));
    }
}

struct AdpcmChannel
{
    int64_t coefficient1 = 0;
    int64_t coefficient2 = 0;
    int64_t step = 0;
    int64_t sample1 = 0; // the newer of the two last samples
    int64_t sample2 = 0;

    int16_t decode(int code)
    {
        // The code is a 4-bit two's-complement value, so 0xF means -1. The prediction mixes the
        // two last samples through the block's coefficient pair, and the result is clamped to the
        // int16 range.
        const int64_t signedCode = code >= 8 ? code - 16 : code;
        const int64_t predicted = (sample1 * coefficient1 + sample2 * coefficient2) / 256;
        const auto sample = static_cast<int16_t>(
            std::clamp<int64_t>(predicted + signedCode * step, std::numeric_limits<int16_t>::min(),
                                std::numeric_limits<int16_t>::max()));
        sample2 = sample1;
        sample1 = sample;
        // Example: code 7 with step 16 gives 614 × 16 ÷ 256 = 38 for the next sample.
        step = std::clamp(AdaptationTable[code] * step / 256, MinStep, MaxStep);
        return sample;
    }
};

void decodeAdpcm(std::span<const uint8_t> data, const WaveLayout& layout, const BlockReader& wave,
                 std::vector<int16_t>& out)
{
    const size_t channels = layout.channels;
    const size_t header = AdpcmHeaderBytes * channels;
    const size_t wanted = layout.frames * channels;
    // The frame target is checked only between blocks, so the last block may decode past it.
    // decodeWave's resize trims the excess.
    for (size_t blockAt = 0; blockAt < data.size() && out.size() < wanted;
         blockAt += layout.blockAlign) {
        const auto block =
            data.subspan(blockAt, std::min<size_t>(layout.blockAlign, data.size() - blockAt));
        if (block.size() < header)
            break;
        AdpcmChannel state[MaxAdpcmChannels];
        for (size_t c = 0; c < channels; ++c) {
            // Header layout per block: one predictor byte per channel, then the steps, then the
            // newer samples, then the older ones, each 2 bytes per channel. That gives offsets c,
            // channels + 2c, 3 × channels + 2c and 5 × channels + 2c.
            const uint8_t predictor = block[c];
            // The error offset points at the predictor byte itself within the sound.
            if (predictor >= layout.coefficients.size())
                wave.failAt(layout.dataOffset + blockAt + c, ErrorCode::BadValue,
                            "ADPCM predictor " + std::to_string(predictor) + " (" +
                                std::to_string(layout.coefficients.size()) + " coefficient pairs)");
            state[c].coefficient1 = layout.coefficients[predictor][0];
            state[c].coefficient2 = layout.coefficients[predictor][1];
            state[c].step = le16(block, channels + 2 * c);
            state[c].sample1 = le16(block, 3 * channels + 2 * c);
            state[c].sample2 = le16(block, 5 * channels + 2 * c);
        }
        // The two seed samples are a block's first two frames, older first, which is the "2 +" in
        // countFrames.
        for (size_t c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>(state[c].sample2));
        for (size_t c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>(state[c].sample1));
        size_t channel = 0;
        for (size_t i = header; i < block.size(); ++i) {
            // High nibble first. Channels take turns code by code, so in stereo each byte holds
            // one code per channel.
            for (const int code : {block[i] >> 4, block[i] & 0xF}) {
                out.push_back(state[channel].decode(code));
                channel = (channel + 1) % channels;
            }
        }
    }
}

} // namespace

WaveLayout readWaveLayout(std::span<const uint8_t> wave, const std::string& context,
                          uint64_t fileOffset, const ReadLimits& limits)
{
    const BlockReader in(wave, context, fileOffset, limits);
    if (wave.size() < RiffHeaderBytes || !hasTag(wave, 0, "RIFF") || !hasTag(wave, 8, "WAVE"))
        in.failAt(0, ErrorCode::BadSignature, "not a RIFF/WAVE sound");
    WaveLayout layout;
    bool haveFormat = false;
    bool haveData = false;
    size_t at = RiffHeaderBytes;
    // Only a whole chunk header is read, so 1 to 7 trailing bytes end the walk and are counted as
    // stray.
    while (wave.size() - at >= ChunkHeaderBytes) {
        const uint32_t size = le32(wave, at + 4);
        const size_t bodyAt = at + ChunkHeaderBytes;
        if (size > wave.size() - bodyAt) {
            // After the samples, bytes that form no chunk are harmless.
            if (haveData && !hasTag(wave, at, "data"))
                break;
            in.failAt(at, ErrorCode::Truncated,
                      "chunk \"" + tagText(wave, at) + "\" of " + std::to_string(size) +
                          " bytes runs past the end of the sound (" +
                          std::to_string(wave.size() - bodyAt) + " bytes left)");
        }
        BlockReader chunk(wave.subspan(bodyAt, size), context, fileOffset + bodyAt, limits);
        // The first "fmt " and the first "data" count, and repeats are skipped. Each "fact"
        // overwrites the last, so the final one wins. Chunks may come in any order.
        if (hasTag(wave, at, "fmt ") && !haveFormat) {
            readFormat(chunk, layout);
            haveFormat = true;
        } else if (hasTag(wave, at, "fact")) {
            layout.factFrames = chunk.u32();
        } else if (hasTag(wave, at, "data") && !haveData) {
            layout.dataOffset = bodyAt;
            layout.dataSize = size;
            haveData = true;
        }
        // Chunks are padded to an even size; a last chunk may lack its pad byte.
        at = std::min(wave.size(), bodyAt + size + (size & 1));
    }
    if (!haveFormat || !haveData)
        in.failAt(at, ErrorCode::Truncated,
                  std::string("the sound ends before its ") + (haveFormat ? "data" : "format") +
                      " chunk");
    // The unparsed tail: fewer than 8 bytes after the last chunk, or everything from the chunk
    // header where the walk stopped.
    layout.strayBytes = wave.size() - at;
    // The fact chunk counts the samples of a compressed encoding; PCM's count is its data.
    if (layout.encoding == WaveEncoding::Pcm)
        layout.factFrames.reset();
    layout.frames = countFrames(layout);
    // Two bytes per decoded sample. Example: 1952 mono frames give 3904 bytes, compared with
    // maxSoundBytes before any decoding.
    const uint64_t decodedBytes = uint64_t{layout.frames} * layout.channels * 2;
    if (decodedBytes > limits.maxSoundBytes)
        in.failAt(layout.dataOffset, ErrorCode::LimitExceeded,
                  "decoded sound of " + std::to_string(decodedBytes) + " bytes exceeds " +
                      std::to_string(limits.maxSoundBytes));
    return layout;
}

Sound decodeWave(std::span<const uint8_t> wave, const std::string& context, uint64_t fileOffset,
                 const ReadLimits& limits)
{
    const WaveLayout layout = readWaveLayout(wave, context, fileOffset, limits);
    // Encodings that only the codec module decodes get as far as readWaveLayout here, then fail.
    if (!decodedBuiltIn(layout.encoding))
        BlockReader(wave, context, fileOffset, limits)
            .failAt(0, ErrorCode::Unsupported,
                    "sound in " + encodingName(layout.encoding) +
                        ", which only the codec module decodes");
    Sound sound;
    sound.channels = layout.channels;
    sound.sampleRate = layout.sampleRate;
    sound.samples.reserve(layout.frames * layout.channels);
    // The range lies inside the sound, since readWaveLayout refuses a data chunk that overruns it.
    const auto data = wave.subspan(layout.dataOffset, layout.dataSize);
    if (layout.encoding == WaveEncoding::Pcm)
        decodePcm(data, layout, sound.samples);
    else
        decodeAdpcm(data, layout, BlockReader(wave, context, fileOffset, limits), sound.samples);
    // Cuts the output to the counted frames, dropping the nibbles a last ADPCM block decodes
    // beyond a fact count.
    sound.samples.resize(layout.frames * layout.channels);
    return sound;
}

} // namespace acs
