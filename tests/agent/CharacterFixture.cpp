/*
 * Builds a small character in memory for the agent tests and can write it to disk. The helpers
 * make solid images, frames and animations, and makeCharacter puts them together with the palette,
 * balloon, localized info and states that the Options select. pcmWave makes the one sound the
 * character carries. Frames refer to images by their position in c.images, given by the Img*
 * enumerators, so the image order and the enum must agree. writeCharacter passes the finished data
 * to acs::writeCharacterFile inside the given temporary directory and returns the resulting path.
 */
#include "CharacterFixture.h"

#include "acs/Writer.h"

#include <QDir>

namespace fixture {

namespace {

// Every pixel holds the palette index `colour`. The size_t cast keeps w*h from being computed in
// int, so 8×8 gives 64 entries.
acs::Image solid(uint16_t w, uint16_t h, uint8_t colour)
{
    acs::Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(size_t(w) * h, colour);
    return image;
}

// Each listed image is placed at offset (0,0), and an empty list gives a frame that draws nothing.
// The default duration of 10 is the 100 ms the header describes.
acs::Frame frame(std::vector<uint32_t> images, uint16_t duration = 10, int16_t exit = acs::ExitNone)
{
    acs::Frame f;
    for (uint32_t index : images)
        f.images.push_back({index, 0, 0});
    f.duration = duration;
    f.exit = exit;
    return f;
}

acs::Animation animation(std::u16string name, std::vector<acs::Frame> frames,
                         acs::Transition transition = acs::Transition::None,
                         std::u16string returnAnimation = {})
{
    acs::Animation a;
    a.name = std::move(name);
    a.transition = transition;
    a.returnAnimation = std::move(returnAnimation);
    a.frames = std::move(frames);
    return a;
}

// Little-endian, low byte first: 0x1234 writes 0x34, then 0x12.
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Two little-endian halves with the low half first, giving the four bytes of v from least to most
// significant.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

} // namespace

// Image indices.
enum : uint32_t
{
    // These values must follow the order of c.images below: Red 0, Green 1, Blue 2, White 3, and
    // the 2×2 mouth 4.
    ImgRed,
    ImgGreen,
    ImgBlue,
    ImgWhite,
    ImgMouth
};

acs::CharacterData makeCharacter(const Options& options)
{
    acs::CharacterData c;
    acs::CharacterInfo& info = c.info;
    info.width = 8;
    info.height = 8;
    info.transparentIndex = Transparent;
    // The balloon bit is combined with whatever extra bits the caller asks for, and extraFlags is
    // ORed in unchanged.
    info.flags = (options.balloon ? acs::BalloonOn : acs::BalloonOff) | options.extraFlags;
    // A full 256-entry palette, so any index from 0 to 255 is in range; only the five fixture
    // indices get distinct colours.
    info.palette.assign(256, acs::Rgb{});
    info.palette[Transparent] = {255, 0, 255};
    info.palette[Red] = {255, 0, 0};
    info.palette[Green] = {0, 255, 0};
    info.palette[Blue] = {0, 0, 255};
    info.palette[White] = {255, 255, 255};
    // The balloon settings are attached only when requested; with the balloon off, info.balloon
    // keeps its default.
    if (options.balloon) {
        acs::BalloonInfo balloon;
        balloon.lines = 2;
        balloon.charsPerLine = 20;
        balloon.text = {0, 0, 0};
        balloon.background = {255, 255, 200};
        balloon.border = {0, 0, 0};
        balloon.fontFace = u"Sans Serif";
        balloon.fontHeight = -12;
        balloon.fontWeight = 400;
        info.balloon = balloon;
    }
    info.localized = {{0x0409, u"Tester", u"A test character", u""},
                      {0x0419, u"Тестер", u"Персонаж для проверки", u""}};
    // Each state names the animations it plays. Idle1 and Idle2 are still added to c.animations
    // when idleStates is false.
    info.states = {{u"SHOWING", {u"Appear"}}, {u"HIDING", {u"Vanish"}}, {u"SPEAKING", {u"Talk"}}};
    if (options.idleStates) {
        info.states.push_back({u"IDLINGLEVEL1", {u"Idle1"}});
        info.states.push_back({u"IDLINGLEVEL2", {u"Idle2"}});
    }

    // Red has a transparent top-left 2×2 corner, so the mask has a hole there.
    acs::Image red = solid(8, 8, Red);
    // Rows 0–1 and columns 0–1 of the 8-wide image, which are pixels 0, 1, 8 and 9.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            red.pixels[size_t(y) * 8 + x] = Transparent;
    // The Img* indices refer to this order. The last image is only 2×2 and is used as the mouth
    // overlay.
    c.images = {red, solid(8, 8, Green), solid(8, 8, Blue), solid(8, 8, White), solid(2, 2, White)};

    // The exit fields chain backwards: frame 0 exits to 3 (the empty end frame), 1 to 0 and 2 to
    // 1.
    auto wave = animation(
        u"Wave",
        {frame({ImgRed}, 10, 3), frame({ImgGreen}, 10, 0), frame({ImgBlue}, 10, 1), frame({}, 0)},
        acs::Transition::ExitBranches);
    auto loop =
        animation(u"Loop", {frame({ImgRed}), frame({ImgGreen}, 10, 2), frame({ImgBlue}, 10, -1)});
    // Frame 1 branches to itself with weight 100. Its exit of 2 and frame 2's exit of -1 are the
    // way out.
    loop.frames[1].branches = {{1, 100}};
    auto branchy = animation(
        u"Branchy", {frame({ImgRed}), frame({ImgGreen}), frame({ImgBlue}), frame({ImgWhite})});
    branchy.frames[0].branches = {{2, 30}, {3, 50}};
    // Both leading frames are empty and last zero time, so the first frame with anything to show
    // is index 2.
    auto skip = animation(u"Skip", {frame({}, 0), frame({}, 0), frame({ImgGreen})});
    auto talk = animation(u"Talk", {frame({ImgRed})});
    // Every overlay sits at (3,5) within the frame; the Closed one is moved below.
    auto mouth = [](acs::Mouth m, uint32_t image) {
        acs::MouthOverlay o;
        o.mouth = m;
        o.imageIndex = image;
        o.x = 3;
        o.y = 5;
        return o;
    };
    talk.frames[0].overlays = {
        mouth(acs::Mouth::Closed, ImgMouth), mouth(acs::Mouth::Wide1, ImgMouth),
        mouth(acs::Mouth::Wide3, ImgMouth), mouth(acs::Mouth::Narrow, ImgMouth),
        mouth(acs::Mouth::Medium, ImgMouth)};
    talk.frames[0].overlays[0].imageIndex = ImgGreen; // closed: a different picture, for the test
    // Closed is also moved to (6,6), so it differs from the other mouths in position as well as in
    // picture.
    talk.frames[0].overlays[0].x = 6;
    talk.frames[0].overlays[0].y = 6;
    // As a real character's idle animation has it: a glance of no duration that mostly
    // branches to itself, left through its exit.
    auto glance =
        animation(u"Glance", {frame({ImgRed}), frame({ImgGreen}, 0, 2), frame({ImgBlue}, 10, -1)});
    glance.frames[1].branches = {{1, 91}};
    auto beep = animation(u"Beep", {frame({ImgRed})});
    // Index 0 into c.sounds, which holds the single pcmWave assigned below.
    beep.frames[0].sound = 0;

    // Animation indices follow this order: RestPose 0, Wave 1, Loop 2, Branchy 3, Skip 4, and so
    // on up to Glance 13.
    c.animations = {
        animation(u"RestPose", {frame({ImgRed})}),
        wave,
        loop,
        branchy,
        skip,
        animation(u"Gesture", {frame({ImgGreen})}, acs::Transition::Return, u"GestureReturn"),
        animation(u"GestureReturn", {frame({ImgBlue})}),
        animation(u"Appear", {frame({ImgGreen}), frame({ImgRed})}),
        animation(u"Vanish", {frame({ImgBlue})}),
        talk,
        animation(u"Idle1", {frame({ImgGreen})}),
        animation(u"Idle2", {frame({ImgBlue})}),
        beep,
        glance,
    };
    // 800 samples at the default 8000 Hz and 16 bits give 1600 data bytes, and with the 44-byte
    // header the file is 1644 bytes.
    c.sounds = {pcmWave(800)};
    return c;
}

std::vector<uint8_t> pcmWave(int frames, int rate, int bits)
{
    const uint32_t bytesPerSample = uint32_t(bits / 8);
    const uint32_t dataSize = uint32_t(frames) * bytesPerSample;
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: 36 bytes of headers through the data size,
    // plus the data. For example, 1600 data bytes give 1636.
    put32(out, 36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The size of the fmt body that follows: 2+2+4+4+2+2 bytes.
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, uint32_t(rate));
    // The byte rate for a single channel: 8000 Hz at 2 bytes a sample is 16000 bytes a second.
    put32(out, uint32_t(rate) * bytesPerSample);
    put16(out, uint16_t(bytesPerSample));
    put16(out, uint16_t(bits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataSize);
    for (int i = 0; i < frames; ++i) {
        // A square wave whose sign flips every 10 samples, so one period is 20 samples, or 400 Hz
        // at 8000 Hz.
        const int value = (i / 10) % 2 ? 8000 : -8000;
        if (bits == 16)
            put16(out, uint16_t(int16_t(value)));
        else
            out.push_back(uint8_t(128 + value / 256));
    }
    return out;
}

QString writeCharacter(const QTemporaryDir& dir, const acs::CharacterData& character,
                       const QString& fileName)
{
    // The returned path points inside dir, so it is only usable while that directory exists.
    const QString path = QDir(dir.path()).filePath(fileName);
    acs::writeCharacterFile(path.toStdString(), character);
    return path;
}

} // namespace fixture
