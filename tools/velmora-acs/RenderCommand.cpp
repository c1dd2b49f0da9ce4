// velmora-acs render FILE ANIMATION FRAME -o OUT.png [--mouth N]: one composed frame as an
// RGBA PNG; with --mouth, the frame's overlay for that mouth shape is drawn as while speaking.

#include "Command.h"
#include "ToolSupport.h"

namespace tool {

int runRender(const QStringList& args)
{
    const Arguments arguments(args,
                              withLimitOptions({QStringLiteral("-o"), QStringLiteral("--mouth")}));
    // Rejects only a fourth positional argument; a missing one is reported later by positional().
    arguments.requireCount(3);
    const acs::CharacterFile file = openCharacter(arguments);
    const acs::Animation animation =
        file.readAnimation(findAnimation(file, arguments.positional(1, "ANIMATION")));
    // The highest accepted value is the last frame's index, so an animation of 5 frames accepts 0
    // to 4 (or 0x4).
    const uint32_t frameIndex = parseNumber(arguments.positional(2, "FRAME"),
                                            uint32_t(animation.frames.size() - 1), "frame number");
    const auto output = arguments.option(QStringLiteral("-o"));
    if (!output)
        throw UsageError(QStringLiteral("missing -o OUT.png"));
    const acs::Frame& frame = animation.frames[frameIndex];

    const acs::MouthOverlay* overlay = nullptr;
    if (const auto mouth = arguments.option(QStringLiteral("--mouth"))) {
        // Mouth numbers run from 0 to MouthKinds - 1 and are cast directly to acs::Mouth.
        const auto kind =
            static_cast<acs::Mouth>(parseNumber(*mouth, acs::MouthKinds - 1, "mouth"));
        // If several overlays share the mouth, the last one wins.
        for (const auto& candidate : frame.overlays) {
            if (candidate.mouth == kind)
                overlay = &candidate;
        }
        if (!overlay)
            throw UsageError(
                QStringLiteral("frame %1 has no overlay for mouth %2").arg(frameIndex).arg(*mouth));
    }
    const acs::CharacterInfo& info = file.info();
    ImageCache images(file);
    // The cache's lookup reads only the images this frame uses. A null overlay composes the frame
    // without any mouth.
    const acs::Canvas canvas = acs::composeFrame(frame, images.lookup(), info.width, info.height,
                                                 info.transparentIndex, overlay);
    // toQImage resolves palette indices into RGBA pixels before the PNG is written.
    savePng(toQImage(canvas, info), *output);
    return 0;
}

} // namespace tool
