// velmora-acs hashes FILE: one line per image, `INDEX WIDTH HEIGHT SHA256` of the decoded
// palette indices (top-down rows, no padding); `INDEX 0 0 none` for an image of kind 0.

#include "Command.h"
#include "ToolSupport.h"

#include <QCryptographicHash>
#include <QTextStream>

namespace tool {

int runHashes(const QStringList& args)
{
    const Arguments arguments(args, withLimitOptions({}));
    arguments.requireCount(1);
    const acs::CharacterFile file = openCharacter(arguments);
    QTextStream out(stdout);
    for (size_t i = 0; i < file.imageCount(); ++i) {
        const acs::Image image = file.readImage(i);
        if (!image.present) {
            out << i << " 0 0 none\n";
            continue;
        }
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(image.pixels.data(), qsizetype(image.pixels.size())),
            QCryptographicHash::Sha256);
        out << i << ' ' << image.width << ' ' << image.height << ' ' << digest.toHex() << '\n';
    }
    return 0;
}

} // namespace tool
