/*
 * Serves byte ranges either from an open file or from an owned buffer, and turns each failure into
 * an acs::Error with a CannotRead or OutOfBounds code.
 */
#include "acs/ByteSource.h"

#include "acs/Error.h"

#include <limits>

namespace acs {

// The size is taken once from the file system and size() returns that value afterwards. A failed
// open and a failed switch to unbuffered mode both report that the file cannot be opened.
FileByteSource::FileByteSource(const std::filesystem::path& path)
    : m_name(path.string()), m_file(std::fopen(path.c_str(), "rb"))
{
    // Unbuffered: every read is one seek and one read of exactly the bytes asked for.
    if (!m_file || std::setvbuf(m_file.get(), nullptr, _IONBF, 0) != 0)
        throw Error(ErrorCode::CannotRead, m_name + ": cannot open the file");
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        throw Error(ErrorCode::CannotRead, m_name + ": cannot determine the file size");
    m_size = size;
}

std::vector<uint8_t> FileByteSource::read(uint64_t offset, uint32_t size) const
{
    // The buffer is allocated before the lock is taken, so only the seek and the read are
    // serialised. These two must stay under the same lock because they share the file position.
    std::vector<uint8_t> bytes(size);
    const std::lock_guard lock(m_mutex);
    // fseek takes a long, so larger offsets are refused instead of being truncated. A short read
    // counts as a failure.
    if (offset > uint64_t(std::numeric_limits<long>::max()) ||
        std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, size, m_file.get()) != size)
        throw Error(ErrorCode::CannotRead, m_name + ": cannot read " + std::to_string(size) +
                                               " bytes at offset " + std::to_string(offset));
    return bytes;
}

std::vector<uint8_t> MemoryByteSource::read(uint64_t offset, uint32_t size) const
{
    // Comparing size with the bytes left after offset keeps offset plus size from overflowing.
    if (offset > m_bytes.size() || size > m_bytes.size() - offset)
        throw Error(ErrorCode::OutOfBounds, "read outside the memory buffer");
    const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    return {first, first + size};
}

} // namespace acs
