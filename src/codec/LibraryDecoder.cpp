/*
 * Decodes a WAVE sound into 16-bit interleaved samples. Encodings the acs module handles itself go
 * to its built-in decoder, and the tags listed in Decoders go to libavcodec. decodeSound reads the
 * layout, picks the decoder and runs a Decoding, which fills the codec context from the layout,
 * feeds the data as packets, through a parser where the codec has one, drains the frames and
 * converts each sample with sampleAt. The collected size is checked against maxSoundBytes before
 * each frame is appended, and for non-MPEG encodings a positive fact frame count smaller than what
 * was decoded cuts the sound to that length.
 */
#include "codec/LibraryDecoder.h"

#include "acs/Error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace codec {
namespace {

// The WAVE format tags libavcodec decodes. ACELP.net (0x0130) is left out: its decoder for
// the related ACELP.KELVIN gives the wrong length for it.
constexpr std::pair<uint16_t, AVCodecID> Decoders[] = {
    {0x0006, AV_CODEC_ID_PCM_ALAW},      {0x0007, AV_CODEC_ID_PCM_MULAW},
    {0x0011, AV_CODEC_ID_ADPCM_IMA_WAV}, {0x0022, AV_CODEC_ID_TRUESPEECH},
    {0x0031, AV_CODEC_ID_GSM_MS},        {0x0050, AV_CODEC_ID_MP2},
    {0x0055, AV_CODEC_ID_MP3},           {0x0064, AV_CODEC_ID_ADPCM_G726},
    {0x0160, AV_CODEC_ID_WMAV1},         {0x0161, AV_CODEC_ID_WMAV2},
    {0x0401, AV_CODEC_ID_IMC},
};

const AVCodec* decoderFor(acs::WaveEncoding encoding)
{
    // avcodec_find_decoder can still return null when libavcodec lacks that decoder, and canDecode
    // then reports false.
    for (const auto& [tag, id] : Decoders) {
        if (tag == static_cast<uint16_t>(encoding))
            return avcodec_find_decoder(id);
    }
    return nullptr;
}

// Deleters for unique_ptr: the libavcodec free functions take the pointer's address, while
// av_parser_close takes the pointer itself.
struct ContextFree
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ParserFree
{
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};

[[noreturn]] void fail(const std::string& context, acs::ErrorCode code, const std::string& problem)
{
    throw acs::Error(code, context + ": " + problem);
}

int16_t fromFloat(double value)
{
    // NaN becomes silence; other values are clamped to -1..1 and scaled, so 0.5 becomes
    // lround(16383.5) = 16384 and 2.0 becomes 32767.
    if (std::isnan(value))
        return 0;
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// One decoded sample of any of libavcodec's sample formats, as 16-bit.
int16_t sampleAt(const AVFrame& frame, int channel, int index)
{
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int channels = frame.ch_layout.nb_channels;
    // Planar formats keep one plane per channel, indexed by sample; packed formats interleave in
    // plane 0, so in stereo sample 3 of channel 1 sits at 3 * 2 + 1 = 7.
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const uint8_t* plane = frame.extended_data[planar ? channel : 0];
    const int at = planar ? index : index * channels + channel;
    // av_get_packed_sample_fmt folds each planar format into its packed twin, so one case serves
    // both.
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit is centred on 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
        return static_cast<int16_t>((plane[at] - 128) * 256);
    case AV_SAMPLE_FMT_S16: {
        int16_t value;
        std::memcpy(&value, plane + 2 * at, 2);
        return value;
    }
    case AV_SAMPLE_FMT_S32: {
        int32_t value;
        std::memcpy(&value, plane + 4 * at, 4);
        // A 32-bit sample keeps only its high 16 bits.
        return static_cast<int16_t>(value >> 16);
    }
    case AV_SAMPLE_FMT_FLT: {
        float value;
        std::memcpy(&value, plane + 4 * at, 4);
        return fromFloat(value);
    }
    case AV_SAMPLE_FMT_DBL: {
        double value;
        std::memcpy(&value, plane + 8 * at, 8);
        return fromFloat(value);
    }
    default:
        // Any other format decodes as silence.
        return 0;
    }
}

// One decoder run: it owns the codec context, packet, frame and optional parser and collects the
// samples in m_sound; construct it, call feed once, then take the sound.
class Decoding
{
public:
    Decoding(const acs::WaveLayout& layout, const AVCodec& decoder, std::string context,
             const acs::ReadLimits& limits)
        : m_context(std::move(context)), m_limits(limits),
          m_codec(avcodec_alloc_context3(&decoder)), m_packet(av_packet_alloc()),
          m_frame(av_frame_alloc())
    {
        if (!m_codec || !m_packet || !m_frame)
            throw std::bad_alloc();
        // The header's values are copied into the context before avcodec_open2, which reads them
        // when opening the decoder.
        m_codec->sample_rate = int(layout.sampleRate);
        av_channel_layout_default(&m_codec->ch_layout, layout.channels);
        m_codec->block_align = layout.blockAlign;
        m_codec->bits_per_coded_sample = layout.bitsPerSample;
        if (!layout.formatExtra.empty()) {
            const size_t size = layout.formatExtra.size();
            // Extradata is allocated with libavcodec's allocator and zeroed padding, because
            // avcodec_free_context frees it along with the context.
            m_codec->extradata =
                static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!m_codec->extradata)
                throw std::bad_alloc();
            std::memcpy(m_codec->extradata, layout.formatExtra.data(), size);
            m_codec->extradata_size = int(size);
        }
        if (avcodec_open2(m_codec.get(), &decoder, nullptr) < 0)
            fail(m_context, acs::ErrorCode::Unsupported,
                 acs::encodingName(layout.encoding) + " with these parameters (" +
                     std::to_string(layout.channels) + " channels, " +
                     std::to_string(layout.sampleRate) + " Hz, blocks of " +
                     std::to_string(layout.blockAlign) + " bytes) cannot be decoded");
        // av_parser_init returns null for codecs without a parser, and feed then cuts the data
        // into blocks itself.
        m_parser.reset(av_parser_init(decoder.id));
    }

    // Splits the data into packets: by the codec's parser where it has one (MPEG frames),
    // else one block at a time.
    void feed(std::span<const uint8_t> data, size_t blockBytes)
    {
        // libavcodec reads a little past the end of its input: give it zeroed padding.
        std::vector<uint8_t> padded(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::copy(data.begin(), data.end(), padded.begin());
        size_t at = 0;
        while (at < data.size()) {
            const size_t left = data.size() - at;
            if (m_parser) {
                uint8_t* out = nullptr;
                int outSize = 0;
                const int used = av_parser_parse2(
                    m_parser.get(), m_codec.get(), &out, &outSize, padded.data() + at,
                    int(std::min<size_t>(left, INT32_MAX)), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                if (outSize > 0)
                    send(out, size_t(outSize));
                // A parser that consumes nothing would never advance, so the loop stops there.
                if (used <= 0)
                    break;
                at += size_t(used);
            } else {
                // A blockBytes of 0 sends all remaining data as one packet; otherwise each packet
                // is one block, the last possibly shorter.
                const size_t size = blockBytes == 0 ? left : std::min(left, blockBytes);
                send(padded.data() + at, size);
                at += size;
            }
        }
        // A final call with no input makes the parser release any frame it still holds.
        if (m_parser) {
            uint8_t* out = nullptr;
            int outSize = 0;
            av_parser_parse2(m_parser.get(), m_codec.get(), &out, &outSize, nullptr, 0,
                             AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (outSize > 0)
                send(out, size_t(outSize));
        }
        // A null packet signals the end of the stream, and the last receive drains the frames the
        // decoder held back.
        avcodec_send_packet(m_codec.get(), nullptr);
        receive();
    }

    acs::Sound take() { return std::move(m_sound); }

private:
    void send(const uint8_t* bytes, size_t size)
    {
        // A failure of av_new_packet is treated as running out of memory.
        if (av_new_packet(m_packet.get(), int(size)) < 0)
            throw std::bad_alloc();
        std::memcpy(m_packet->data, bytes, size);
        // A damaged packet is skipped, as players do; the rest still plays.
        avcodec_send_packet(m_codec.get(), m_packet.get());
        // The same packet is reused for every send, so its payload is released right away.
        av_packet_unref(m_packet.get());
        receive();
    }

    void receive()
    {
        // One packet can yield several frames or none; frames are taken until the decoder wants
        // more input or reports an error.
        while (avcodec_receive_frame(m_codec.get(), m_frame.get()) == 0) {
            append(*m_frame);
            av_frame_unref(m_frame.get());
        }
    }

    void append(const AVFrame& frame)
    {
        const int channels = frame.ch_layout.nb_channels;
        // Frames with no channels, samples or rate are dropped; the first usable frame fixes the
        // sound's channels and rate.
        if (channels <= 0 || frame.nb_samples <= 0 || frame.sample_rate <= 0)
            return;
        if (m_sound.channels == 0) {
            m_sound.channels = static_cast<uint16_t>(channels);
            m_sound.sampleRate = static_cast<uint32_t>(frame.sample_rate);
        }
        // A stream that changes its channels half-way (damaged MPEG data) keeps the first ones.
        if (channels != m_sound.channels)
            return;
        // The size is checked before appending: with 1000 samples held and a stereo frame of 1152,
        // (1000 + 2304) * 2 = 6608 bytes is compared with the limit.
        const uint64_t bytes =
            (uint64_t{m_sound.samples.size()} + uint64_t(frame.nb_samples) * channels) * 2;
        if (bytes > m_limits.maxSoundBytes)
            fail(m_context, acs::ErrorCode::LimitExceeded,
                 "decoded sound of more than " + std::to_string(m_limits.maxSoundBytes) + " bytes");
        // Samples are appended interleaved, frame by frame and channel by channel.
        for (int i = 0; i < frame.nb_samples; ++i) {
            for (int c = 0; c < channels; ++c)
                m_sound.samples.push_back(sampleAt(frame, c, i));
        }
    }

    std::string m_context;
    acs::ReadLimits m_limits;
    std::unique_ptr<AVCodecContext, ContextFree> m_codec;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
    std::unique_ptr<AVFrame, FrameFree> m_frame;
    std::unique_ptr<AVCodecParserContext, ParserFree> m_parser;
    acs::Sound m_sound;
};

} // namespace

bool canDecode(acs::WaveEncoding encoding)
{
    return acs::decodedBuiltIn(encoding) || decoderFor(encoding) != nullptr;
}

acs::Sound decodeSound(std::span<const uint8_t> wave, const std::string& context,
                       uint64_t fileOffset, const acs::ReadLimits& limits)
{
    const acs::WaveLayout layout = acs::readWaveLayout(wave, context, fileOffset, limits);
    // Built-in encodings never reach libavcodec, so its logging is silenced only when the first
    // sound that needs it arrives.
    if (acs::decodedBuiltIn(layout.encoding))
        return acs::decodeWave(wave, context, fileOffset, limits);
    // libavcodec would otherwise write every complaint about damaged data to stderr.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    const AVCodec* decoder = decoderFor(layout.encoding);
    if (!decoder)
        fail(context, acs::ErrorCode::Unsupported,
             "no decoder for " + acs::encodingName(layout.encoding));
    Decoding decoding(layout, *decoder, context, limits);
    decoding.feed(wave.subspan(layout.dataOffset, layout.dataSize), layout.blockAlign);
    acs::Sound sound = decoding.take();
    // No samples from a non-empty data chunk means that no packet decoded.
    if (sound.samples.empty() && layout.dataSize > 0)
        fail(context, acs::ErrorCode::BadValue,
             "the " + acs::encodingName(layout.encoding) + " data cannot be decoded");
    // Block codecs pad their last block: the fact chunk says where the sound ends. MPEG
    // writers fill it with anything (the sample rate, 0), and a count of 0 is never right.
    const bool mpeg = layout.encoding == acs::WaveEncoding::MpegLayer3 ||
                      layout.encoding == acs::WaveEncoding{0x0050};
    // With a fact count of 1000 and 1024 frames decoded in stereo, the samples are cut to 2000; a
    // count of 0, or one not below the decoded length, leaves the sound as it is.
    if (!mpeg && layout.factFrames && *layout.factFrames > 0 && *layout.factFrames < sound.frames())
        sound.samples.resize(size_t{*layout.factFrames} * sound.channels);
    return sound;
}

} // namespace codec
