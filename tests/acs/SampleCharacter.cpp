/*
 * Builds the deterministic in-memory sample character and the pieces it is made of. patternImage
 * fills a palette-indexed sprite whose one-pixel border uses the Transparent index and whose
 * inside cycles through indices 1 to 200 by position and seed, then computes its region. waveFile
 * writes a mono 8-bit PCM RIFF/WAVE at 11025 Hz. sampleCharacter fills the info block and adds
 * five images, three animations and one sound, all made from these helpers.
 */
#include "SampleCharacter.h"

#include "acs/Writer.h"

namespace acstest {

acs::Image patternImage(uint16_t width, uint16_t height, uint8_t seed)
{
    acs::Image image;
    image.width = width;
    image.height = height;
    // Widening to size_t before the multiply keeps 65535 × 65535 from overflowing int arithmetic.
    image.pixels.resize(size_t{width} * height);
    for (uint16_t y = 0; y < height; ++y) {
        for (uint16_t x = 0; x < width; ++x) {
            // With a width or height of 1, every pixel is on the border, so the whole image is
            // transparent.
            const bool border = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
            // The inner index is 1 + (…) % 200, so it lies in 1..200 and never equals Transparent
            // (0). For example, x=1, y=1, seed=1 gives 1 + 11 = 12.
            image.pixels[size_t(y) * width + x] =
                border ? Transparent : static_cast<uint8_t>(1 + (x * 7 + y * 3 + seed) % 200);
        }
    }
    // The region depends on which pixels are transparent, so it must be computed after every pixel
    // is set.
    image.region = acs::computeRegion(image, Transparent);
    return image;
}

std::vector<uint8_t> waveFile(uint32_t samples)
{
    std::vector<uint8_t> bytes;
    // Little-endian, low byte first: 11025 (0x2B11) is written as 0x11, 0x2B, 0, 0.
    const auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto u16 = [&bytes](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Writes exactly four characters and no terminator.
    const auto tag = [&bytes](const char* text) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(text[i]));
    };
    tag("RIFF");
    // 36 = "WAVE" (4) + fmt chunk header and body (8 + 16) + data chunk header (8), before the
    // samples.
    u32(36 + samples);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(11025); // samples per second
    // Equals the sample rate because a mono 8-bit frame is one byte (block align 1).
    u32(11025); // bytes per second
    u16(1);     // block align
    u16(8);     // bits per sample
    tag("data");
    u32(samples);
    // The values rise 128, 132, … 188 and then repeat every 16 samples. 128 is the midpoint of
    // unsigned 8-bit audio.
    for (uint32_t i = 0; i < samples; ++i)
        bytes.push_back(static_cast<uint8_t>(128 + (i % 16) * 4));
    // An odd-sized data chunk gets one zero pad byte after it. The size written above does not
    // count this byte.
    if (samples & 1)
        bytes.push_back(0);
    return bytes;
}

acs::CharacterData sampleCharacter()
{
    acs::CharacterData c;
    acs::CharacterInfo& info = c.info;
    info.guid = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    info.width = 24;
    info.height = 16;
    info.transparentIndex = Transparent;
    info.flags = acs::VoiceOn | acs::BalloonOn | acs::BalloonSizeToText | acs::StandardAnimationSet;
    acs::VoiceInfo voice;
    voice.engine = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    voice.mode = {11, 12, 13, {14, 15, 16, 17, 18, 19, 20, 21}};
    voice.speed = 157;
    voice.pitch = 64;
    voice.extra = acs::VoiceInfo::Extra{0x0409, u"", 2, 30, u"Business"};
    info.voice = voice;
    acs::BalloonInfo balloon;
    balloon.lines = 2;
    balloon.charsPerLine = 28;
    balloon.text = {0, 0, 0};
    balloon.background = {255, 255, 225};
    balloon.border = {1, 2, 3};
    balloon.fontFace = u"MS Sans Serif";
    balloon.fontHeight = -13;
    balloon.fontWeight = 700;
    balloon.italic = true;
    info.balloon = balloon;
    // Entry i is (i, 255 − i, i*3 mod 256). For example, i=100 gives (100, 155, 44). The first
    // component equals i, so no two entries are equal.
    for (int i = 0; i < 256; ++i)
        info.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    info.trayIcon = acs::TrayIcon{{40, 0, 0, 0, 1, 2}, {40, 0, 0, 0, 3, 4, 5}};
    info.states = {{u"SHOWING", {u"SHOW"}}, {u"IDLINGLEVEL1", {u"Blink", u"SHOW"}}};
    info.localized = {
        {0x0409, u"Sample", u"A sample character", u"Hello~~Bye"},
        {0x0419, u"Образец", u"", u""},
        {0x0809, u"Sample (UK)", u"", u""},
    };

    c.images.push_back(patternImage(24, 16, 1));
    c.images.push_back(patternImage(10, 7, 2)); // partial sprite, odd width for row padding
    c.images.push_back(patternImage(5, 3, 3));  // mouth
    // This absent image takes index 3, the index that Blink's only frame lists first.
    acs::Image none;
    none.present = false;
    c.images.push_back(none);
    c.images.push_back(patternImage(3, 4, 4));

    acs::Animation show;
    show.name = u"Show";
    show.transition = acs::Transition::Return;
    show.returnAnimation = u"Blink";
    acs::Frame first;
    first.images = {{0, 0, 0}};
    // c.sounds gets exactly one entry below, from waveFile(33), at index 0.
    first.sound = 0;
    first.duration = 10;
    first.exit = 1;
    acs::Frame second;
    second.images = {{1, -3, -2}, {0, 0, 0}, {4, 20, 13}};
    second.duration = 0;
    second.exit = acs::ExitEnd;
    second.branches = {{0, 40}, {1, 60}};
    // One overlay has replace false and one has it true; the second also has a negative x.
    second.overlays = {{acs::Mouth::Wide1, false, 2, 9, 9, 2, 1},
                       {acs::Mouth::Narrow, true, 2, -1, 12, 3, 2}};
    show.frames = {first, second};

    acs::Animation blink;
    blink.name = u"Blink";
    blink.transition = acs::Transition::ExitBranches;
    acs::Frame only;
    only.images = {{3, 0, 0}, {0, 1, 1}};
    blink.frames = {only};

    acs::Animation empty;
    empty.name = u"Empty";
    acs::Frame nothing;
    // Empty's two frames have no images and no duration.
    nothing.duration = 0;
    empty.frames = {nothing, nothing};

    c.animations = {show, blink, empty};
    // 33 is odd, so this sound's data chunk carries a pad byte.
    c.sounds = {waveFile(33)};
    return c;
}

} // namespace acstest
