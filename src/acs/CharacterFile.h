#pragma once
// Reading a character file. Opening reads only the header and the tables (character info,
// animation names, image and sound locators); animation records, pixels and sounds are read
// when asked for, so reading a character's name never touches image data.

#include "acs/Error.h"
#include "acs/ReadLimits.h"
#include "acs/Types.h"
#include "acs/WaveDecoder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace acs {

struct Locator
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct AnimationEntry
{
    std::u16string name;
    Locator record;
};

class ByteSource; // where the file's bytes come from (a file on disk or memory)

class CharacterFile
{
public:
    // Throws acs::Error naming the file and the problem. `limits` bound what the file may ask
    // for, here and in every later read.
    static CharacterFile open(const std::filesystem::path& path, const ReadLimits& limits = {});
    static CharacterFile fromBytes(std::vector<uint8_t> bytes, std::string displayName = "<memory>",
                                   const ReadLimits& limits = {});

    CharacterFile(CharacterFile&&) noexcept;
    CharacterFile& operator=(CharacterFile&&) noexcept;
    ~CharacterFile();

    const CharacterInfo& info() const { return m_info; }

    // Localized name, description or extra text for a Windows language id, by the rule:
    // exact id, else the last entry of the same primary language, else the last English one.
    std::u16string name(uint16_t languageId) const;
    std::u16string description(uint16_t languageId) const;
    std::u16string extra(uint16_t languageId) const;

    const std::vector<AnimationEntry>& animations() const { return m_animations; }
    // Index of the animation with this name, ignoring ASCII letter case.
    std::optional<size_t> findAnimation(std::u16string_view name) const;
    Animation readAnimation(size_t index) const;

    size_t imageCount() const { return m_images.size(); }
    Image readImage(size_t index) const;

    size_t soundCount() const { return m_sounds.size(); }
    // The sound's RIFF/WAVE bytes as stored.
    std::vector<uint8_t> readSound(size_t index) const;
    // Its chunks, checked; and its samples, decoded (both within the file's limits).
    WaveLayout readSoundLayout(size_t index) const;
    // `decode` has decodeWave's signature: another decoder may take more encodings.
    using SoundDecoder = Sound (*)(std::span<const uint8_t> wave, const std::string& context,
                                   uint64_t fileOffset, const ReadLimits& limits);
    Sound decodeSound(size_t index, SoundDecoder decode = decodeWave) const;

    // Everything at once (for the tool, tests and round trips).
    CharacterData readAll() const;

    const std::string& displayName() const { return m_displayName; }
    const ReadLimits& limits() const { return m_limits; }

private:
    CharacterFile();
    void readTables();
    void readCharacterInfo(std::span<const uint8_t> bytes, uint32_t offset);
    // Throws unless the block lies inside the file (32-bit overflow included).
    void checkLocator(const Locator& locator, const std::string& what) const;
    // The bytes of a block, after checking its locator against the file.
    std::vector<uint8_t> readBlock(const Locator& locator, const std::string& what) const;
    // Calls `read(bytes, context, fileOffset, limits)` on sound `index`'s bytes.
    template <typename Read> auto withSound(size_t index, Read read) const;

    std::unique_ptr<ByteSource> m_source;
    std::string m_displayName;
    ReadLimits m_limits;
    CharacterInfo m_info;
    std::vector<AnimationEntry> m_animations;
    std::vector<Locator> m_images;
    std::vector<Locator> m_sounds;
};

// Chooses a localized field by the language rule above; `field` picks name, description or extra.
enum class LocalizedField
{
    Name,
    Description,
    Extra
};
std::u16string chooseLocalized(const std::vector<LocalizedInfo>& entries, uint16_t languageId,
                               LocalizedField field);

// ASCII-only case-insensitive comparison, as animation and state names are compared.
bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

} // namespace acs
