// velmora-acs info FILE [--lang ID]: the character's texts, settings, states, animations and
// sounds with their codecs. Exit status 1 when an animation or a sound cannot be read.

#include "CharacterFolder.h"
#include "Command.h"
#include "ToolSupport.h"
#include "codec/LibraryDecoder.h"

#include <QTextStream>

namespace tool {
namespace {

// The language used when --lang is not given.
constexpr uint16_t EnglishUs = 0x0409;

// digits is the minimum width, filled with zeros: hex(0x409, 4) gives "0x0409" and hex(1, 8) gives
// "0x00000001".
QString hex(uint32_t value, int digits)
{
    return QStringLiteral("0x%1").arg(value, digits, 16, QLatin1Char('0'));
}

// Names each set bit that appears in the table, separated by spaces; set bits outside the table
// get no name, though they still show in the hex value printed beside the names.
QString flagNames(uint32_t flags)
{
    static const std::pair<uint32_t, const char*> names[] = {
        {acs::VoiceOff, "voice-off"},
        {acs::VoiceOn, "voice-on"},
        {acs::BalloonOff, "balloon-off"},
        {acs::BalloonOn, "balloon-on"},
        {acs::BalloonSizeToText, "balloon-size-to-text"},
        {acs::BalloonNoAutoHide, "balloon-no-auto-hide"},
        {acs::BalloonNoAutoPace, "balloon-no-auto-pace"},
        {acs::StandardAnimationSet, "standard-animation-set"},
    };
    QStringList list;
    for (const auto& [flag, name] : names) {
        if (flags & flag)
            list << QLatin1String(name);
    }
    return list.join(QLatin1Char(' '));
}

// The codec, the format and the length; other encodings than PCM and Microsoft ADPCM are
// decoded to tell their length.
QString soundFormat(const acs::CharacterFile& file, size_t index)
{
    const acs::WaveLayout sound = file.readSoundLayout(index);
    // PCM shows its bit depth, as in "PCM 16-bit"; every other encoding shows its encodingName.
    QString encoding = sound.encoding == acs::WaveEncoding::Pcm
                           ? QStringLiteral("PCM %1-bit").arg(sound.bitsPerSample)
                           : QString::fromStdString(acs::encodingName(sound.encoding));
    QString length;
    // Encodings the library decodes itself take their length from the layout; an encoding that
    // needs the external codec is decoded in full just to count its samples; one no codec handles
    // is reported as silent without decoding.
    if (acs::decodedBuiltIn(sound.encoding))
        length = QStringLiteral("%1 samples").arg(sound.frames);
    else if (codec::canDecode(sound.encoding))
        length =
            QStringLiteral("%1 samples").arg(file.decodeSound(index, codec::decodeSound).frames());
    else
        length = QStringLiteral("cannot be decoded: silent");
    // Gives, for example, "PCM 8-bit, 22050 Hz, 1 channel, 4410 samples"; "channel" becomes
    // "channels" for any count but 1.
    return QStringLiteral("%1, %2 Hz, %3 %4, %5")
        .arg(encoding)
        .arg(sound.sampleRate)
        .arg(sound.channels)
        .arg(sound.channels == 1 ? QStringLiteral("channel") : QStringLiteral("channels"))
        .arg(length);
}

// Return and ExitBranches have their own names; None falls out of the switch and prints "none".
const char* transitionName(acs::Transition transition)
{
    switch (transition) {
    case acs::Transition::Return:
        return "return";
    case acs::Transition::ExitBranches:
        return "exit-branches";
    case acs::Transition::None:
        break;
    }
    return "none";
}

} // namespace

int runInfo(const QStringList& args)
{
    const Arguments arguments(args, withLimitOptions({QStringLiteral("--lang")}));
    arguments.requireCount(1);
    const acs::CharacterFile file = openCharacter(arguments);
    const auto lang = arguments.option(QStringLiteral("--lang"));
    // The Language line below shows this requested id, not whichever text name, description and
    // extra end up returning for it.
    const auto language = uint16_t(lang ? parseNumber(*lang, 0xFFFF, "language id") : EnglishUs);
    const acs::CharacterInfo& info = file.info();

    QTextStream out(stdout);
    out << "Name:          " << fromU16(file.name(language)) << '\n';
    out << "Description:   " << fromU16(file.description(language)) << '\n';
    out << "Extra:         " << fromU16(file.extra(language)) << '\n';
    out << "Language:      " << hex(language, 4) << '\n';
    out << "Version:       " << info.majorVersion << '.' << info.minorVersion << '\n';
    out << "GUID:          " << folder::guidText(info.guid) << '\n';
    out << "Size:          " << info.width << 'x' << info.height << '\n';
    out << "Transparent:   " << info.transparentIndex << '\n';
    out << "Flags:         " << hex(info.flags, 8) << ' ' << flagNames(info.flags) << '\n';
    if (info.voice) {
        const acs::VoiceInfo& v = *info.voice;
        out << "Voice:         engine " << folder::guidText(v.engine) << " mode "
            << folder::guidText(v.mode) << " speed " << v.speed << " pitch " << v.pitch;
        if (v.extra) {
            out << " language " << hex(v.extra->languageId, 4) << " gender " << v.extra->gender
                << " age " << v.extra->age << " dialect \"" << fromU16(v.extra->dialect)
                << "\" style \"" << fromU16(v.extra->style) << '"';
        }
        out << '\n';
    } else {
        out << "Voice:         none\n";
    }
    if (info.balloon) {
        const acs::BalloonInfo& b = *info.balloon;
        // A lines or charsPerLine of 0 is shown as 2 or 28 instead.
        out << "Balloon:       " << (b.lines ? b.lines : 2) << " lines of "
            << (b.charsPerLine ? b.charsPerLine : 28) << " characters, text "
            << folder::colorText(b.text) << ", background " << folder::colorText(b.background)
            << ", border " << folder::colorText(b.border) << ", font \"" << fromU16(b.fontFace)
            << "\" height " << b.fontHeight << " weight " << b.fontWeight
            << (b.italic ? " italic" : "") << '\n';
    } else {
        out << "Balloon:       none\n";
    }
    out << "Palette:       " << info.palette.size() << " colours\n";
    out << "Tray icon:     " << (info.trayIcon ? "yes" : "no") << '\n';
    out << "Languages:     " << info.localized.size() << '\n';
    out << "Animations:    " << file.animations().size() << '\n';
    out << "Images:        " << file.imageCount() << '\n';
    out << "Sounds:        " << file.soundCount() << '\n';

    out << "States:        " << info.states.size() << '\n';
    for (const auto& state : info.states) {
        QStringList names;
        for (const auto& name : state.animations)
            names << fromU16(name);
        out << "  " << fromU16(state.name) << ": " << names.join(QStringLiteral(", ")) << '\n';
    }

    // Every animation is listed, even after one that cannot be played.
    out << "Animation list:\n";
    size_t totalFrames = 0;
    bool damaged = false;
    // Each animation is read in its own try so a failure is reported on its own line and the
    // listing goes on; only errors other than EmptyAnimation set damaged, and unreadable
    // animations add nothing to the frame total.
    for (size_t i = 0; i < file.animations().size(); ++i) {
        out << "  " << fromU16(file.animations()[i].name) << ": ";
        try {
            const acs::Animation animation = file.readAnimation(i);
            totalFrames += animation.frames.size();
            out << animation.frames.size() << " frames, " << transitionName(animation.transition);
            if (!animation.returnAnimation.empty())
                out << " to " << fromU16(animation.returnAnimation);
            out << '\n';
        } catch (const acs::Error& error) {
            if (error.code() == acs::ErrorCode::EmptyAnimation) {
                out << "0 frames (never played)\n";
            } else {
                out << "cannot be read [" << acs::errorCodeName(error.code()) << "]\n";
                damaged = true;
            }
        }
    }
    out << "Frames:        " << totalFrames << '\n';

    out << "Sound list:\n";
    // soundFormat can throw from the layout read or from a full decode; either is reported on the
    // sound's line and marks the file damaged.
    for (size_t i = 0; i < file.soundCount(); ++i) {
        out << "  " << i << ": ";
        try {
            out << soundFormat(file, i) << '\n';
        } catch (const acs::Error& error) {
            out << "cannot be read [" << acs::errorCodeName(error.code()) << "]\n";
            damaged = true;
        }
    }
    return damaged ? 1 : 0;
}

} // namespace tool
