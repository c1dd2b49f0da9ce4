/*
 * Holds the out-of-line parts of the block cursor: building errors, reading GUIDs, length-prefixed
 * UTF-16 strings and raw byte spans, and checking counts and the end of the block. Every failure
 * goes through failAt, which puts the context first and adds the block's base to the
 * block-relative position to give a file offset. A problem 12 bytes into a block at 0x400 is
 * reported at offset 1036.
 */
#include "acs/BlockReader.h"

namespace acs {

void BlockReader::failAt(size_t position, ErrorCode code, const std::string& problem) const
{
    throw Error(code, m_context + " at file offset " + std::to_string(m_base + position) + ": " +
                          problem);
}

void BlockReader::failShort(size_t count, const char* what) const
{
    fail(ErrorCode::Truncated, std::string(what) + " needs " + std::to_string(count) +
                                   " bytes but the block has " + std::to_string(remaining()) +
                                   " left");
}

// The need check covers all 16 bytes before any field is read, so a short block fails with a
// message naming a GUID rather than whichever piece ran out.
Guid BlockReader::guid()
{
    need(16, "a GUID");
    Guid guid;
    guid.data1 = u32();
    guid.data2 = u16();
    guid.data3 = u16();
    for (auto& byte : guid.data4)
        byte = u8();
    return guid;
}

// A zero count has no terminator after it, which matches ByteWriter::string. Every error here
// points at the start of the length field, not at the place where the cursor stopped.
std::u16string BlockReader::string()
{
    const size_t start = m_pos;
    const uint32_t units = u32();
    if (units == 0)
        return {};
    if (units > m_maxStringUnits)
        failAt(start, ErrorCode::LimitExceeded,
               "string of " + std::to_string(units) + " characters is too long");
    // The byte count includes the terminator and is computed in 64 bits: a count of 10 needs 22
    // bytes.
    const uint64_t byteCount = (static_cast<uint64_t>(units) + 1) * 2;
    if (byteCount > remaining())
        failAt(start, ErrorCode::Truncated,
               "string of " + std::to_string(units) + " characters runs past the block (" +
                   std::to_string(remaining()) + " bytes left)");
    std::u16string text(units, u'\0');
    const uint8_t* source = m_bytes.data() + m_pos;
    for (auto& unit : text) {
        unit = static_cast<char16_t>(source[0] | source[1] << 8);
        source += 2;
    }
    // The units were copied straight out of the span, so the cursor is moved past them by hand
    // before u16 reads the terminator.
    m_pos += size_t{units} * 2;
    if (u16() != 0)
        failAt(start, ErrorCode::BadValue,
               "string of " + std::to_string(units) + " characters lacks its terminator");
    return text;
}

std::span<const uint8_t> BlockReader::bytes(size_t count)
{
    need(count, "data");
    const auto result = m_bytes.subspan(m_pos, count);
    m_pos += count;
    return result;
}

// Only a lower bound is checked, because items may be longer than itemSize. It still lets a huge
// count fail here, before the caller resizes a vector for it.
void BlockReader::requireItems(uint64_t count, size_t itemSize, const char* what) const
{
    if (count * itemSize > remaining())
        fail(ErrorCode::Truncated, std::to_string(count) + " " + what + " need at least " +
                                       std::to_string(count * itemSize) +
                                       " bytes but the block has " + std::to_string(remaining()) +
                                       " left");
}

void BlockReader::requireEnd() const
{
    if (!atEnd())
        fail(ErrorCode::TrailingBytes,
             std::to_string(remaining()) + " unexpected bytes left at the end of the block");
}

} // namespace acs
