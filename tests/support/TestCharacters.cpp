/*
 * Builds a small but complete character in memory from a `TestCharacterRecipe` and writes it with
 * the real ACS writer. The header gets a fixed 256-entry palette and the balloon settings, a
 * localized entry per name given, and the recipe's states. Two images are shared by every
 * animation, whose frames alternate between them. `writeBytes` writes raw side files such as
 * descriptions.
 */
#include "support/TestCharacters.h"

#include "acs/CharacterFile.h"
#include "acs/Writer.h"

#include <QFile>

namespace testsupport {

namespace {
std::u16string u16(const QString& s)
{
    return s.toStdU16String();
}
} // namespace

bool writeTestCharacter(const QString& path, const TestCharacterRecipe& recipe)
{
    acs::CharacterData c;
    c.info.width = recipe.width;
    c.info.height = recipe.height;
    c.info.transparentIndex = 0;
    // The balloon flag is set together with the `BalloonInfo` filled in below.
    c.info.flags = acs::BalloonOn;
    c.info.balloon = acs::BalloonInfo{};
    c.info.balloon->fontFace = u"DejaVu Sans";
    c.info.balloon->fontHeight = -12;
    c.info.palette.resize(256);
    // Each palette entry is derived from its index; for example, entry 10 is (10, 245, 5) and
    // entry 255 is (255, 0, 127).
    for (int i = 0; i < 256; ++i)
        c.info.palette[i] = acs::Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    c.info.localized.push_back({0x0409, u16(recipe.englishName), u"A test character", {}});
    // An empty Russian name adds no second localized entry, so the character then has only the one
    // under 0x0409.
    if (!recipe.russianName.isEmpty())
        c.info.localized.push_back({0x0419, u16(recipe.russianName), u"Проверочный", {}});
    // `std::map` iterates in key order, so the default states are written as HIDING first and then
    // SHOWING.
    for (const auto& [state, animations] : recipe.states) {
        acs::State s{u16(state), {}};
        for (const QString& a : animations)
            s.animations.push_back(u16(a));
        c.info.states.push_back(std::move(s));
    }

    // Two images: a filled square and a smaller one, so frames differ.
    acs::Image full{true, 16, 16, std::vector<uint8_t>(256, 7), {}};
    // Image 1 is 8×8, which is 64 pixels, all of palette index 9; image 0 is 16×16 of index 7.
    acs::Image half{true, 8, 8, std::vector<uint8_t>(64, 9), {}};
    c.images = {full, half};

    for (const QString& name : recipe.animations) {
        acs::Animation a;
        a.name = u16(name);
        a.transition = acs::Transition::None;
        for (int f = 0; f < recipe.framesPerAnimation; ++f) {
            acs::Frame frame;
            // Frame f uses image f % 2; with the default of two frames, frame 0 shows the 16×16
            // image and frame 1 the 8×8 one.
            frame.images.push_back({uint32_t(f % 2), 0, 0});
            // The duration is cast to 16 bits, so the recipe's `int` must stay within the uint16_t
            // range.
            frame.duration = uint16_t(recipe.frameDuration);
            a.frames.push_back(std::move(frame));
        }
        c.animations.push_back(std::move(a));
    }
    // Only `acs::Error` is turned into false; any other exception from the writer leaves this
    // function.
    try {
        acs::writeCharacterFile(path.toStdString(), c);
    } catch (const acs::Error&) {
        return false;
    }
    return true;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure as well as a failed open; the file is closed when `file`
    // goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace testsupport
