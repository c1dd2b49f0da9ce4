// Fuzz target: a character file from bytes, read completely: every animation, every image,
// every frame composed with and without each mouth overlay, every sound decoded, within limits
// tighter than the reader's defaults so that each run stays fast. Only acs::Error may come out.
// The name-only read must agree with opening on every input.

#include "acs/CharacterFile.h"
#include "acs/Composer.h"
#include "acs/NameReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    acs::ReadLimits limits;
    limits.maxImageBytes = 1 << 20;
    limits.maxSoundBytes = 4 << 20;
    // The name-only read takes exactly the files that opening takes, with the same name.
    const auto name = acs::readNameOnly(std::span<const uint8_t>(data, size), 0x0419, limits);
    try {
        const auto file = acs::CharacterFile::fromBytes(std::vector<uint8_t>(data, data + size),
                                                        "fuzz.acs", limits);
        if (!name || *name != file.name(0x0419))
            std::abort();
        const acs::CharacterInfo& info = file.info();
        (void)file.name(0x0409);
        (void)file.description(0x0419);
        std::map<uint32_t, acs::Image> images;
        const acs::ImageLookup lookup = [&](uint32_t index) -> const acs::Image* {
            if (index >= file.imageCount())
                return nullptr;
            auto it = images.find(index);
            if (it == images.end()) {
                try {
                    it = images.emplace(index, file.readImage(index)).first;
                } catch (const acs::Error&) {
                    return nullptr;
                }
            }
            return it->second.present ? &it->second : nullptr;
        };
        for (size_t i = 0; i < file.animations().size(); ++i) {
            try {
                const acs::Animation animation = file.readAnimation(i);
                for (const acs::Frame& frame : animation.frames) {
                    const auto canvas = acs::composeFrame(frame, lookup, info.width, info.height,
                                                          info.transparentIndex);
                    (void)acs::toArgb32(canvas, info.palette, info.transparentIndex);
                    for (const auto& overlay : frame.overlays)
                        (void)acs::composeFrame(frame, lookup, info.width, info.height,
                                                info.transparentIndex, &overlay);
                }
            } catch (const acs::Error&) {
            }
        }
        for (size_t i = 0; i < file.imageCount(); ++i)
            (void)lookup(uint32_t(i));
        for (size_t i = 0; i < file.soundCount(); ++i) {
            try {
                (void)file.decodeSound(i);
            } catch (const acs::Error&) {
            }
        }
    } catch (const acs::Error&) {
        if (name)
            std::abort();
    }
    return 0;
}
