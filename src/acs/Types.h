#pragma once
// The in-memory model of a character file (.acs). Plain value types: the reader fills them,
// the writer writes them, the composer and the engine read them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace acs {

struct Guid
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};
    bool operator==(const Guid&) const = default;
};

struct Rgb
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Character flags.
enum CharacterFlags : uint32_t
{
    VoiceOff = 0x10,
    VoiceOn = 0x20,
    BalloonOff = 0x100,
    BalloonOn = 0x200,
    BalloonSizeToText = 0x10000,
    BalloonNoAutoHide = 0x20000,
    BalloonNoAutoPace = 0x40000,
    StandardAnimationSet = 0x100000,
};

struct VoiceInfo
{
    Guid engine;
    Guid mode;
    uint32_t speed = 0;
    uint16_t pitch = 0;
    // Present when the stored "extra" byte is non-zero.
    struct Extra
    {
        uint16_t languageId = 0;
        std::u16string dialect;
        uint16_t gender = 0; // 1 female, 2 male
        uint16_t age = 0;
        std::u16string style;
        bool operator==(const Extra&) const = default;
    };
    std::optional<Extra> extra;
    bool operator==(const VoiceInfo&) const = default;
};

struct BalloonInfo
{
    uint8_t lines = 0;        // 0 means 2
    uint8_t charsPerLine = 0; // 0 means 28
    Rgb text;
    Rgb background;
    Rgb border;
    std::u16string fontFace;
    int32_t fontHeight = 0; // negative: character height in pixels
    int32_t fontWeight = 400;
    bool italic = false;
    uint8_t fontFlag = 0;
    bool operator==(const BalloonInfo&) const = default;
};

// A tray icon as two Windows device-independent bitmaps, kept as stored
// (BITMAPINFOHEADER, colour table, bits).
struct TrayIcon
{
    std::vector<uint8_t> mask;
    std::vector<uint8_t> color;
    bool operator==(const TrayIcon&) const = default;
};

struct State
{
    std::u16string name;
    std::vector<std::u16string> animations;
    bool operator==(const State&) const = default;
};

struct LocalizedInfo
{
    uint16_t languageId = 0;
    std::u16string name;
    std::u16string description;
    std::u16string extra;
    bool operator==(const LocalizedInfo&) const = default;
};

struct CharacterInfo
{
    uint16_t minorVersion = 1;
    uint16_t majorVersion = 2;
    Guid guid;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t transparentIndex = 0;
    uint32_t flags = 0;
    uint16_t animationSetMinor = 0;
    uint16_t animationSetMajor = 2;
    std::optional<VoiceInfo> voice;     // stored when flags & VoiceOn
    std::optional<BalloonInfo> balloon; // stored unless flags & BalloonOff
    std::vector<Rgb> palette;
    std::optional<TrayIcon> trayIcon;
    std::vector<State> states;
    std::vector<LocalizedInfo> localized;
    bool operator==(const CharacterInfo&) const = default;
};

struct FrameImage
{
    uint32_t imageIndex = 0;
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const FrameImage&) const = default;
};

struct Branch
{
    uint16_t targetFrame = 0;
    uint16_t probability = 0; // percent
    bool operator==(const Branch&) const = default;
};

enum class Mouth : uint8_t
{
    Closed = 0,
    Wide1 = 1,
    Wide2 = 2,
    Wide3 = 3,
    Wide4 = 4,
    Medium = 5,
    Narrow = 6,
};
constexpr int MouthKinds = 7;

struct MouthOverlay
{
    Mouth mouth = Mouth::Closed;
    bool replace = false; // leave out the frame's first image while this overlay shows
    uint32_t imageIndex = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t centreX = 0;
    uint16_t centreY = 0;
    bool operator==(const MouthOverlay&) const = default;
};

constexpr uint16_t NoSound = 0xFFFF;
constexpr int16_t ExitEnd = -1;  // end the animation when leaving
constexpr int16_t ExitNone = -2; // no exit jump: go on normally

struct Frame
{
    std::vector<FrameImage> images; // images[0] is drawn on top
    uint16_t sound = NoSound;       // index into the audio list; out of range means none
    uint16_t duration = 10;         // hundredths of a second
    int16_t exit = ExitNone;
    std::vector<Branch> branches;
    std::vector<MouthOverlay> overlays;
    bool operator==(const Frame&) const = default;
};

enum class Transition : uint8_t
{
    Return = 0,       // play the return animation when done
    ExitBranches = 1, // leave through exit branches
    None = 2,
};

struct Animation
{
    std::u16string name; // as its author wrote it, e.g. "GestureLeft"
    Transition transition = Transition::None;
    std::u16string returnAnimation; // empty: none
    std::vector<Frame> frames;
    bool operator==(const Animation&) const = default;
};

// A rectangle of a Windows region, in top-down image coordinates (right and bottom exclusive).
struct RegionRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const RegionRect&) const = default;
};

// A decoded image. `pixels` holds width × height palette indices, top-down rows, no padding.
struct Image
{
    bool present = true; // false for an image record of kind 0 (the layer is skipped)
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;
    std::vector<RegionRect> region;
    bool operator==(const Image&) const = default;
};

// A whole character in memory: what the writer writes and what the reader can read back.
struct CharacterData
{
    CharacterInfo info;
    std::vector<Animation> animations;
    std::vector<Image> images;
    std::vector<std::vector<uint8_t>> sounds; // complete RIFF/WAVE files
    bool operator==(const CharacterData&) const = default;
};

// Playback limits (the limits of reading are in ReadLimits.h).
namespace limits {
constexpr size_t MaxEmptyFramesInARow = 32;
} // namespace limits

} // namespace acs
