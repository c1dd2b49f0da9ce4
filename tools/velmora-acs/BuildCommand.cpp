// velmora-acs build DIR -o FILE: a character file from a folder as extract writes it. Every
// refusal names the manifest entry or the image or sound file and the problem.

#include "CharacterFolder.h"
#include "Command.h"
#include "ManifestReader.h"
#include "ToolSupport.h"
#include "acs/CharacterFile.h"
#include "acs/WaveDecoder.h"
#include "acs/Writer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <limits>
#include <map>

namespace tool {
namespace {

using BuildError = folder::FolderError;

// Warnings go to stderr and never stop the build.
void warn(const QString& message)
{
    std::fprintf(stderr, "velmora-acs: warning: %s\n", qPrintable(message));
}

// The palette index of each pixel: an indexed PNG whose colours start with the character's
// palette keeps its indices; any other image is mapped colour by colour (alpha below half is
// the transparent colour), colours not in the palette to the nearest one, with a warning.
std::vector<uint8_t> paletteIndices(const QImage& image, const acs::CharacterInfo& info,
                                    const QString& path)
{
    const auto width = size_t(image.width());
    std::vector<uint8_t> pixels(width * size_t(image.height()));
    const QList<QRgb> table = image.colorTable();
    // The direct path needs an 8-bit indexed image whose colour table begins with every palette
    // colour, compared on red, green and blue only; extra table entries are allowed.
    const bool samePalette =
        image.format() == QImage::Format_Indexed8 && size_t(table.size()) >= info.palette.size() &&
        std::equal(info.palette.begin(), info.palette.end(), table.begin(),
                   [](const acs::Rgb& colour, QRgb entry) {
                       return qRed(entry) == colour.red && qGreen(entry) == colour.green &&
                              qBlue(entry) == colour.blue;
                   });
    if (samePalette) {
        // Copies width bytes per row because scan lines can be padded past the image width.
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(image.constScanLine(y), width, pixels.data() + size_t(y) * width);
        return pixels;
    }
    // Remembers the index chosen for each opaque colour, so the palette search runs once per
    // distinct colour.
    std::map<QRgb, uint8_t> known;
    size_t approximated = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (size_t x = 0; x < width; ++x) {
            uint8_t& out = pixels[size_t(y) * width + x];
            // Pixels under half opacity become the transparent index whatever their colour.
            if (qAlpha(line[x]) < 128) {
                out = info.transparentIndex;
                continue;
            }
            // Alpha is forced to full so one colour at different opacities shares a single cache
            // entry.
            const QRgb rgb = line[x] | 0xFF000000u;
            if (const auto it = known.find(rgb); it != known.end()) {
                out = it->second;
                continue;
            }
            int best = -1;
            int bestDistance = std::numeric_limits<int>::max();
            // Nearest by squared RGB distance, skipping the transparent entry; equal distances
            // keep the lower index. For example (250, 0, 0) against (255, 0, 0) and (200, 0, 0)
            // gives 25 and 2500, so the first wins.
            for (size_t i = 0; i < info.palette.size(); ++i) {
                if (i == info.transparentIndex)
                    continue;
                const acs::Rgb& c = info.palette[i];
                const int dr = c.red - qRed(rgb), dg = c.green - qGreen(rgb),
                          db = c.blue - qBlue(rgb);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    best = int(i);
                    bestDistance = distance;
                }
            }
            // Reached only when the palette has no entry besides the transparent one.
            if (best < 0)
                throw BuildError(
                    QStringLiteral("%1: the palette has no colour for its pixels").arg(path));
            // Incremented once per new colour without an exact match, since later pixels of that
            // colour take the cached index.
            if (bestDistance > 0)
                ++approximated;
            out = known[rgb] = uint8_t(best);
        }
    }
    if (approximated > 0)
        warn(QStringLiteral("%1: %2 pixels of colours outside the palette were given the nearest "
                            "palette colour")
                 .arg(path)
                 .arg(approximated));
    return pixels;
}

// Turns one manifest images entry into an image: null marks the slot as absent, an object gives
// only a width and height, and a string is a picture path relative to the folder.
acs::Image readImage(const QJsonValue& entry, qsizetype index, const acs::CharacterInfo& info,
                     const QDir& dir)
{
    acs::Image image;
    if (entry.isNull()) {
        image.present = false;
        return image;
    }
    if (entry.isObject()) { // checked by the manifest reader: an image without pixels
        image.width = uint16_t(entry[QLatin1String("width")].toInt());
        image.height = uint16_t(entry[QLatin1String("height")].toInt());
        return image;
    }
    const QString path = entry.toString();
    const QString file = dir.filePath(path);
    if (!QFile::exists(file))
        throw BuildError(QStringLiteral("%1: missing (images[%2] of %3)")
                             .arg(path)
                             .arg(index)
                             .arg(folder::ManifestName));
    const QImage png(file);
    if (png.isNull())
        throw BuildError(QStringLiteral("%1: not an image that can be read").arg(path));
    // Image dimensions are stored as 16-bit values.
    if (png.width() > 0xFFFF || png.height() > 0xFFFF)
        throw BuildError(QStringLiteral("%1: larger than 65535 pixels").arg(path));
    image.width = uint16_t(png.width());
    image.height = uint16_t(png.height());
    image.pixels = paletteIndices(png, info, path);
    return image;
}

std::vector<uint8_t> readSound(const QString& path, const QDir& dir)
{
    QFile file(dir.filePath(path));
    if (!file.exists())
        throw BuildError(QStringLiteral("%1: missing").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw BuildError(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    std::vector<uint8_t> bytes(data.begin(), data.end());
    // The layout is checked only to report problems; the bytes are stored unchanged either way.
    try {
        acs::readWaveLayout(bytes, path.toStdString());
    } catch (const acs::Error& error) {
        // Only a missing RIFF/WAVE signature refuses the sound; any other layout error becomes a
        // warning.
        if (error.code() == acs::ErrorCode::BadSignature)
            throw BuildError(QStringLiteral("%1: not a RIFF/WAVE file").arg(path));
        warn(QStringLiteral("stored as given, but it will not play: %1")
                 .arg(QString::fromStdString(error.what())));
    }
    return bytes;
}

acs::CharacterData readFolder(const QDir& dir)
{
    QFile file(dir.filePath(folder::ManifestName));
    if (!file.open(QIODevice::ReadOnly))
        throw BuildError(
            QStringLiteral("%1: cannot be read: %2").arg(folder::ManifestName, file.errorString()));
    folder::Manifest manifest = folder::readManifest(file.readAll());
    // Images and sounds are appended in manifest order, so their positions match the indices the
    // manifest uses.
    acs::CharacterData& character = manifest.character;
    for (qsizetype i = 0; i < manifest.images.size(); ++i)
        character.images.push_back(readImage(manifest.images[i], i, character.info, dir));
    for (const QString& sound : manifest.sounds)
        character.sounds.push_back(readSound(sound, dir));
    // character refers into the local manifest, so it is moved out rather than copied.
    return std::move(character);
}

} // namespace

// Reads the folder, encodes it as one character file and saves it at the -o path; refusals are
// thrown as BuildError or UsageError, not returned.
int runBuild(const QStringList& args)
{
    const Arguments arguments(args, {QStringLiteral("-o")});
    arguments.requireCount(1);
    const QDir dir(arguments.positional(0, "DIR"));
    const auto output = arguments.option(QStringLiteral("-o"));
    if (!output)
        throw UsageError(QStringLiteral("missing -o FILE"));
    // The whole folder is read and checked before saveFile is called, so a refused build never
    // reaches the output path.
    const acs::CharacterData character = readFolder(dir);
    const std::vector<uint8_t> bytes = acs::writeCharacter(character);
    saveFile(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
             *output);
    return 0;
}

} // namespace tool
