#pragma once
// Hand-made compressed streams for decompressor and corrupt-file tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace acstest {

using Bytes = std::vector<uint8_t>;

// Builds a stream bit by bit, least-significant bit first, inside a valid container.
class Stream
{
public:
    Stream& bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            m_bits.push_back((value >> i) & 1);
        return *this;
    }
    Stream& literal(uint8_t byte) { return bits(0, 1).bits(byte, 8); }
    // A copy from 1 to 64 bytes back with the length code given as ones and value bits.
    Stream& nearCopy(uint32_t distance, int ones, uint32_t value)
    {
        bits(1, 1).bits(0, 1).bits(distance - 1, 6);
        return bits((1u << ones) - 1, ones).bits(0, 1).bits(value, ones);
    }
    Stream& end() { return bits(1, 1).bits(0b111, 3).bits(0xFFFFF, 20); }
    Bytes container() const
    {
        Bytes out(1, 0);
        for (size_t i = 0; i < m_bits.size(); i += 8) {
            uint8_t byte = 0xFF; // padding with 1-bits
            for (size_t b = 0; b < 8; ++b) {
                if (i + b < m_bits.size() && !m_bits[i + b])
                    byte = static_cast<uint8_t>(byte & ~(1u << b));
            }
            out.push_back(byte);
        }
        out.insert(out.end(), 6, 0xFF);
        return out;
    }

private:
    std::vector<bool> m_bits;
};

} // namespace acstest
