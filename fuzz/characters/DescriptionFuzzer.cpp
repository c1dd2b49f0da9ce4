// Arbitrary bytes as a description file: the text check, decoding, both ways of splitting
// lines, and the field rules on every line.
#include "characters/DescriptionFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const QString text = characters::decodeDescription(bytes);
    // Text that passes the check holds no control character but tab and line breaks.
    if (characters::textProblem(bytes).isEmpty()) {
        for (const QChar c : text) {
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                std::abort();
        }
    }
    const QString first = characters::firstLineOf(text);
    if (first.contains(u'\r') || first.contains(u'\n'))
        std::abort();
    const QStringList lines = characters::splitLines(text);
    for (const QString& line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n'))
            std::abort();
        const QString head = characters::Head(line);
        const QString tail = characters::Tail(line);
        // Together the two fields give the line back, less the bar between them.
        if (line.contains(u'|') ? head + u'|' + tail != line : head != line || tail != line)
            std::abort();
        const characters::AnimationNames names = characters::parseAnimationLine(line);
        if (names.rest == QStringLiteral("|"))
            std::abort();
    }
    return 0;
}
