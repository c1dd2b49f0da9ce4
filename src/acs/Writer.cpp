/*
 * Serializes an in-memory character into the file's byte layout: a zeroed header, then blocks
 * appended in a fixed order. The order is the character info, each animation record and then the
 * animation list, each image record and then the image list, and each sound and then the sound
 * list. `FileBuilder` owns the growing buffer and returns an offset/size locator for each appended
 * block. At the end it patches the header's signature and four locators. Each block builder checks
 * counts, lengths and indices before writing and throws CannotWrite through `refuse`, so
 * `writeCharacter` returns bytes only for a complete file, and `writeCharacterFile` opens the file
 * only after that.
 */
#include "acs/Writer.h"

#include "acs/ByteWriter.h"
#include "acs/CharacterFile.h"
#include "acs/Compression.h"
#include "acs/Error.h"
#include "acs/Layout.h"
#include "acs/ReadLimits.h"
#include "acs/Region.h"

#include <algorithm>
#include <fstream>
#include <limits>

namespace acs {
namespace {

using namespace layout;

// Every write-time failure ends here, so each message reads "cannot write character: …" and
// carries one error code.
[[noreturn]] void refuse(const std::string& what)
{
    throw Error(ErrorCode::CannotWrite, "cannot write character: " + what);
}

// Refuses a count that does not fit the field type T that the file stores it in. For example,
// 70000 states for a u16 field give "70000 states (at most 65535)".
template <typename T> T checkedCount(size_t count, const std::string& what)
{
    if (count > std::numeric_limits<T>::max())
        refuse(std::to_string(count) + " " + what + " (at most " +
               std::to_string(std::numeric_limits<T>::max()) + ")");
    return static_cast<T>(count);
}

void checkString(std::u16string_view text, const std::string& what)
{
    // Strings are held to the bound carried by a default-constructed ReadLimits, not to a caller's
    // limits.
    if (text.size() > ReadLimits{}.maxStringUnits)
        refuse(what + " is too long");
}

// Colours here are written red, green, blue, then a zero byte. Palette entries further on use the
// opposite byte order.
void colorRef(ByteWriter& out, const Rgb& c)
{
    out.u8(c.red);
    out.u8(c.green);
    out.u8(c.blue);
    out.u8(0);
}

// Only a–z are raised, so "Wave_1" becomes "WAVE_1", and other characters, including non-ASCII
// letters, stay as they are.
std::u16string upperAscii(std::u16string text)
{
    for (auto& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

class FileBuilder
{
public:
    // Reserves HeaderSize zero bytes, so the first appended block starts at HeaderSize; `finish`
    // overwrites this space.
    FileBuilder() { m_out.bytes(std::vector<uint8_t>(HeaderSize, 0)); }

    uint32_t offset() const
    {
        // Locators store offsets as u32, so the buffer size itself must fit in 32 bits.
        if (m_out.size() > std::numeric_limits<uint32_t>::max())
            refuse("the file would exceed 4 GB");
        return static_cast<uint32_t>(m_out.size());
    }
    // Appends a block and returns its locator.
    Locator append(std::span<const uint8_t> block)
    {
        const Locator locator{offset(), static_cast<uint32_t>(block.size())};
        m_out.bytes(block);
        // This call is made only for its check: it refuses when this block's end passes the 32-bit
        // limit, which keeps the next block's offset representable.
        offset();
        return locator;
    }
    std::vector<uint8_t> finish(const Locator (&locators)[4])
    {
        // The header holds the signature at 0, then four 8-byte locators, each an offset followed
        // by a size. For i = 2 these are written at 20 and 24.
        m_out.patchU32(0, Signature);
        for (size_t i = 0; i < 4; ++i) {
            m_out.patchU32(4 + 8 * i, locators[i].offset);
            m_out.patchU32(8 + 8 * i, locators[i].size);
        }
        return m_out.take();
    }

private:
    ByteWriter m_out;
};

// `blockOffset` must be where this block will start in the file, because the block holds an
// absolute locator to its own localized section.
std::vector<uint8_t> characterInfoBlock(const CharacterInfo& info, uint32_t blockOffset)
{
    // The optional sections must agree with the flags: voice info exactly when VoiceOn is set, and
    // balloon info exactly when BalloonOff is clear.
    const bool voice = (info.flags & VoiceOn) != 0;
    const bool balloon = (info.flags & BalloonOff) == 0;
    if (voice != info.voice.has_value())
        refuse(voice ? "flag 0x20 is set but there is no voice info"
                     : "voice info is given but flag 0x20 is not set");
    if (balloon != info.balloon.has_value())
        refuse(balloon ? "flag 0x100 is clear but there is no balloon info"
                       : "balloon info is given but flag 0x100 (no balloon) is set");
    if (size_t{info.width} * info.height > ReadLimits{}.maxImageBytes)
        refuse("character size " + std::to_string(info.width) + "x" + std::to_string(info.height) +
               " is too large");
    if (info.palette.size() > 256)
        refuse(std::to_string(info.palette.size()) + " palette entries (at most 256)");

    ByteWriter out;
    out.u16(info.minorVersion);
    out.u16(info.majorVersion);
    // Writes a placeholder offset and size for the localized section; both are patched once that
    // section has been written.
    const size_t localizedLocatorAt = out.size();
    out.u32(0);
    out.u32(0);
    out.guid(info.guid);
    out.u16(info.width);
    out.u16(info.height);
    out.u8(info.transparentIndex);
    out.u32(info.flags);
    out.u16(info.animationSetMinor);
    out.u16(info.animationSetMajor);
    if (info.voice) {
        const VoiceInfo& v = *info.voice;
        out.guid(v.engine);
        out.guid(v.mode);
        out.u32(v.speed);
        out.u16(v.pitch);
        // This byte tells a reader whether the extended voice fields follow.
        out.u8(v.extra ? 1 : 0);
        if (v.extra) {
            checkString(v.extra->dialect, "voice dialect");
            checkString(v.extra->style, "voice style");
            out.u16(v.extra->languageId);
            out.string(v.extra->dialect);
            out.u16(v.extra->gender);
            out.u16(v.extra->age);
            out.string(v.extra->style);
        }
    }
    if (info.balloon) {
        const BalloonInfo& b = *info.balloon;
        checkString(b.fontFace, "balloon font face");
        out.u8(b.lines);
        out.u8(b.charsPerLine);
        colorRef(out, b.text);
        colorRef(out, b.background);
        colorRef(out, b.border);
        out.string(b.fontFace);
        out.i32(b.fontHeight);
        out.i32(b.fontWeight);
        out.u8(b.italic ? 1 : 0);
        out.u8(b.fontFlag);
    }
    // The palette is a count and then entries in blue, green, red order with a zero pad byte,
    // unlike `colorRef`.
    out.u32(static_cast<uint32_t>(info.palette.size()));
    for (const Rgb& c : info.palette) {
        out.u8(c.blue);
        out.u8(c.green);
        out.u8(c.red);
        out.u8(0);
    }
    out.u8(info.trayIcon ? 1 : 0);
    if (info.trayIcon) {
        // Writes the mask and then the colour bitmap, each as a u32 byte length followed by the
        // raw bytes.
        for (const auto* bitmap : {&info.trayIcon->mask, &info.trayIcon->color}) {
            out.u32(checkedCount<uint32_t>(bitmap->size(), "tray icon bytes"));
            out.bytes(*bitmap);
        }
    }
    out.u16(checkedCount<uint16_t>(info.states.size(), "states"));
    for (const State& state : info.states) {
        checkString(state.name, "state name");
        out.string(state.name);
        out.u16(checkedCount<uint16_t>(state.animations.size(), "animations in a state"));
        for (const auto& name : state.animations) {
            checkString(name, "state animation name");
            out.string(name);
        }
    }
    const size_t localizedAt = out.size();
    out.u16(checkedCount<uint16_t>(info.localized.size(), "localized entries"));
    for (const LocalizedInfo& entry : info.localized) {
        checkString(entry.name, "localized name");
        checkString(entry.description, "localized description");
        checkString(entry.extra, "localized extra text");
        out.u16(entry.languageId);
        out.string(entry.name);
        out.string(entry.description);
        out.string(entry.extra);
    }
    // The locator is absolute. With blockOffset 36 and localizedAt 200 it gets offset 236, and its
    // size runs from 200 to the block's end.
    const uint64_t localizedOffset = uint64_t{blockOffset} + localizedAt;
    if (localizedOffset > std::numeric_limits<uint32_t>::max())
        refuse("the file would exceed 4 GB");
    out.patchU32(localizedLocatorAt, static_cast<uint32_t>(localizedOffset));
    out.patchU32(localizedLocatorAt + 4, static_cast<uint32_t>(out.size() - localizedAt));
    return out.take();
}

std::vector<uint8_t> animationRecord(const Animation& animation, size_t index)
{
    const std::string what = "animation " + std::to_string(index);
    checkString(animation.name, what + " name");
    checkString(animation.returnAnimation, what + " return animation");
    // The transition is stored as one byte, and only values 0 to 2 are accepted.
    if (static_cast<uint8_t>(animation.transition) > 2)
        refuse(what + " has transition type " +
               std::to_string(static_cast<int>(animation.transition)));
    ByteWriter out;
    // The record stores the name in ASCII upper case; the animation list in `writeCharacter`
    // writes the name as given.
    out.string(upperAscii(animation.name));
    out.u8(static_cast<uint8_t>(animation.transition));
    out.string(animation.returnAnimation);
    out.u16(checkedCount<uint16_t>(animation.frames.size(), what + " frames"));
    for (const Frame& frame : animation.frames) {
        out.u16(checkedCount<uint16_t>(frame.images.size(), what + " images in a frame"));
        for (const FrameImage& image : frame.images) {
            out.u32(image.imageIndex);
            out.i16(image.x);
            out.i16(image.y);
        }
        out.u16(frame.sound);
        out.u16(frame.duration);
        out.i16(frame.exit);
        // Branch and overlay counts are single bytes, so each frame may have at most 255 of
        // either.
        out.u8(checkedCount<uint8_t>(frame.branches.size(), what + " branches in a frame"));
        for (const Branch& branch : frame.branches) {
            out.u16(branch.targetFrame);
            out.u16(branch.probability);
        }
        out.u8(checkedCount<uint8_t>(frame.overlays.size(), what + " overlays in a frame"));
        for (const MouthOverlay& overlay : frame.overlays) {
            // Mouth kinds are numbered from 0, and any value from MouthKinds upward is refused.
            if (static_cast<uint8_t>(overlay.mouth) >= MouthKinds)
                refuse(what + " has mouth overlay " +
                       std::to_string(static_cast<int>(overlay.mouth)));
            out.u8(static_cast<uint8_t>(overlay.mouth));
            out.u8(overlay.replace ? 1 : 0);
            out.u32(overlay.imageIndex);
            out.i16(overlay.x);
            out.i16(overlay.y);
            out.u16(overlay.centreX);
            out.u16(overlay.centreY);
        }
    }
    return out.take();
}

std::vector<uint8_t> imageRecord(const Image& image, size_t index, uint8_t transparentIndex,
                                 bool compressed)
{
    ByteWriter out;
    // An absent image is written as the single byte 0. A present one starts with 1, followed by
    // its size, a compression flag, the pixel data and the region.
    if (!image.present) {
        out.u8(0);
        return out.take();
    }
    const std::string what = "image " + std::to_string(index);
    if (image.pixels.size() != size_t{image.width} * image.height)
        refuse(what + " has " + std::to_string(image.pixels.size()) + " pixels for " +
               std::to_string(image.width) + "x" + std::to_string(image.height));
    // Rounds the width up to a multiple of four: width 5 gives stride 8, and width 8 stays 8.
    const size_t stride = (size_t{image.width} + 3) & ~size_t{3};
    if (stride * image.height > ReadLimits{}.maxImageBytes)
        refuse(what + " is too large");
    // Bottom-up rows padded to four bytes.
    std::vector<uint8_t> rows(stride * image.height, 0);
    // Source row y lands at row height-1-y. For a height of 3, the top row 0 becomes stored row 2.
    for (size_t y = 0; y < image.height; ++y) {
        const uint8_t* source = image.pixels.data() + y * image.width;
        std::copy_n(source, image.width, rows.data() + (image.height - 1 - y) * stride);
    }
    // The region is always computed from the pixels and the transparent index; any region already
    // on the image is not used.
    const std::vector<uint8_t> region = encodeRegion(computeRegion(image, transparentIndex));

    out.u8(1);
    out.u16(image.width);
    out.u16(image.height);
    out.u8(compressed ? 1 : 0);
    const std::vector<uint8_t> data = compressed ? compress(rows) : rows;
    out.u32(static_cast<uint32_t>(data.size()));
    out.bytes(data);
    if (compressed) {
        const std::vector<uint8_t> packed = compress(region);
        out.u32(static_cast<uint32_t>(packed.size()));
        out.u32(static_cast<uint32_t>(region.size()));
        out.bytes(packed);
    } else {
        // A compressed size of 0 marks the region that follows as stored raw; the raw size is
        // written in both cases.
        out.u32(0);
        out.u32(static_cast<uint32_t>(region.size()));
        out.bytes(region);
    }
    return out.take();
}

// An image or audio list: count, then locator and an unused u32 per entry.
std::vector<uint8_t> listBlock(const std::vector<Locator>& locators)
{
    ByteWriter out;
    out.u32(static_cast<uint32_t>(locators.size()));
    for (const Locator& locator : locators) {
        out.u32(locator.offset);
        out.u32(locator.size);
        out.u32(0);
    }
    return out.take();
}

} // namespace

std::vector<uint8_t> writeCharacter(const CharacterData& character, const WriteOptions& options)
{
    // The info block is built before it is appended, so it receives `file.offset()`, which here is
    // HeaderSize.
    FileBuilder file;
    const Locator info = file.append(characterInfoBlock(character.info, file.offset()));

    // The list gives each animation's name and record locator. It is appended after all the
    // records, so every locator is already known.
    ByteWriter animationList;
    animationList.u32(checkedCount<uint32_t>(character.animations.size(), "animations"));
    for (size_t i = 0; i < character.animations.size(); ++i) {
        const Animation& animation = character.animations[i];
        const Locator record = file.append(animationRecord(animation, i));
        animationList.string(animation.name);
        animationList.u32(record.offset);
        animationList.u32(record.size);
    }
    const Locator animations = file.append(animationList.take());

    std::vector<Locator> imageLocators;
    imageLocators.reserve(character.images.size());
    for (size_t i = 0; i < character.images.size(); ++i) {
        imageLocators.push_back(file.append(imageRecord(
            character.images[i], i, character.info.transparentIndex, options.compressImages)));
    }
    const Locator images = file.append(listBlock(imageLocators));

    std::vector<Locator> soundLocators;
    soundLocators.reserve(character.sounds.size());
    for (const auto& sound : character.sounds) {
        // Sound bytes are stored as given; only their length is checked, since list locators hold
        // u32 sizes.
        checkedCount<uint32_t>(sound.size(), "sound bytes");
        soundLocators.push_back(file.append(sound));
    }
    const Locator sounds = file.append(listBlock(soundLocators));

    // The locators must be passed in the header's slot order: info, animations, images, sounds.
    return file.finish({info, animations, images, sounds});
}

void writeCharacterFile(const std::filesystem::path& path, const CharacterData& character,
                        const WriteOptions& options)
{
    const std::vector<uint8_t> bytes = writeCharacter(character, options);
    // `trunc` replaces any existing file. A failure to open, write or close leaves the stream
    // failed, which is tested once after `close`.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw Error(ErrorCode::CannotWrite, path.string() + ": cannot write the file");
}

} // namespace acs
