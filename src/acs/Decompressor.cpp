// Decoder of the bit-level LZ77 scheme. A 64-bit bit buffer is refilled eight bytes at a time
// while the input lasts; past the end it fills with 1-bits, which can only end the stream.
// Every copy is checked against the bytes written and the room left before it happens.

#include "acs/Compression.h"
#include "acs/Error.h"

#include <bit>
#include <cstring>
#include <string>

namespace acs {
namespace {

constexpr size_t ContainerMinimum = 8;
constexpr size_t TrailerBytes = 6;
constexpr int MaxLengthBits = 11;
constexpr uint32_t EndMarker = 0xFFFFF;
// Slack after the output so that short copies may move eight bytes at a time.
constexpr size_t CopySlack = 16;

class BitReader
{
public:
    explicit BitReader(std::span<const uint8_t> input) : m_data(input.data()), m_size(input.size())
    {
        m_pos = 1; // byte 0 is the container's leading zero
    }

    // Makes at least 56 bits available.
    void refill()
    {
        if (m_pos + 8 <= m_size) {
            uint64_t word;
            std::memcpy(&word, m_data + m_pos, 8);
            if constexpr (std::endian::native == std::endian::big)
                word = byteswap(word);
            m_buffer |= word << m_count;
            m_pos += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            const uint64_t byte = m_pos < m_size ? m_data[m_pos] : 0xFF;
            ++m_pos;
            m_buffer |= byte << m_count;
            m_count += 8;
        }
    }

    uint64_t peek() const { return m_buffer; }
    uint32_t take(int bits)
    {
        const auto value = static_cast<uint32_t>(m_buffer & ((uint64_t{1} << bits) - 1));
        skip(bits);
        return value;
    }
    void skip(int bits)
    {
        m_buffer >>= bits;
        m_count -= bits;
    }

private:
    static uint64_t byteswap(uint64_t v)
    {
        uint64_t r = 0;
        for (int i = 0; i < 8; ++i)
            r = (r << 8) | ((v >> (8 * i)) & 0xFF);
        return r;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

[[noreturn]] void fail(const std::string& problem)
{
    throw Error(ErrorCode::BadCompression, "compressed data: " + problem);
}

std::vector<uint8_t> finish(std::vector<uint8_t> output, size_t written, size_t outputSize,
                            bool requireFull)
{
    if (requireFull && written != outputSize)
        fail("stream ends after " + std::to_string(written) + " of " + std::to_string(outputSize) +
             " bytes");
    output.resize(written);
    return output;
}

} // namespace

std::vector<uint8_t> decompress(std::span<const uint8_t> input, size_t outputSize, bool requireFull)
{
    if (input.size() < ContainerMinimum)
        fail("container of " + std::to_string(input.size()) + " bytes is shorter than 8 bytes");
    if (input[0] != 0)
        fail("container does not start with a zero byte");
    for (size_t i = input.size() - TrailerBytes; i < input.size(); ++i) {
        if (input[i] != 0xFF)
            fail("container does not end with six 0xFF bytes");
    }
    // A copy of at most 4097 bytes takes at least 31 bits: a larger output cannot be reached,
    // so refuse it before allocating.
    const uint64_t maxOutput = (static_cast<uint64_t>(input.size()) * 8 / 31 + 1) * 4097;
    if (requireFull && outputSize > maxOutput)
        fail("stream of " + std::to_string(input.size()) + " bytes cannot fill " +
             std::to_string(outputSize) + " bytes");
    const size_t capacity = static_cast<size_t>(std::min<uint64_t>(outputSize, maxOutput));

    std::vector<uint8_t> output(capacity + CopySlack);
    uint8_t* const begin = output.data();
    uint8_t* const end = begin + capacity;
    uint8_t* out = begin;
    BitReader bits(input);

    for (;;) {
        bits.refill();
        uint64_t word = bits.peek();
        if ((word & 1) == 0) {
            if (out == end)
                fail("literal at output offset " + std::to_string(out - begin) +
                     " when the output is full");
            *out++ = static_cast<uint8_t>(word >> 1);
            bits.skip(9);
            continue;
        }
        // Copy: the distance class by up to three leading 1-bits. A whole copy code takes at
        // most 1 + 3 + 20 + 12 + 11 = 47 bits, so one refill covers it.
        uint32_t distance;
        uint32_t length = 2;
        switch (std::countr_one((word >> 1) & 0x7)) {
        case 0:
            bits.skip(2);
            distance = bits.take(6) + 1;
            break;
        case 1:
            bits.skip(3);
            distance = bits.take(9) + 65;
            break;
        case 2:
            bits.skip(4);
            distance = bits.take(12) + 577;
            break;
        default:
            bits.skip(4);
            distance = bits.take(20);
            if (distance == EndMarker)
                return finish(std::move(output), static_cast<size_t>(out - begin), outputSize,
                              requireFull);
            distance += 4673;
            length += 1;
            break;
        }
        word = bits.peek();
        const int ones = std::countr_one(word);
        if (ones > MaxLengthBits)
            fail("length code with a 12th bit at output offset " + std::to_string(out - begin));
        bits.skip(ones + 1);
        length += (1u << ones) - 1 + bits.take(ones);

        const auto written = static_cast<size_t>(out - begin);
        if (distance > written)
            fail("copy from " + std::to_string(distance) + " bytes back at output offset " +
                 std::to_string(written) + " reaches before the start");
        if (length > static_cast<size_t>(end - out))
            fail("copy of " + std::to_string(length) + " bytes at output offset " +
                 std::to_string(written) + " is longer than the " + std::to_string(end - out) +
                 " bytes left");
        const uint8_t* from = out - distance;
        if (distance >= 8) {
            // Eight bytes at a time; may write up to seven bytes past the copy, into room
            // that is either rewritten later or the slack.
            uint8_t* to = out;
            uint8_t* const stop = out + length;
            while (to < stop) {
                std::memcpy(to, from, 8);
                to += 8;
                from += 8;
            }
        } else if (distance == 1) {
            std::memset(out, *from, length);
        } else {
            for (uint32_t i = 0; i < length; ++i)
                out[i] = from[i];
        }
        out += length;
    }
}

} // namespace acs
