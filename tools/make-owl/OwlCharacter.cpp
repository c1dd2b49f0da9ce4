/*
 * Builds the complete character in two passes over the animation recipes. The first pass paints
 * every frame and feeds every picture into one Palette, because the palette is chosen from all
 * pictures at once. The second pass maps each picture to palette indices and cuts it into images
 * through a FrameCutter over a single ImageStore, then records the timing, exit, branches, sound
 * and mouth overlays of each frame. After that the store's images become the character's image
 * list, and the sounds are added in the order the Sound values index them.
 */
#include "OwlCharacter.h"

#include "FrameCutter.h"
#include "OwlAnimations.h"
#include "OwlPainter.h"
#include "Palette.h"
#include "Sounds.h"
#include "acs/CharacterFile.h"

#include <QString>
#include <array>
#include <optional>

namespace owl {

namespace {

constexpr uint16_t Russian = 0x0419;
constexpr uint16_t English = 0x0409;

// One painted frame, kept between the two passes. drawn[a][f] matches specs[a].frames[f]; face and
// mouths are filled only for frames whose recipe sets mouths.
struct DrawnFrame
{
    Drawing drawing;
    std::optional<QImage> face;                  // the face as the pose draws its beak
    std::optional<std::array<QImage, 7>> mouths; // the face with each mouth shape
};

// Converts UTF-8 text, from literals and recipe names, to the UTF-16 strings the acs types hold.
std::u16string text(const char* utf8)
{
    return acs::fromUtf8(utf8);
}

acs::Rgb rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return {r, g, b};
}

// Must run after palette.build(), because it copies palette.colours() in the palette's own order.
// States and animation names are taken from owlStates() in order.
acs::CharacterInfo characterInfo(const Palette& palette)
{
    acs::CharacterInfo info;
    info.guid = {0x6f776c31, 0x5645, 0x4c4d, {0x9a, 0x3e, 0x21, 0x0c, 0x4f, 0x57, 0x4c, 0x01}};
    info.width = FrameSize;
    info.height = FrameSize;
    info.transparentIndex = Transparent;
    info.flags = acs::VoiceOn | acs::BalloonOn | acs::StandardAnimationSet;

    // The owl speaks Russian with a calm female voice, a little higher than usual.
    acs::VoiceInfo voice;
    voice.speed = 150; // words per minute
    voice.pitch = 230; // Hz
    voice.extra = acs::VoiceInfo::Extra{Russian, {}, 1 /* female */, 40, text("Сова")};
    info.voice = voice;

    acs::BalloonInfo balloon;
    balloon.lines = 3;
    balloon.charsPerLine = 30;
    balloon.text = rgb(0x2b, 0x1d, 0x12);
    balloon.background = rgb(0xff, 0xf7, 0xdc);
    balloon.border = rgb(0x5a, 0x3a, 0x1e);
    balloon.fontFace = u"DejaVu Sans";
    balloon.fontHeight = -13;
    balloon.fontWeight = 400;
    info.balloon = balloon;

    for (const QRgb colour : palette.colours()) {
        info.palette.push_back(rgb(static_cast<uint8_t>(qRed(colour)),
                                   static_cast<uint8_t>(qGreen(colour)),
                                   static_cast<uint8_t>(qBlue(colour))));
    }
    // One acs::State per recipe state, keeping the listed animation names in order.
    for (const StateRecipe& state : owlStates()) {
        acs::State s;
        s.name = text(state.name.c_str());
        for (const std::string& animation : state.animations) {
            s.animations.push_back(text(animation.c_str()));
        }
        info.states.push_back(std::move(s));
    }
    info.localized.push_back(
        {English,
         u"Owl",
         text("A wise and friendly owl, the assistant that comes with Velmora."),
         {}});
    info.localized.push_back(
        {Russian,
         text("Сова"),
         text("Мудрая и добрая сова, помощник, который поставляется с Velmora."),
         {}});
    return info;
}

} // namespace

acs::CharacterData buildOwl()
{
    const std::vector<AnimationRecipe> specs = owlAnimations();

    // Draw everything first: the palette is chosen from all pictures at once.
    std::vector<std::vector<DrawnFrame>> drawn;
    Palette palette;
    for (const AnimationRecipe& recipe : specs) {
        // The outer entry is added before the frame loop, so drawn keeps one entry per animation
        // even when an animation has no frames, and drawn[a] stays aligned with specs[a].
        auto& frames = drawn.emplace_back();
        for (const FrameRecipe& frame : recipe.frames) {
            // Every part of the drawing is collected: the top sprites, the body canvas and the
            // branch, if there is one.
            DrawnFrame d{paintPose(frame.pose), std::nullopt, std::nullopt};
            for (const Sprite& sprite : d.drawing.top) {
                palette.collect(sprite.image);
            }
            palette.collect(d.drawing.body);
            if (d.drawing.branch) {
                palette.collect(d.drawing.branch->image);
            }
            // Each variant is the same pose repainted with mouth set to k. mouthShape then uses
            // its fixed shape k instead of beakOpen. d.face keeps the pose's own mouth value as
            // the base the overlays are cut against.
            if (frame.mouths) {
                d.face = paintFace(frame.pose);
                std::array<QImage, 7> mouths;
                for (int k = 0; k < 7; ++k) {
                    Pose speaking = frame.pose;
                    speaking.mouth = k;
                    mouths[static_cast<size_t>(k)] = paintFace(speaking);
                    palette.collect(mouths[static_cast<size_t>(k)]);
                }
                d.mouths = mouths;
            }
            frames.push_back(std::move(d));
        }
    }
    // Every later palette.map call comes after this line, so each picture is mapped against the
    // finished palette.
    palette.build();

    acs::CharacterData character;
    character.info = characterInfo(palette);
    ImageStore store;
    FrameCutter cutter(store);
    for (size_t a = 0; a < specs.size(); ++a) {
        const AnimationRecipe& recipe = specs[a];
        acs::Animation animation;
        animation.name = text(recipe.name.c_str());
        // The cast is by value: Return 0, ExitBranches 1, None 2.
        animation.transition = static_cast<acs::Transition>(recipe.transition);
        animation.returnAnimation = text(recipe.returnAnimation.c_str());
        for (size_t f = 0; f < recipe.frames.size(); ++f) {
            const FrameRecipe& frameSpec = recipe.frames[f];
            const DrawnFrame& d = drawn[a][f];
            // Top first: props, wings, face parts, the body, the branch.
            std::vector<Placed> placed;
            for (const Sprite& sprite : d.drawing.top) {
                // cutWhole can return nothing, and such sprites are skipped, so a frame may list
                // fewer images than its drawing has sprites.
                if (const auto p = cutter.cutWhole(palette.map(sprite.image), sprite.at)) {
                    placed.push_back(*p);
                }
            }
            // The full-canvas body may be cut into several placed pieces. It is positioned by the
            // pose's offset stored in bodyOffset.
            const std::vector<Placed> body =
                cutter.cutOwl(palette.map(d.drawing.body), d.drawing.bodyOffset);
            placed.insert(placed.end(), body.begin(), body.end());
            if (d.drawing.branch) {
                if (const auto p = cutter.cutWhole(palette.map(d.drawing.branch->image),
                                                   d.drawing.branch->at)) {
                    placed.push_back(*p);
                }
            }

            acs::Frame frame;
            for (const Placed& p : placed) {
                frame.images.push_back(
                    {p.image, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)});
            }
            // Sound::None (-1) becomes acs::NoSound. Any other value is used as an index into the
            // sound list built at the end of this function.
            frame.sound = frameSpec.sound == Sound::None ? acs::NoSound
                                                         : static_cast<uint16_t>(frameSpec.sound);
            // Hundredths of a second, so the default of 8 lasts 0.08 s.
            frame.duration = static_cast<uint16_t>(frameSpec.duration);
            // exitOf fills in the default when the recipe leaves exit unset.
            frame.exit = static_cast<int16_t>(exitOf(frameSpec));
            for (const BranchRecipe& branch : frameSpec.branches) {
                frame.branches.push_back({static_cast<uint16_t>(branch.target),
                                          static_cast<uint16_t>(branch.probability)});
            }
            // d.mouths is set only together with d.face, so dereferencing the face here is valid.
            if (d.mouths) {
                std::array<IndexImage, 7> variants;
                for (size_t k = 0; k < 7; ++k) {
                    variants[k] = palette.map((*d.mouths)[k]);
                }
                for (const Overlay& o :
                     cutter.mouthOverlays(palette.map(*d.face), variants, d.drawing.bodyOffset)) {
                    acs::MouthOverlay overlay;
                    overlay.mouth = static_cast<acs::Mouth>(o.mouth);
                    overlay.imageIndex = o.placed.image;
                    overlay.x = static_cast<int16_t>(o.placed.x);
                    overlay.y = static_cast<int16_t>(o.placed.y);
                    overlay.centreX = static_cast<uint16_t>(o.centreX);
                    overlay.centreY = static_cast<uint16_t>(o.centreY);
                    frame.overlays.push_back(overlay);
                }
            }
            animation.frames.push_back(std::move(frame));
        }
        character.animations.push_back(std::move(animation));
    }

    // Runs only after every frame has been cut. Frames refer to these images by the indices the
    // cutter returned.
    for (const IndexImage& image : store.images()) {
        acs::Image out;
        out.width = static_cast<uint16_t>(image.width);
        out.height = static_cast<uint16_t>(image.height);
        out.pixels = image.pixels;
        character.images.push_back(std::move(out));
    }
    // The order must match the Sound values: Pop 0, Whoosh 1, Hoot 2.
    character.sounds = {popSound(), whooshSound(), hootSound()};
    return character;
}

// Encodes each line one UTF-16 unit at a time into single bytes and appends CR LF after every
// line, including the last.
QByteArray owlDescriptionFile()
{
    // Each command shows something scripts can do: chains, waits, stopping, resting, names.
    const QString lines[] = {
        QStringLiteral("Сова|Сову"),
        QStringLiteral("Show|Hide|RestPose"),
        QStringLiteral("Greet+Wave|Поприветствовать"),
        QStringLiteral("Think+$2000+Explain|Подумать и объяснить"),
        QStringLiteral("GestureLeft+$1500+GestureRight|Показать налево и направо"),
        QStringLiteral("Congratulate|Поздравить с успехом"),
        QStringLiteral("Surprised+Decline|Удивиться и отказаться"),
        QStringLiteral("Idle2_2|Почитать книгу"),
        QStringLiteral("Acknowledge+$rest|Кивнуть"),
        QStringLiteral("Wave|%ИМЯ-И% машет крылом"),
        QStringLiteral("Idle3_1+$3000+$stop+$rest|Усыпить %ИМЯ-В%"),
    };
    QByteArray bytes;
    for (const QString& line : lines) {
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            // ASCII units pass through as they are.
            if (u < 0x80) {
                bytes.append(static_cast<char>(u));
            } else if (u >= 0x0410 && u <= 0x044F) { // А..я
                bytes.append(static_cast<char>(0xC0 + (u - 0x0410)));
            } else if (u == 0x0401) { // Ё
                bytes.append(static_cast<char>(0xA8));
            } else if (u == 0x0451) { // ё
                bytes.append(static_cast<char>(0xB8));
            } else {
                // Any other character, such as a Latin letter with an accent or a dash, becomes
                // '?'.
                bytes.append('?');
            }
        }
        bytes.append("\r\n");
    }
    return bytes;
}

} // namespace owl
