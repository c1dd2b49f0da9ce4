// velmora-acs check FILE: decodes every animation, image, region and sound and lists the
// problems found, each with its error code. Exit status 0 only for a clean file. What players
// skip or never read (an image index beyond the list, a missing return animation, stray bytes
// after a sound's data, an animation without frames, a sound in a codec that cannot be decoded)
// is listed as notes.

#include "Command.h"
#include "ToolSupport.h"
#include "codec/LibraryDecoder.h"

#include <QTextStream>

namespace tool {
// Four passes run in a fixed order: animations, state references, images, sounds. Each item is
// read inside its own try, so one failure is listed and counted and the pass goes on to the next
// item. Only problems decide the exit status; notes are counted for the summary line alone.
int runCheck(const QStringList& args)
{
    const Arguments arguments(args, withLimitOptions({}));
    arguments.requireCount(1);
    const acs::CharacterFile file = openCharacter(arguments);
    QTextStream out(stdout);
    int problems = 0;
    int notes = 0;
    const auto problem = [&](const acs::Error& error) {
        out << "problem: " << error.what() << " [" << acs::errorCodeName(error.code()) << "]\n";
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
            // An empty return name means the animation has none and is not looked up; any other
            // name is looked up with findAnimation, the same lookup the state pass uses.
            if (!animation.returnAnimation.empty() &&
                !file.findAnimation(animation.returnAnimation))
                note(QStringLiteral("animation %1: return animation \"%2\" does not exist")
                         .arg(name, fromU16(animation.returnAnimation)));
            for (size_t f = 0; f < animation.frames.size(); ++f) {
                const acs::Frame& frame = animation.frames[f];
                for (const auto& image : frame.images) {
                    // Indices start at 0, so an index equal to imageCount is already out of range:
                    // with 12 images, index 12 is noted.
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
            // readAnimation throws EmptyAnimation for an animation with no frames; that case
            // becomes a note, not a problem, and its name comes from the directory entry because
            // no Animation was returned.
            if (error.code() == acs::ErrorCode::EmptyAnimation)
                note(QStringLiteral("animation %1 has no frames and is never played")
                         .arg(fromU16(file.animations()[i].name)));
            else
                problem(error);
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
            // The decoded image is discarded; the read is done only to see whether it throws.
            file.readImage(i);
        } catch (const acs::Error& error) {
            problem(error);
        }
    }
    for (size_t i = 0; i < file.soundCount(); ++i) {
        try {
            const acs::WaveLayout layout = file.readSoundLayout(i);
            if (layout.strayBytes > 0)
                note(QStringLiteral("sound %1: %2 stray bytes after the data chunk")
                         .arg(i)
                         .arg(layout.strayBytes));
            // An encoding no codec handles is noted and skipped with continue, so decodeSound is
            // never called on it and it cannot turn into a problem.
            if (!codec::canDecode(layout.encoding)) {
                note(QStringLiteral("sound %1: in %2, which cannot be decoded: it stays silent")
                         .arg(i)
                         .arg(QString::fromStdString(acs::encodingName(layout.encoding))));
                continue;
            }
            // Decoding the whole sound is what finds a damaged payload; the samples themselves are
            // discarded.
            file.decodeSound(i, codec::decodeSound);
        } catch (const acs::Error& error) {
            problem(error);
        }
    }
    out << (problems == 0 ? "clean" : "damaged") << ": " << problems << " problems, " << notes
        << " notes\n";
    // Exit 1 as soon as one problem was found, however many notes there were.
    return problems == 0 ? 0 : 1;
}

} // namespace tool
