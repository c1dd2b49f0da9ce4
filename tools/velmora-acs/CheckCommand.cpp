// velmora-acs check FILE: decodes every animation, image, region and sound header and lists
// the problems found. Exit status 0 only for a clean file. References that players skip (an
// image index beyond the list, a missing return animation) are listed as notes.

#include "Command.h"
#include "ToolSupport.h"

#include <QTextStream>
#include <cstring>
#include <span>

namespace tool {
namespace {

uint32_t le32(std::span<const uint8_t> b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

uint16_t le16(std::span<const uint8_t> b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// Checks a RIFF/WAVE header: chunks inside the file, a PCM or Microsoft ADPCM format, data.
QString waveProblem(std::span<const uint8_t> bytes)
{
    constexpr uint16_t Pcm = 1;
    constexpr uint16_t MsAdpcm = 2;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return QStringLiteral("not a RIFF/WAVE file");
    bool haveFormat = false;
    bool haveData = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = le32(bytes, at + 4);
        if (size > bytes.size() - at - 8)
            return QStringLiteral("chunk at %1 runs past the end").arg(at);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (size < 16)
                return QStringLiteral("format chunk too short");
            const uint16_t tag = le16(bytes, at + 8);
            const uint16_t channels = le16(bytes, at + 10);
            const uint32_t rate = le32(bytes, at + 12);
            if (tag != Pcm && tag != MsAdpcm)
                return QStringLiteral("format tag %1 (neither PCM nor Microsoft ADPCM)").arg(tag);
            if (channels == 0 || rate == 0)
                return QStringLiteral("%1 channels at %2 Hz").arg(channels).arg(rate);
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            haveData = true;
        }
        at += 8 + size + (size & 1);
    }
    if (!haveFormat)
        return QStringLiteral("no format chunk");
    if (!haveData)
        return QStringLiteral("no data chunk");
    return {};
}

} // namespace

int runCheck(const QStringList& args)
{
    const Arguments arguments(args, {});
    arguments.requireCount(1);
    const acs::CharacterFile file = openCharacter(arguments.positional(0, "FILE"));
    QTextStream out(stdout);
    int problems = 0;
    int notes = 0;
    const auto problem = [&](const QString& text) {
        out << "problem: " << text << '\n';
        ++problems;
    };
    const auto note = [&](const QString& text) {
        out << "note: " << text << '\n';
        ++notes;
    };

    for (size_t i = 0; i < file.animations().size(); ++i) {
        try {
            const acs::Animation animation = file.readAnimation(i);
            const QString name = fromU16(animation.name);
            if (!animation.returnAnimation.empty() &&
                !file.findAnimation(animation.returnAnimation))
                note(QStringLiteral("animation %1: return animation \"%2\" does not exist")
                         .arg(name, fromU16(animation.returnAnimation)));
            for (size_t f = 0; f < animation.frames.size(); ++f) {
                const acs::Frame& frame = animation.frames[f];
                for (const auto& image : frame.images) {
                    if (image.imageIndex >= file.imageCount())
                        note(QStringLiteral("animation %1 frame %2: image %3 does not exist")
                                 .arg(name)
                                 .arg(f)
                                 .arg(image.imageIndex));
                }
                for (const auto& overlay : frame.overlays) {
                    if (overlay.imageIndex >= file.imageCount())
                        note(
                            QStringLiteral("animation %1 frame %2: overlay image %3 does not exist")
                                .arg(name)
                                .arg(f)
                                .arg(overlay.imageIndex));
                }
            }
        } catch (const acs::Error& error) {
            problem(QString::fromStdString(error.what()));
        }
    }
    for (const auto& state : file.info().states) {
        for (const auto& name : state.animations) {
            if (!file.findAnimation(name))
                note(QStringLiteral("state %1: animation \"%2\" does not exist")
                         .arg(fromU16(state.name), fromU16(name)));
        }
    }
    for (size_t i = 0; i < file.imageCount(); ++i) {
        try {
            file.readImage(i);
        } catch (const acs::Error& error) {
            problem(QString::fromStdString(error.what()));
        }
    }
    for (size_t i = 0; i < file.soundCount(); ++i) {
        try {
            const QString wave = waveProblem(file.readSound(i));
            if (!wave.isEmpty())
                problem(QStringLiteral("sound %1: %2").arg(i).arg(wave));
        } catch (const acs::Error& error) {
            problem(QString::fromStdString(error.what()));
        }
    }
    out << (problems == 0 ? "clean" : "damaged") << ": " << problems << " problems, " << notes
        << " notes\n";
    return problems == 0 ? 0 : 1;
}

} // namespace tool
