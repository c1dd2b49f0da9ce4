#pragma once
// A bounds-checked little-endian cursor over one block of a character file. Every read stays
// inside the block; a read past its end throws an acs::Error (Truncated) naming the block and
// the file offset of the problem.

#include "acs/Error.h"
#include "acs/ReadLimits.h"
#include "acs/Types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace acs {

class BlockReader
{
public:
    // `context` names the file and the block ("Genie.acs: image 12"); `baseOffset` is the
    // block's offset in the file, so messages give file offsets.
    BlockReader(std::span<const uint8_t> bytes, std::string context, uint64_t baseOffset,
                const ReadLimits& limits = {})
        : m_bytes(bytes), m_context(std::move(context)), m_base(baseOffset),
          m_maxStringUnits(limits.maxStringUnits)
    {
    }

    uint8_t u8()
    {
        need(1, "a byte");
        return m_bytes[m_pos++];
    }
    uint16_t u16()
    {
        need(2, "a 16-bit value");
        const auto value = static_cast<uint16_t>(m_bytes[m_pos] | m_bytes[m_pos + 1] << 8);
        m_pos += 2;
        return value;
    }
    uint32_t u32()
    {
        need(4, "a 32-bit value");
        const uint32_t value = static_cast<uint32_t>(m_bytes[m_pos]) |
                               static_cast<uint32_t>(m_bytes[m_pos + 1]) << 8 |
                               static_cast<uint32_t>(m_bytes[m_pos + 2]) << 16 |
                               static_cast<uint32_t>(m_bytes[m_pos + 3]) << 24;
        m_pos += 4;
        return value;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    Guid guid();
    std::u16string string();
    std::span<const uint8_t> bytes(size_t count);

    size_t remaining() const { return m_bytes.size() - m_pos; }
    size_t position() const { return m_pos; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

    // Throws unless `count` items of at least `itemSize` bytes each can still follow: counts
    // are checked against the bytes left before anything is allocated for them.
    void requireItems(uint64_t count, size_t itemSize, const char* what) const;
    // Throws unless the block is used up exactly.
    void requireEnd() const;

    [[noreturn]] void fail(ErrorCode code, const std::string& problem) const
    {
        failAt(m_pos, code, problem);
    }
    [[noreturn]] void failAt(size_t position, ErrorCode code, const std::string& problem) const;
    const std::string& context() const { return m_context; }
    uint64_t fileOffset() const { return m_base + m_pos; }

private:
    void need(size_t count, const char* what) const
    {
        if (count > remaining()) [[unlikely]]
            failShort(count, what);
    }
    [[noreturn]] void failShort(size_t count, const char* what) const;

    std::span<const uint8_t> m_bytes;
    std::string m_context;
    uint64_t m_base = 0;
    size_t m_maxStringUnits = 0;
    size_t m_pos = 0;
};

} // namespace acs
