// velmora-acs strip FILE ANIMATION -o OUT.png: every frame of an animation side by side.

#include "Command.h"
#include "ToolSupport.h"

#include <QPainter>

namespace tool {

int runStrip(const QStringList& args)
{
    const Arguments arguments(args, withLimitOptions({QStringLiteral("-o")}));
    arguments.requireCount(2);
    const acs::CharacterFile file = openCharacter(arguments);
    const acs::Animation animation =
        file.readAnimation(findAnimation(file, arguments.positional(1, "ANIMATION")));
    const auto output = arguments.option(QStringLiteral("-o"));
    if (!output)
        throw UsageError(QStringLiteral("missing -o OUT.png"));

    const acs::CharacterInfo& info = file.info();
    const qsizetype count = qsizetype(animation.frames.size());
    // The product is computed in 64 bits so it cannot overflow. For example, 200-pixel frames
    // times 164 frames gives 32800, which is rejected.
    if (qint64(info.width) * count > 32767)
        throw std::runtime_error("the strip would be wider than 32767 pixels");
    QImage strip(int(info.width * count), info.height, QImage::Format_RGBA8888);
    // Areas no frame covers stay fully transparent.
    strip.fill(Qt::transparent);
    ImageCache images(file);
    QPainter painter(&strip);
    // Source mode copies each frame's pixels, alpha included, instead of blending them over the
    // fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (qsizetype i = 0; i < count; ++i) {
        const acs::Canvas canvas =
            acs::composeFrame(animation.frames[size_t(i)], images.lookup(), info.width, info.height,
                              info.transparentIndex);
        // Frame i starts at x = i × width, so frame 2 of a 120-pixel character starts at x = 240.
        painter.drawImage(int(i * info.width), 0, toQImage(canvas, info));
    }
    painter.end();
    savePng(strip, *output);
    return 0;
}

} // namespace tool
