/*
 * Appends values to a growing byte vector, low byte first, with the same widths and order that
 * BlockReader reads them back. patchU32 overwrites four bytes already written, so a field can be
 * written first and given its value later.
 */
#pragma once
// Little-endian output for the writer and the region encoder.

#include "acs/Types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace acs {

class ByteWriter
{
public:
    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    // The low half goes first: 0x12345678 becomes the bytes 78 56 34 12.
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void guid(const Guid& g)
    {
        u32(g.data1);
        u16(g.data2);
        u16(g.data3);
        // The last eight bytes of a GUID are copied as they are, in array order, with no byte
        // swapping.
        bytes(g.data4);
    }
    void bytes(std::span<const uint8_t> data)
    {
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    }
    // STRING: length, units and a terminator; nothing after the length when empty.
    void string(std::u16string_view text)
    {
        u32(static_cast<uint32_t>(text.size()));
        if (text.empty())
            return;
        for (const char16_t unit : text)
            u16(static_cast<uint16_t>(unit));
        u16(0);
    }
    // The four bytes starting at `at` must already exist, because nothing grows the vector here.
    void patchU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
    }

    size_t size() const { return m_bytes.size(); }
    // Moves the bytes out, so the writer's vector is left in a moved-from state.
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace acs
