// velmora-acs extract FILE.acs DIR: the character as a folder to edit (see CharacterFolder.h).

#include "CharacterFolder.h"
#include "Command.h"
#include "ToolSupport.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace tool {
namespace {

// Four hex digits, zero-padded, with a 0x prefix: 0x409 becomes "0x0409", which Entry::language
// reads back through toUInt with base 0.
QString languageText(uint16_t id)
{
    return QStringLiteral("0x%1").arg(id, 4, 16, QLatin1Char('0'));
}

// Copies the bytes into a QByteArray, which base64 encoding and saveFile take.
QByteArray toByteArray(const std::vector<uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())};
}

// The extra voice fields are written only when present, and all five together: the reader takes
// the presence of "language" as the sign that dialect, gender, age and style are there too.
QJsonObject voiceJson(const acs::VoiceInfo& voice)
{
    QJsonObject json{{"engine", folder::guidText(voice.engine)},
                     {"mode", folder::guidText(voice.mode)},
                     {"speed", qint64(voice.speed)},
                     {"pitch", voice.pitch}};
    if (voice.extra) {
        json[QStringLiteral("language")] = languageText(voice.extra->languageId);
        json[QStringLiteral("dialect")] = fromU16(voice.extra->dialect);
        json[QStringLiteral("gender")] = voice.extra->gender;
        json[QStringLiteral("age")] = voice.extra->age;
        json[QStringLiteral("style")] = fromU16(voice.extra->style);
    }
    return json;
}

// These key names must match readBalloon in the manifest reader; charsPerLine, for one, is written
// as "charactersPerLine".
QJsonObject balloonJson(const acs::BalloonInfo& balloon)
{
    return {{"lines", balloon.lines},
            {"charactersPerLine", balloon.charsPerLine},
            {"text", folder::colorText(balloon.text)},
            {"background", folder::colorText(balloon.background)},
            {"border", folder::colorText(balloon.border)},
            {"font", fromU16(balloon.fontFace)},
            {"fontHeight", balloon.fontHeight},
            {"fontWeight", balloon.fontWeight},
            {"italic", balloon.italic},
            {"fontFlag", balloon.fontFlag}};
}

// Optional keys are left out when they hold nothing: sound for NoSound, exit for ExitNone,
// branches and mouths when empty. ExitEnd is written as the text "end" and any other exit as its
// number, the two forms readFrame accepts.
QJsonObject frameJson(const acs::Frame& frame)
{
    QJsonObject json{{"duration", frame.duration}};
    if (frame.sound != acs::NoSound)
        json[QStringLiteral("sound")] = frame.sound;
    if (frame.exit == acs::ExitEnd)
        json[QStringLiteral("exit")] = QStringLiteral("end");
    else if (frame.exit != acs::ExitNone)
        json[QStringLiteral("exit")] = frame.exit;
    QJsonArray images;
    for (const auto& image : frame.images)
        images.append(
            QJsonObject{{"image", qint64(image.imageIndex)}, {"x", image.x}, {"y", image.y}});
    json[QStringLiteral("images")] = images;
    if (!frame.branches.empty()) {
        QJsonArray branches;
        for (const auto& branch : frame.branches)
            branches.append(
                QJsonObject{{"frame", branch.targetFrame}, {"probability", branch.probability}});
        json[QStringLiteral("branches")] = branches;
    }
    if (!frame.overlays.empty()) {
        QJsonArray mouths;
        for (const auto& overlay : frame.overlays)
            mouths.append(QJsonObject{{"mouth", folder::mouthName(overlay.mouth)},
                                      {"replace", overlay.replace},
                                      {"image", qint64(overlay.imageIndex)},
                                      {"x", overlay.x},
                                      {"y", overlay.y},
                                      {"centreX", overlay.centreX},
                                      {"centreY", overlay.centreY}});
        json[QStringLiteral("mouths")] = mouths;
    }
    return json;
}

// return is written only when non-empty; the reader leaves returnAnimation empty when the key is
// absent.
QJsonObject animationJson(const acs::Animation& animation)
{
    QJsonObject json{{"name", fromU16(animation.name)},
                     {"transition", folder::transitionName(animation.transition)}};
    if (!animation.returnAnimation.empty())
        json[QStringLiteral("return")] = fromU16(animation.returnAnimation);
    QJsonArray frames;
    for (const auto& frame : animation.frames)
        frames.append(frameJson(frame));
    json[QStringLiteral("frames")] = frames;
    return json;
}

// An indexed PNG: the character's palette (as long as the pixels need), the transparent
// colour with alpha 0.
QImage indexedImage(const acs::Image& image, const acs::CharacterInfo& info)
{
    QImage out(image.width, image.height, QImage::Format_Indexed8);
    // The colour table is made long enough for the palette, for the highest pixel value actually
    // used and for the transparent index, so every pixel and the transparent slot have an entry;
    // extra entries are black. With 16 palette colours, a highest pixel of 20 and transparent
    // index 255 the table has max(16, 21, 256) = 256 entries.
    const uint8_t highest =
        image.pixels.empty() ? 0 : *std::max_element(image.pixels.begin(), image.pixels.end());
    const size_t colours =
        std::max({info.palette.size(), size_t(highest) + 1, size_t(info.transparentIndex) + 1});
    QList<QRgb> table(qsizetype(colours), qRgb(0, 0, 0));
    for (size_t i = 0; i < info.palette.size(); ++i)
        table[qsizetype(i)] =
            qRgb(info.palette[i].red, info.palette[i].green, info.palette[i].blue);
    // Clearing the top byte sets alpha to 0 for the transparent index alone; that entry exists
    // because the table length counted transparentIndex + 1.
    table[info.transparentIndex] &= 0x00FFFFFFu;
    out.setColorTable(table);
    // Rows are copied one at a time because QImage pads each scan line to a 4-byte boundary, while
    // the pixel buffer holds rows of exactly width bytes.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.data() + size_t(y) * image.width, image.width, out.scanLine(y));
    return out;
}

QJsonValue imageEntry(const acs::Image& image, size_t index, const acs::CharacterInfo& info,
                      const QDir& dir)
{
    // Three manifest forms for an image: null when it is not present, an object holding only its
    // size when a side is 0 and there are no pixels to save, otherwise the relative path of the
    // PNG written. The reader accepts exactly these three forms.
    if (!image.present)
        return QJsonValue::Null;
    if (image.width == 0 || image.height == 0)
        return QJsonObject{{"width", image.width}, {"height", image.height}};
    const QString path = folder::imagePath(index);
    savePng(indexedImage(image, info), dir.filePath(path));
    return path;
}

// PNG and WAV files are written into dir while the JSON is built, so the images and sounds
// subfolders must exist before this is called, as runExtract makes sure.
QJsonObject manifest(const acs::CharacterData& character, const QDir& dir)
{
    const acs::CharacterInfo& info = character.info;
    QJsonObject json{
        {"format", "velmora-character"},
        {"formatVersion", folder::ManifestVersion},
        {"version", QStringLiteral("%1.%2").arg(info.majorVersion).arg(info.minorVersion)},
        {"guid", folder::guidText(info.guid)},
        {"width", info.width},
        {"height", info.height},
        {"transparentIndex", info.transparentIndex},
        {"flags", qint64(info.flags)},
        {"animationSetVersion",
         QStringLiteral("%1.%2").arg(info.animationSetMajor).arg(info.animationSetMinor)}};
    QJsonArray languages;
    for (const auto& entry : info.localized)
        languages.append(QJsonObject{{"language", languageText(entry.languageId)},
                                     {"name", fromU16(entry.name)},
                                     {"description", fromU16(entry.description)},
                                     {"extra", fromU16(entry.extra)}});
    json[QStringLiteral("languages")] = languages;
    QJsonArray palette;
    for (const auto& colour : info.palette)
        palette.append(folder::colorText(colour));
    json[QStringLiteral("palette")] = palette;
    if (info.voice)
        json[QStringLiteral("voice")] = voiceJson(*info.voice);
    if (info.balloon)
        json[QStringLiteral("balloon")] = balloonJson(*info.balloon);
    // The tray icon's two bitmaps are stored inline as base64 text, which the reader's base64
    // helper decodes back.
    if (info.trayIcon)
        json[QStringLiteral("trayIcon")] = QJsonObject{
            {"mask", QString::fromLatin1(toByteArray(info.trayIcon->mask).toBase64())},
            {"color", QString::fromLatin1(toByteArray(info.trayIcon->color).toBase64())}};
    QJsonArray states;
    for (const auto& state : info.states) {
        QJsonArray names;
        for (const auto& name : state.animations)
            names.append(fromU16(name));
        states.append(QJsonObject{{"name", fromU16(state.name)}, {"animations", names}});
    }
    json[QStringLiteral("states")] = states;
    QJsonArray animations;
    for (const auto& animation : character.animations)
        animations.append(animationJson(animation));
    json[QStringLiteral("animations")] = animations;
    QJsonArray images;
    // Every index gets an entry, absent images as null, so image indices used by frames still
    // point at the same entry in the manifest.
    for (size_t i = 0; i < character.images.size(); ++i)
        images.append(imageEntry(character.images[i], i, info, dir));
    json[QStringLiteral("images")] = images;
    QJsonArray sounds;
    // Sounds are saved as their stored bytes unchanged; sound i goes to soundPath(i) and its path
    // is listed at position i.
    for (size_t i = 0; i < character.sounds.size(); ++i) {
        const QString path = folder::soundPath(i);
        saveFile(toByteArray(character.sounds[i]), dir.filePath(path));
        sounds.append(path);
    }
    json[QStringLiteral("sounds")] = sounds;
    return json;
}

// Everything in the file. An animation the reader refuses is kept by name with no frames,
// so that build names it until its author gives it frames.
acs::CharacterData readCharacter(const acs::CharacterFile& file)
{
    // Animations are caught one at a time so a refused one is only written without frames; images
    // and sounds are not caught, so a failure there ends the extract with the exception.
    acs::CharacterData character{file.info(), {}, {}, {}};
    for (size_t i = 0; i < file.animations().size(); ++i) {
        try {
            character.animations.push_back(file.readAnimation(i));
        } catch (const acs::Error& error) {
            std::fprintf(stderr, "velmora-acs: warning: written with no frames: %s\n",
                         error.what());
            // The placeholder keeps the directory name with Transition::None and its other members
            // empty, so it is written with transition "none" and an empty frames list, which the
            // reader accepts.
            character.animations.push_back(
                {file.animations()[i].name, acs::Transition::None, {}, {}});
        }
    }
    for (size_t i = 0; i < file.imageCount(); ++i)
        character.images.push_back(file.readImage(i));
    for (size_t i = 0; i < file.soundCount(); ++i)
        character.sounds.push_back(file.readSound(i));
    return character;
}

} // namespace

int runExtract(const QStringList& args)
{
    // The whole character is read before any directory is made, so a file that cannot be opened or
    // read leaves nothing on disk.
    const Arguments arguments(args, withLimitOptions({}));
    arguments.requireCount(2);
    const QString target = arguments.positional(1, "DIR");
    const acs::CharacterFile file = openCharacter(arguments);
    const acs::CharacterData character = readCharacter(file);
    QDir dir(target);
    // mkpath also creates DIR itself when it does not exist yet.
    for (const char* sub : {"images", "sounds"}) {
        if (!dir.mkpath(QLatin1String(sub)))
            throw std::runtime_error(QStringLiteral("cannot create %1")
                                         .arg(dir.filePath(QLatin1String(sub)))
                                         .toStdString());
    }
    const QJsonObject json = manifest(character, dir);
    // The manifest is saved last, after every PNG and WAV it names has been written.
    saveFile(QJsonDocument(json).toJson(QJsonDocument::Indented),
             dir.filePath(folder::ManifestName));
    return 0;
}

} // namespace tool
