/*
 * Reads a character file in two stages. Opening reads the header, checks the signature and the
 * four table locators, and parses the character info, the animation list and the image and audio
 * lists into memory. Animation records, images and sounds are fetched later, one index at a time,
 * through readBlock, which checks each locator against the source's size before reading. Each
 * block is parsed by a BlockReader whose context and base offset put file offsets into errors.
 * Each count read is checked against the bytes left before storage is sized for it.
 */
#include "acs/CharacterFile.h"

#include "acs/BlockReader.h"
#include "acs/ByteSource.h"
#include "acs/Compression.h"
#include "acs/Layout.h"
#include "acs/Region.h"

#include <algorithm>

namespace acs {
namespace {

using namespace layout;

// Values of an image's kind byte: 0 is an entry without pixels and 1 is an entry with pixel data;
// readImage refuses any other value.
constexpr uint8_t ImageKindNone = 0;
constexpr uint8_t ImageKindPixels = 1;
// The largest transition byte accepted; bytes 0 to 2 are cast directly to Transition.
constexpr uint8_t MaxTransition = 2;

// Smallest encodings, for checking counts against the bytes left.
constexpr size_t FrameBytes = 10;
// Each size matches the fixed fields read for one item below. A frame image is a u32 index and two
// i16 offsets, 8 bytes. A frame with no images, branches or overlays takes 2+2+2+2+1+1 = 10 bytes,
// and a branch is two u16s.
constexpr size_t FrameImageBytes = 8;
constexpr size_t BranchBytes = 4;
// An overlay is the mouth byte, the replace byte, a u32 image index and four 16-bit values:
// 1+1+4+8 = 14 bytes.
constexpr size_t OverlayBytes = 14;

// Prepends one lowercase digit per nibble, so 4096 gives "0x1000". The do-while gives "0x0" for
// zero rather than a bare "0x".
std::string hex(uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

// Reads red, green and blue and drops the fourth byte. The palette reader below takes blue first
// instead.
Rgb readColorRef(BlockReader& in)
{
    Rgb color;
    color.red = in.u8();
    color.green = in.u8();
    color.blue = in.u8();
    in.u8();
    return color;
}

std::string quoted(const std::u16string& name)
{
    std::string text(1, '"');
    text += toUtf8(name);
    text += '"';
    return text;
}

} // namespace

CharacterFile::CharacterFile() = default;
CharacterFile::CharacterFile(CharacterFile&&) noexcept = default;
CharacterFile& CharacterFile::operator=(CharacterFile&&) noexcept = default;
CharacterFile::~CharacterFile() = default;

// The tables are parsed before the object is returned, so an opened file has a valid header and
// tables. Animations, images and sounds are still read and checked only when asked for.
CharacterFile CharacterFile::open(const std::filesystem::path& path, const ReadLimits& limits)
{
    CharacterFile file;
    file.m_displayName = path.string();
    file.m_limits = limits;
    file.m_source = std::make_unique<FileByteSource>(path);
    file.readTables();
    return file;
}

// Works like open but over bytes held in memory, and displayName takes the place of the path in
// every message.
CharacterFile CharacterFile::fromBytes(std::vector<uint8_t> bytes, std::string displayName,
                                       const ReadLimits& limits)
{
    CharacterFile file;
    file.m_displayName = std::move(displayName);
    file.m_limits = limits;
    file.m_source = std::make_unique<MemoryByteSource>(std::move(bytes));
    file.readTables();
    return file;
}

// The end is computed in 64 bits. Offset 0xFFFFFFF0 with size 0x20 gives 0x100000010 and is
// refused as overflowing instead of wrapping to 0x10. Only then is the end compared with the
// source size, which is the range check ByteSource::read expects its caller to have made.
void CharacterFile::checkLocator(const Locator& locator, const std::string& what) const
{
    const uint64_t end = uint64_t{locator.offset} + locator.size;
    if (end > 0xFFFFFFFFu)
        throw Error(ErrorCode::OutOfBounds,
                    m_displayName + ": " + what + " locator (offset " + hex(locator.offset) +
                        ", size " + std::to_string(locator.size) + ") overflows 32 bits");
    if (end > m_source->size())
        throw Error(ErrorCode::OutOfBounds,
                    m_displayName + ": " + what + " locator (offset " + hex(locator.offset) +
                        ", size " + std::to_string(locator.size) + ") lies outside the file of " +
                        std::to_string(m_source->size()) + " bytes");
}

std::vector<uint8_t> CharacterFile::readBlock(const Locator& locator, const std::string& what) const
{
    checkLocator(locator, what);
    return m_source->read(locator.offset, locator.size);
}

void CharacterFile::readTables()
{
    // Checked before the header is read, so a short file fails as Truncated and the message gives
    // its size.
    if (m_source->size() < HeaderSize)
        throw Error(ErrorCode::Truncated,
                    m_displayName + ": header at file offset 0: the file of " +
                        std::to_string(m_source->size()) + " bytes is too short for the header");
    const auto headerBytes = m_source->read(0, HeaderSize);
    BlockReader header(headerBytes, m_displayName + ": header", 0);
    if (header.u32() != Signature) {
        // When the first four bytes are not the signature, the raw header is compared again to
        // give the older compound-document format its own error code. failAt does not return, so
        // BadSignature is raised only when that comparison fails.
        if (std::equal(std::begin(CompoundDocumentSignature), std::end(CompoundDocumentSignature),
                       headerBytes.begin()))
            header.failAt(0, ErrorCode::OlderFormat,
                          "an OLE2 compound document: a character in the older format, which "
                          "this program does not read");
        header.failAt(0, ErrorCode::BadSignature, "bad signature (not a character file)");
    }
    // A locator is two u32 fields, offset then size. The same lambda reads the animations' record
    // locators and the list entries below.
    const auto readLocator = [](BlockReader& in) {
        Locator locator;
        locator.offset = in.u32();
        locator.size = in.u32();
        return locator;
    };
    const Locator infoLocator = readLocator(header);
    const Locator animationsLocator = readLocator(header);
    const Locator imagesLocator = readLocator(header);
    const Locator soundsLocator = readLocator(header);

    // The four tables usually lie together (at the end of the file): fetch them with one read
    // when they do, so opening costs two reads whatever the file's size.
    const Locator tables[] = {infoLocator, animationsLocator, imagesLocator, soundsLocator};
    const char* const tableNames[] = {"character info", "animation list", "image list",
                                      "audio list"};
    // first and last bound the span of all four tables and total sums their sizes. The tables
    // count as together when the span exceeds the total by no more than AdjacentSlack. Tables at
    // 1000 of sizes 10, 20, 30 and 40, lying end to end, give first 1000, last 1100 and total 100,
    // so one 100-byte read serves all four.
    uint64_t first = UINT64_MAX;
    uint64_t last = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < 4; ++i) {
        checkLocator(tables[i], tableNames[i]);
        first = std::min<uint64_t>(first, tables[i].offset);
        last = std::max<uint64_t>(last, uint64_t{tables[i].offset} + tables[i].size);
        total += tables[i].size;
    }
    std::vector<uint8_t> together;
    if (last - first <= total + AdjacentSlack)
        together = m_source->read(first, static_cast<uint32_t>(last - first));
    // separate has to outlive blocks, which point into it until the tables have been parsed.
    std::vector<uint8_t> separate[4];
    std::span<const uint8_t> blocks[4];
    for (size_t i = 0; i < 4; ++i) {
        // A table of size zero gets an empty span even when nothing was read together. Otherwise
        // each table is either sliced out of the joint read at its distance from first or read on
        // its own.
        if (!together.empty() || tables[i].size == 0) {
            blocks[i] = std::span<const uint8_t>(together).subspan(
                together.empty() ? 0 : tables[i].offset - first, tables[i].size);
        } else {
            separate[i] = m_source->read(tables[i].offset, tables[i].size);
            blocks[i] = separate[i];
        }
    }

    readCharacterInfo(blocks[0], infoLocator.offset);

    BlockReader animations(blocks[1], m_displayName + ": animation list", animationsLocator.offset,
                           m_limits);
    const uint32_t animationCount = animations.u32();
    // The count times AnimationEntryBytes must fit in what is left before m_animations is resized.
    animations.requireItems(animationCount, AnimationEntryBytes, "animations");
    m_animations.resize(animationCount);
    for (auto& entry : m_animations) {
        entry.name = animations.string();
        entry.record = readLocator(animations);
    }
    // Bytes left after the last entry are an error rather than being ignored; the same holds for
    // the image and audio lists.
    animations.requireEnd();

    const auto readList = [&](std::span<const uint8_t> bytes, uint32_t offset, const char* what,
                              std::vector<Locator>& list) {
        BlockReader in(bytes, m_displayName + ": " + what, offset, m_limits);
        const uint32_t count = in.u32();
        in.requireItems(count, ListEntryBytes, "entries");
        list.resize(count);
        for (auto& entry : list) {
            entry = readLocator(in);
            in.u32(); // meaning unknown
        }
        in.requireEnd();
    };
    readList(blocks[2], imagesLocator.offset, "image list", m_images);
    readList(blocks[3], soundsLocator.offset, "audio list", m_sounds);
}

// Fields are read strictly in file order. The voice and balloon sections are there or not
// according to the flags read just before, so a wrong flags value misplaces every field after it.
void CharacterFile::readCharacterInfo(std::span<const uint8_t> bytes, uint32_t offset)
{
    BlockReader in(bytes, m_displayName + ": character info", offset, m_limits);
    CharacterInfo& info = m_info;
    info.minorVersion = in.u16();
    info.majorVersion = in.u16();
    in.u32(); // localized-info locator: sequential reading reaches it anyway
    in.u32();
    info.guid = in.guid();
    // Width and height are the four bytes just before the cursor, which is why the size check
    // reports position minus 4. For example, 640 by 480 is 307200 pixels, checked against
    // maxImageBytes.
    info.width = in.u16();
    info.height = in.u16();
    // Frames are composed on a canvas of this size: hold it to the limit of an image.
    if (size_t{info.width} * info.height > m_limits.maxImageBytes)
        in.failAt(in.position() - 4, ErrorCode::LimitExceeded,
                  "character size " + std::to_string(info.width) + "x" +
                      std::to_string(info.height) + " exceeds " +
                      std::to_string(m_limits.maxImageBytes) + " pixels");
    info.transparentIndex = in.u8();
    info.flags = in.u32();
    info.animationSetMinor = in.u16();
    info.animationSetMajor = in.u16();

    // VoiceOn adds two GUIDs, a speed and a pitch, then a byte saying whether the language,
    // dialect, gender, age and style follow.
    if (info.flags & VoiceOn) {
        VoiceInfo voice;
        voice.engine = in.guid();
        voice.mode = in.guid();
        voice.speed = in.u32();
        voice.pitch = in.u16();
        if (in.u8() != 0) {
            VoiceInfo::Extra extra;
            extra.languageId = in.u16();
            extra.dialect = in.string();
            extra.gender = in.u16();
            extra.age = in.u16();
            extra.style = in.string();
            voice.extra = std::move(extra);
        }
        info.voice = std::move(voice);
    }

    // The balloon section's flag works the other way round from the voice flag: the balloon is
    // present unless BalloonOff is set.
    if ((info.flags & BalloonOff) == 0) {
        BalloonInfo balloon;
        balloon.lines = in.u8();
        balloon.charsPerLine = in.u8();
        balloon.text = readColorRef(in);
        balloon.background = readColorRef(in);
        balloon.border = readColorRef(in);
        balloon.fontFace = in.string();
        balloon.fontHeight = in.i32();
        balloon.fontWeight = in.i32();
        balloon.italic = in.u8() != 0;
        balloon.fontFlag = in.u8();
        info.balloon = std::move(balloon);
    }

    const uint32_t paletteCount = in.u32();
    // The entry limit is checked before the size check, so an oversized palette fails as BadValue
    // even when the block holds enough bytes for it.
    if (paletteCount > MaxPaletteEntries)
        in.fail(ErrorCode::BadValue,
                "palette of " + std::to_string(paletteCount) + " entries (at most 256)");
    in.requireItems(paletteCount, RgbQuadBytes, "palette entries");
    info.palette.resize(paletteCount);
    for (auto& color : info.palette) {
        color.blue = in.u8();
        color.green = in.u8();
        color.red = in.u8();
        in.u8();
    }

    // A nonzero byte brings in the tray icon: two length-prefixed bitmaps, mask then colour. They
    // are copied out because the block's bytes are freed once readTables returns.
    if (in.u8() != 0) {
        TrayIcon icon;
        const auto readBitmap = [&in]() {
            const uint32_t size = in.u32();
            const auto data = in.bytes(size);
            return std::vector<uint8_t>(data.begin(), data.end());
        };
        icon.mask = readBitmap();
        icon.color = readBitmap();
        info.trayIcon = std::move(icon);
    }

    // State and animation-name counts are 16-bit here, unlike the 32-bit list counts. Each name
    // list is checked against MinStringBytes per name before it is resized.
    const uint16_t stateCount = in.u16();
    in.requireItems(stateCount, StateBytes, "states");
    info.states.resize(stateCount);
    for (auto& state : info.states) {
        state.name = in.string();
        const uint16_t count = in.u16();
        in.requireItems(count, MinStringBytes, "state animation names");
        state.animations.resize(count);
        for (auto& name : state.animations)
            name = in.string();
    }

    const uint16_t localizedCount = in.u16();
    in.requireItems(localizedCount, LocalizedBytes, "localized entries");
    info.localized.resize(localizedCount);
    for (auto& entry : info.localized) {
        entry.languageId = in.u16();
        entry.name = in.string();
        entry.description = in.string();
        entry.extra = in.string();
    }
    // This makes the localized entries the last thing in the block; any bytes after them are an
    // error.
    in.requireEnd();
}

// name, description and extra all pick among the localized entries by language through
// chooseLocalized, and differ only in which field they return.
std::u16string CharacterFile::name(uint16_t languageId) const
{
    return chooseLocalized(m_info.localized, languageId, LocalizedField::Name);
}

std::u16string CharacterFile::description(uint16_t languageId) const
{
    return chooseLocalized(m_info.localized, languageId, LocalizedField::Description);
}

std::u16string CharacterFile::extra(uint16_t languageId) const
{
    return chooseLocalized(m_info.localized, languageId, LocalizedField::Extra);
}

// A linear search that ignores ASCII case; when two names differ only in case, the lower index
// wins.
std::optional<size_t> CharacterFile::findAnimation(std::u16string_view name) const
{
    for (size_t i = 0; i < m_animations.size(); ++i) {
        if (equalsIgnoringAsciiCase(m_animations[i].name, name))
            return i;
    }
    return std::nullopt;
}

// Nothing is cached: each call fetches and parses the record again, and readBlock checks its
// locator first.
Animation CharacterFile::readAnimation(size_t index) const
{
    if (index >= m_animations.size())
        throw Error(ErrorCode::OutOfBounds,
                    m_displayName + ": animation " + std::to_string(index) + " does not exist (" +
                        std::to_string(m_animations.size()) + " animations)");
    const AnimationEntry& entry = m_animations[index];
    const std::string what = "animation " + std::to_string(index) + " " + quoted(entry.name);
    const auto bytes = readBlock(entry.record, what);
    BlockReader in(bytes, m_displayName + ": " + what, entry.record.offset, m_limits);

    Animation animation;
    animation.name = entry.name;
    in.string(); // upper-case copy of the name
    // The position is saved before the byte is read, so an error points at the transition field
    // itself.
    const size_t transitionAt = in.position();
    const uint8_t transition = in.u8();
    if (transition > MaxTransition)
        in.failAt(transitionAt, ErrorCode::BadValue,
                  "transition type " + std::to_string(transition) + " (0 to 2)");
    animation.transition = static_cast<Transition>(transition);
    animation.returnAnimation = in.string();
    const uint16_t frameCount = in.u16();
    // An animation with no frames is refused with its own error code, pointing at the two bytes of
    // the count.
    if (frameCount == 0)
        in.failAt(in.position() - 2, ErrorCode::EmptyAnimation, "animation has no frames");
    // This checks only the fixed part of each frame; image, branch and overlay counts are checked
    // again inside each frame before their vectors are sized.
    in.requireItems(frameCount, FrameBytes, "frames");
    animation.frames.resize(frameCount);
    for (size_t f = 0; f < frameCount; ++f) {
        Frame& frame = animation.frames[f];
        const uint16_t imageCount = in.u16();
        in.requireItems(imageCount, FrameImageBytes, "frame images");
        frame.images.resize(imageCount);
        for (auto& image : frame.images) {
            image.imageIndex = in.u32();
            image.x = in.i16();
            image.y = in.i16();
        }
        frame.sound = in.u16();
        frame.duration = in.u16();
        frame.exit = in.i16();
        const uint8_t branchCount = in.u8();
        in.requireItems(branchCount, BranchBytes, "branches");
        frame.branches.resize(branchCount);
        for (auto& branch : frame.branches) {
            branch.targetFrame = in.u16();
            branch.probability = in.u16();
        }
        const uint8_t overlayCount = in.u8();
        in.requireItems(overlayCount, OverlayBytes, "overlays");
        frame.overlays.resize(overlayCount);
        for (auto& overlay : frame.overlays) {
            const uint8_t mouth = in.u8();
            // The byte is bounded by MouthKinds before the cast, so the Mouth set here always
            // comes from a byte below that bound.
            if (mouth >= MouthKinds)
                in.failAt(in.position() - 1, ErrorCode::BadValue,
                          "frame " + std::to_string(f) + ": mouth overlay " +
                              std::to_string(mouth) + " (0 to 6)");
            overlay.mouth = static_cast<Mouth>(mouth);
            overlay.replace = in.u8() != 0;
            overlay.imageIndex = in.u32();
            overlay.x = in.i16();
            overlay.y = in.i16();
            overlay.centreX = in.u16();
            overlay.centreY = in.u16();
        }
    }
    in.requireEnd();
    return animation;
}

Image CharacterFile::readImage(size_t index) const
{
    if (index >= m_images.size())
        throw Error(ErrorCode::OutOfBounds, m_displayName + ": image " + std::to_string(index) +
                                                " does not exist (" +
                                                std::to_string(m_images.size()) + " images)");
    const Locator& locator = m_images[index];
    const std::string context = m_displayName + ": image " + std::to_string(index);
    const auto bytes = readBlock(locator, "image " + std::to_string(index));
    BlockReader in(bytes, context, locator.offset, m_limits);

    Image image;
    const uint8_t kind = in.u8();
    // An empty slot returns at once, without reading further or calling requireEnd, so bytes after
    // the kind byte are not checked.
    if (kind == ImageKindNone) {
        image.present = false;
        return image;
    }
    if (kind != ImageKindPixels)
        in.failAt(0, ErrorCode::BadValue, "image kind " + std::to_string(kind) + " (0 or 1)");
    image.width = in.u16();
    image.height = in.u16();
    const size_t compressedAt = in.position();
    const uint8_t compressed = in.u8();
    if (compressed > 1)
        in.failAt(compressedAt, ErrorCode::BadValue,
                  "compression flag " + std::to_string(compressed) + " (0 or 1)");
    // Stored rows are padded to a multiple of four bytes. A width of 5 gives a stride of 8, so a 5
    // by 3 image decodes to 24 bytes, while the output holds 15.
    const size_t stride = (size_t{image.width} + 3) & ~size_t{3};
    const size_t decodedSize = stride * image.height;
    // The padded size is checked against the limit before any data is read or decompressed, and
    // the error points at offset 1, the width.
    if (decodedSize > m_limits.maxImageBytes)
        in.failAt(1, ErrorCode::LimitExceeded,
                  "image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                      " exceeds " + std::to_string(m_limits.maxImageBytes) + " bytes");
    const size_t dataAt = in.position();
    const uint32_t dataSize = in.u32();
    // bytes throws Truncated when the declared data size runs past the block.
    const auto data = in.bytes(dataSize);

    std::vector<uint8_t> decoded;
    if (compressed) {
        try {
            // decompress is given decodedSize as the expected output size. Its error code is kept,
            // but the error is raised again with this block's context, pointing just past the data
            // size field.
            decoded = decompress(data, decodedSize);
        } catch (const Error& error) {
            in.failAt(dataAt + 4, error.code(), std::string("pixel data: ") + error.what());
        }
    } else {
        // Raw data may be longer than needed: only the first decodedSize bytes are kept, and the
        // rest still counts as read.
        if (dataSize < decodedSize)
            in.failAt(dataAt, ErrorCode::Truncated,
                      "raw pixel data of " + std::to_string(dataSize) + " bytes is shorter than " +
                          std::to_string(decodedSize));
        decoded.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(decodedSize));
    }
    // Bottom-up padded rows into top-down rows without padding.
    image.pixels.resize(size_t{image.width} * image.height);
    // Output row y comes from stored row height-1-y. In a 3-row image, output row 0 copies the
    // stored row that begins at 2*stride, dropping its padding.
    for (size_t y = 0; y < image.height; ++y) {
        const uint8_t* source = decoded.data() + (image.height - 1 - y) * stride;
        std::copy_n(source, image.width, image.pixels.data() + y * image.width);
    }

    const size_t regionAt = in.position();
    const uint32_t regionCompressedSize = in.u32();
    const uint32_t regionSize = in.u32();
    std::vector<uint8_t> regionBytes;
    // A compressed size of zero means regionSize raw bytes follow. Otherwise regionCompressedSize
    // packed bytes are expanded to regionSize.
    if (regionCompressedSize == 0) {
        const auto raw = in.bytes(regionSize);
        regionBytes.assign(raw.begin(), raw.end());
    } else {
        const auto packed = in.bytes(regionCompressedSize);
        try {
            regionBytes = decompress(packed, regionSize);
        } catch (const Error& error) {
            in.failAt(regionAt + 8, error.code(), std::string("region: ") + error.what());
        }
    }
    // The region's context carries the file offset of its size fields, taken from the locator,
    // since decodeRegion gets only a plain byte vector.
    image.region = decodeRegion(regionBytes, context + " region (at file offset " +
                                                 std::to_string(locator.offset + regionAt) + ")");
    in.requireEnd();
    return image;
}

// A sound is returned as the block's raw bytes; only its index and locator are checked.
std::vector<uint8_t> CharacterFile::readSound(size_t index) const
{
    if (index >= m_sounds.size())
        throw Error(ErrorCode::OutOfBounds, m_displayName + ": sound " + std::to_string(index) +
                                                " does not exist (" +
                                                std::to_string(m_sounds.size()) + " sounds)");
    return readBlock(m_sounds[index], "sound " + std::to_string(index));
}

// readSound runs first and checks the index, so the m_sounds[index] lookup after it is in range.
// The parser gets the sound's file offset and the limits along with its bytes.
template <typename Read> auto CharacterFile::withSound(size_t index, Read read) const
{
    const std::vector<uint8_t> bytes = readSound(index);
    return read(bytes, m_displayName + ": sound " + std::to_string(index), m_sounds[index].offset,
                m_limits);
}

WaveLayout CharacterFile::readSoundLayout(size_t index) const
{
    return withSound(index, readWaveLayout);
}

Sound CharacterFile::decodeSound(size_t index, SoundDecoder decode) const
{
    return withSound(index, decode);
}

// Everything is read eagerly, in order, and the first animation, image or sound that fails throws,
// so no partial result is returned. The info is copied, so the file stays usable afterwards.
CharacterData CharacterFile::readAll() const
{
    CharacterData data;
    data.info = m_info;
    data.animations.reserve(m_animations.size());
    for (size_t i = 0; i < m_animations.size(); ++i)
        data.animations.push_back(readAnimation(i));
    data.images.reserve(m_images.size());
    for (size_t i = 0; i < m_images.size(); ++i)
        data.images.push_back(readImage(i));
    data.sounds.reserve(m_sounds.size());
    for (size_t i = 0; i < m_sounds.size(); ++i)
        data.sounds.push_back(readSound(i));
    return data;
}

} // namespace acs
