#pragma once
// Where a character file's bytes come from. Reads ranges on demand, so the reader can open a
// file by its tables alone and fetch animation records, images and sounds when asked.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace acs {

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly `size` bytes at `offset`; the caller has checked the range against size().
    // Throws acs::Error when the bytes cannot be read.
    virtual std::vector<uint8_t> read(uint64_t offset, uint32_t size) const = 0;
};

// A file on disk, read with seeks. Reads are serialised so a CharacterFile can be shared.
class FileByteSource final : public ByteSource
{
public:
    explicit FileByteSource(const std::filesystem::path& path);
    uint64_t size() const override { return m_size; }
    std::vector<uint8_t> read(uint64_t offset, uint32_t size) const override;

private:
    struct Close
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::string m_name;
    std::unique_ptr<std::FILE, Close> m_file;
    mutable std::mutex m_mutex;
    uint64_t m_size = 0;
};

class MemoryByteSource final : public ByteSource
{
public:
    explicit MemoryByteSource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    uint64_t size() const override { return m_bytes.size(); }
    std::vector<uint8_t> read(uint64_t offset, uint32_t size) const override;

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace acs
