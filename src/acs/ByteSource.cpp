#include "ByteSource.h"

#include "Error.h"

namespace acs {

FileByteSource::FileByteSource(const std::filesystem::path& path)
    : m_name(path.string()), m_stream(path, std::ios::binary)
{
    if (!m_stream)
        throw Error(m_name + ": cannot open the file");
    m_stream.seekg(0, std::ios::end);
    const auto end = m_stream.tellg();
    if (end < 0)
        throw Error(m_name + ": cannot determine the file size");
    m_size = static_cast<uint64_t>(end);
}

std::vector<uint8_t> FileByteSource::read(uint64_t offset, uint32_t size) const
{
    std::vector<uint8_t> bytes(size);
    const std::lock_guard lock(m_mutex);
    m_stream.clear();
    m_stream.seekg(static_cast<std::streamoff>(offset));
    m_stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!m_stream || static_cast<uint64_t>(m_stream.gcount()) != size)
        throw Error(m_name + ": cannot read " + std::to_string(size) + " bytes at offset " +
                    std::to_string(offset));
    return bytes;
}

std::vector<uint8_t> MemoryByteSource::read(uint64_t offset, uint32_t size) const
{
    if (offset > m_bytes.size() || size > m_bytes.size() - offset)
        throw Error("read outside the memory buffer");
    const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    return {first, first + size};
}

} // namespace acs
