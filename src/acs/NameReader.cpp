#include "acs/NameReader.h"

#include "acs/CharacterFile.h"
#include "acs/Layout.h"
#include "acs/Types.h"

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace acs {
namespace {

using namespace layout;

// Sizes only this reader needs, to step over what it does not keep.
constexpr size_t GuidBytes = 16;
constexpr size_t ColorRefBytes = 4;

// A little-endian cursor over one block that only says whether the block holds what is asked
// for. After the first failed read it stays failed and reads zeros, so that no count read
// afterwards drives a loop.
class Walker
{
public:
    Walker(std::span<const uint8_t> bytes, const ReadLimits& limits)
        : m_bytes(bytes), m_maxStringUnits(limits.maxStringUnits)
    {
    }

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    bool skip(uint64_t count)
    {
        if (!m_ok || count > remaining()) {
            m_ok = false;
            return false;
        }
        m_pos += count;
        return true;
    }
    uint8_t u8() { return skip(1) ? m_bytes[m_pos - 1] : 0; }
    uint16_t u16()
    {
        if (!skip(2))
            return 0;
        return static_cast<uint16_t>(m_bytes[m_pos - 2] | m_bytes[m_pos - 1] << 8);
    }
    uint32_t u32()
    {
        if (!skip(4))
            return 0;
        const uint8_t* b = m_bytes.data() + m_pos - 4;
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }

    // A counted UTF-16 string with its terminator, checked as BlockReader::string checks it;
    // its text when `text` is given.
    void string(std::u16string* text = nullptr)
    {
        const uint32_t units = u32();
        if (units == 0)
            return;
        if (units > m_maxStringUnits || (uint64_t{units} + 1) * 2 > remaining()) {
            m_ok = false;
            return;
        }
        if (text) {
            text->resize(units);
            const uint8_t* source = m_bytes.data() + m_pos;
            for (auto& unit : *text) {
                unit = static_cast<char16_t>(source[0] | source[1] << 8);
                source += 2;
            }
        }
        m_pos += size_t{units} * 2;
        if (u16() != 0)
            m_ok = false;
    }

    // As BlockReader::requireItems: `count` items of at least `itemSize` bytes must fit.
    bool items(uint64_t count, size_t itemSize)
    {
        if (m_ok && count * itemSize > remaining())
            m_ok = false;
        return m_ok;
    }
    bool atEnd() const { return m_ok && m_pos == m_bytes.size(); }

private:
    size_t remaining() const { return m_bytes.size() - m_pos; }

    std::span<const uint8_t> m_bytes;
    size_t m_maxStringUnits;
    size_t m_pos = 0;
    bool m_ok = true;
};

// The character info block: every check of CharacterFile::readCharacterInfo, keeping only the
// localized names.
bool walkCharacterInfo(std::span<const uint8_t> bytes, const ReadLimits& limits,
                       std::vector<LocalizedInfo>& names)
{
    Walker in(bytes, limits);
    in.skip(2 + 2 + 4 + 4 + GuidBytes); // versions, localized-info locator, GUID
    const uint16_t width = in.u16();
    const uint16_t height = in.u16();
    if (size_t{width} * height > limits.maxImageBytes)
        return false;
    in.skip(1); // transparent index
    const uint32_t flags = in.u32();
    in.skip(2 + 2); // animation set version
    if (flags & VoiceOn) {
        in.skip(GuidBytes + GuidBytes + 4 + 2); // engine, mode, speed, pitch
        if (in.u8() != 0) {
            in.skip(2); // language
            in.string();
            in.skip(2 + 2); // gender, age
            in.string();
        }
    }
    if ((flags & BalloonOff) == 0) {
        in.skip(1 + 1 + 3 * ColorRefBytes); // lines, characters per line, colours
        in.string();                        // font face
        in.skip(4 + 4 + 1 + 1);             // height, weight, italic, flag
    }
    const uint32_t paletteCount = in.u32();
    if (paletteCount > MaxPaletteEntries || !in.items(paletteCount, RgbQuadBytes))
        return false;
    in.skip(uint64_t{paletteCount} * RgbQuadBytes);
    if (in.u8() != 0) {
        in.skip(in.u32()); // mask bitmap
        in.skip(in.u32()); // colour bitmap
    }
    const uint16_t stateCount = in.u16();
    if (!in.items(stateCount, StateBytes))
        return false;
    for (uint16_t i = 0; i < stateCount && in.ok(); ++i) {
        in.string();
        const uint16_t count = in.u16();
        if (!in.items(count, MinStringBytes))
            return false;
        for (uint16_t j = 0; j < count && in.ok(); ++j)
            in.string();
    }
    const uint16_t localizedCount = in.u16();
    if (!in.items(localizedCount, LocalizedBytes))
        return false;
    names.resize(localizedCount);
    for (LocalizedInfo& entry : names) {
        entry.languageId = in.u16();
        in.string(&entry.name);
        in.string();
        in.string();
        if (!in.ok())
            return false;
    }
    return in.atEnd();
}

bool walkAnimationList(std::span<const uint8_t> bytes, const ReadLimits& limits)
{
    Walker in(bytes, limits);
    const uint32_t count = in.u32();
    if (!in.items(count, AnimationEntryBytes))
        return false;
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        in.string();
        in.skip(8); // the record's locator
    }
    return in.atEnd();
}

// The image and audio lists: a count and that many entries of 12 bytes, nothing more.
bool walkList(std::span<const uint8_t> bytes)
{
    Walker in(bytes, {});
    const uint32_t count = in.u32();
    return in.items(count, ListEntryBytes) && in.skip(uint64_t{count} * ListEntryBytes) &&
           in.atEnd();
}

struct Locator
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Where the bytes come from: `read(offset, size)` gives a view of exactly that range (the
// range lies inside the file) or an empty optional when it cannot be read.
template <typename Read>
std::optional<std::u16string> nameOf(uint64_t fileSize, Read read, uint16_t languageId,
                                     const ReadLimits& limits)
{
    if (fileSize < HeaderSize)
        return std::nullopt;
    const auto header = read(0, HeaderSize);
    if (!header)
        return std::nullopt;
    Walker head(*header, limits);
    if (head.u32() != Signature)
        return std::nullopt;
    Locator tables[4];
    uint64_t first = UINT64_MAX;
    uint64_t last = 0;
    uint64_t total = 0;
    for (Locator& table : tables) {
        table.offset = head.u32();
        table.size = head.u32();
        const uint64_t end = uint64_t{table.offset} + table.size;
        if (end > 0xFFFFFFFFu || end > fileSize)
            return std::nullopt;
        first = std::min<uint64_t>(first, table.offset);
        last = std::max(last, end);
        total += table.size;
    }
    // The tables usually lie together: one read for all four when they do.
    std::span<const uint8_t> blocks[4];
    decltype(read(0, 0)) together;
    decltype(read(0, 0)) separate[4];
    if (last - first <= total + AdjacentSlack) {
        together = read(first, static_cast<uint32_t>(last - first));
        if (!together)
            return std::nullopt;
        for (size_t i = 0; i < 4; ++i)
            blocks[i] = std::span<const uint8_t>(*together).subspan(tables[i].offset - first,
                                                                    tables[i].size);
    } else {
        for (size_t i = 0; i < 4; ++i) {
            separate[i] = read(tables[i].offset, tables[i].size);
            if (!separate[i])
                return std::nullopt;
            blocks[i] = *separate[i];
        }
    }
    std::vector<LocalizedInfo> names;
    if (!walkCharacterInfo(blocks[0], limits, names) || !walkAnimationList(blocks[1], limits) ||
        !walkList(blocks[2]) || !walkList(blocks[3]))
        return std::nullopt;
    return chooseLocalized(names, languageId, LocalizedField::Name);
}

// A file's bytes read into a buffer of their own, left uninitialised until read.
class Buffer
{
public:
    explicit Buffer(size_t size)
        : m_data(std::make_unique_for_overwrite<uint8_t[]>(size)), m_size(size)
    {
    }
    uint8_t* data() { return m_data.get(); }
    operator std::span<const uint8_t>() const { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size;
};

class FileDescriptor
{
public:
    explicit FileDescriptor(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<std::u16string> readNameOnly(const std::filesystem::path& path, uint16_t languageId,
                                           const ReadLimits& limits)
{
    const FileDescriptor file(path);
    struct stat status = {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto read = [&file](uint64_t offset, uint32_t size) -> std::optional<Buffer> {
        Buffer buffer(size);
        for (size_t done = 0; done < size;) {
            const ssize_t got = ::pread(file.get(), buffer.data() + done, size - done,
                                        static_cast<off_t>(offset + done));
            if (got <= 0)
                return std::nullopt;
            done += static_cast<size_t>(got);
        }
        return buffer;
    };
    return nameOf(static_cast<uint64_t>(status.st_size), read, languageId, limits);
}

std::optional<std::u16string> readNameOnly(std::span<const uint8_t> bytes, uint16_t languageId,
                                           const ReadLimits& limits)
{
    const auto read = [bytes](uint64_t offset,
                              uint32_t size) -> std::optional<std::span<const uint8_t>> {
        return bytes.subspan(offset, size);
    };
    return nameOf(bytes.size(), read, languageId, limits);
}

} // namespace acs
