// Arbitrary bytes as a description file: decoding with the refusal of lines that are not
// text, both ways of splitting lines, and the field rules on every line.
#include "characters/DescriptionFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const characters::DescriptionText decoded = characters::decodeDescription(bytes);
    const QString& text = decoded.text;
    // What is kept holds no NUL; refused lines are named once each, in order.
    if (text.contains(QChar(u'\0')))
        std::abort();
    int previous = 0;
    for (const characters::RefusedLine& refused : decoded.refused) {
        if (refused.number <= previous || refused.code >= 0x20)
            std::abort();
        previous = refused.number;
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
