/*
 * Reads a character's description file and turns it into text. The raw bytes are decoded by
 * byte-order mark, by UTF-8 validity or else as Windows-1251, then split at CR LF, LF or CR; each
 * line that is not text is blanked and recorded with its number and the character that
 * disqualified it. readDescription opens the file, bounds the read and hands the bytes to
 * decodeDescription, and readFirstLine and readLines cut the result with firstLineOf and
 * splitLines. Head and Tail split one line at its first bar, and parseAnimationLine applies them
 * twice. refusedLinesMessage turns the recorded refusals into one sentence for the user.
 */
#include "characters/DescriptionFile.h"

#include "core/BoundedRead.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace characters {

namespace {

// The field separator Head and Tail split at; only its first occurrence in a string counts.
const QChar Separator = u'|';

// Windows-1251 bytes 0x80..0xFF. 0x98 has no character; it maps to U+0098 as Windows does.
constexpr std::array<char16_t, 128> Cp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF. Windows-1251 Cyrillic text almost never passes this test.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // An ASCII byte stands alone; any other lead byte decides how many continuation bytes
        // follow and may narrow the range of the first one.
        const auto lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int continuation = 0;
        uint8_t low = 0x80; // allowed range of the first continuation byte
        uint8_t high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form of an
        // ASCII character.
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            // After 0xE0 the first continuation must be at least 0xA0, or the sequence would be an
            // overlong form; after 0xED it must be at most 0x9F, or it would encode a surrogate
            // U+D800..U+DFFF.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            // 0xF0 needs at least 0x90 to rule out an overlong four-byte form, and 0xF4 allows at
            // most 0x8F so that nothing passes U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // A continuation byte 0x80..0xBF where a lead is expected, or a lead from 0xF5 up,
            // fails the whole input.
            return false;
        }
        // The sequence must fit before the end: with 3 bytes, a three-byte lead at index 1 leaves
        // 3 - 1 = 2 bytes, which is not more than its 2 continuations, so a truncated tail fails.
        if (size - i <= continuation)
            return false;
        for (int k = 1; k <= continuation; ++k) {
            const auto byte = static_cast<uint8_t>(bytes[i + k]);
            // Only the first continuation byte has the narrowed range; the later ones accept all
            // of 0x80..0xBF.
            const uint8_t min = k == 1 ? low : 0x80;
            const uint8_t max = k == 1 ? high : 0xBF;
            if (byte < min || byte > max)
                return false;
        }
        i += continuation + 1;
    }
    return true;
}

QString decodeCp1251(QByteArrayView bytes)
{
    // One character per byte, so the string has exactly the byte count and the loop writes every
    // uninitialized slot.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    // Bytes below 0x80 map to themselves; the rest index the table from 0, so byte 0xC0 reads
    // entry 0x40.
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        *out++ = byte < 0x80 ? QChar(byte) : QChar(Cp1251High[byte - 0x80]);
    }
    return text;
}

// A byte-order mark names the encoding (UTF-8, UTF-16 or UTF-32, as Windows Notepad saves
// "Unicode"); without one, UTF-8 when the bytes are valid UTF-8, else Windows-1251.
QString decodeText(QByteArrayView bytes)
{
    // encodingForData reports only an encoding named by a leading byte-order mark; without one it
    // yields nothing and the choice falls to the last line.
    const auto marked = QStringConverter::encodingForData(bytes);
    // A UTF-8 mark is trusted only when the whole input, mark included, is valid UTF-8; otherwise
    // the bytes, mark and all, go to the Windows-1251 decoder below, while UTF-16 and UTF-32 marks
    // are taken as they are.
    if (marked && (*marked != QStringConverter::Utf8 || isValidUtf8(bytes))) {
        QStringDecoder decoder(*marked); // drops the mark
        return decoder.decode(bytes);
    }
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeCp1251(bytes);
}

// Characters 0 to 32, the control characters and the space, count as padding that nonTextCode
// strips before looking inside a line.
bool isTrimmed(QChar c)
{
    return c.unicode() <= 32;
}

// The control character that makes `line` no text: a NUL anywhere, or a control character
// other than tab between its first and last character above 32.
std::optional<char16_t> nonTextCode(QStringView line)
{
    // The NUL test covers the whole line first, because the trimming below would otherwise strip a
    // NUL at either end and let it pass.
    if (line.contains(QChar(u'\0')))
        return u'\0';
    qsizetype first = 0;
    qsizetype last = line.size();
    // first and last close in from both ends; a line of nothing but padding leaves an empty slice,
    // so a lone byte 0x1A passes as a blank line.
    while (first < last && isTrimmed(line[first]))
        ++first;
    while (last > first && isTrimmed(line[last - 1]))
        --last;
    for (const QChar c : line.sliced(first, last - first)) {
        // Tab stays allowed inside a line; any other code below 0x20 is returned, so a line a,
        // 0x01, b yields 0x01.
        if (c.unicode() < 0x20 && c != u'\t')
            return c.unicode();
    }
    return std::nullopt;
}

// Every read failure ends here as a std::runtime_error whose Russian text names the path and the
// problem.
[[noreturn]] void throwReadError(const QString& path, const QString& problem)
{
    throw std::runtime_error(
        QStringLiteral("Не удалось прочитать файл «%1»: %2.").arg(path, problem).toStdString());
}

QString problemText(const QFile& file)
{
    // Maps the error QFile was left with after a failed open or read to a Russian phrase;
    // PermissionsError and an unreadable existing file both read as no access.
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("нет доступа");
    case QFileDevice::OpenError:
        // QFile reports a refused open as OpenError; the file's permissions tell which it was.
        if (QFileInfo info(file.fileName()); info.exists() && !info.isReadable())
            return QStringLiteral("нет доступа");
        return QStringLiteral("файл не открывается (%1)").arg(file.errorString());
    default:
        return QStringLiteral("ошибка чтения (%1)").arg(file.errorString());
    }
}

} // namespace

DescriptionText readDescription(const QString& path)
{
    // A folder is refused before opening, so the user is told that cause rather than a generic
    // open error.
    if (QFileInfo(path).isDir())
        throwReadError(path, QStringLiteral("это папка, а не файл"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwReadError(path, problemText(file));
    // Read one byte past the limit, so a file that grows or reports no size is caught too.
    const QByteArray bytes = core::readAtMost(file, MaxDescriptionBytes);
    // The read error is checked before the size, so a failing device is reported as such even when
    // some bytes arrived.
    if (file.error() != QFileDevice::NoError)
        throwReadError(path, problemText(file));
    // More bytes than the limit means the file is too large; the message gives the limit in MiB,
    // 16 for 16 * 1024 * 1024 bytes.
    if (bytes.size() > MaxDescriptionBytes)
        throwReadError(path, QStringLiteral("файл больше %1 МиБ").arg(MaxDescriptionBytes >> 20));
    return decodeDescription(bytes);
}

QString refusedLinesMessage(const QString& path, const QList<RefusedLine>& refused)
{
    // With nothing refused there is nothing to say, and the caller gets an empty string.
    if (refused.isEmpty())
        return {};
    const RefusedLine& first = refused.front();
    // The code is shown as at least two upper-case hex digits: 0 becomes 00 and 0x1b becomes 1B.
    const QString code = QString::number(first.code, 16).rightJustified(2, u'0').toUpper();
    // Only the first refusal is described; with several, the sentence turns plural and still names
    // just the first line and its code.
    if (refused.size() == 1)
        return QStringLiteral("В файле «%1» пропущена строка %2: это не текст (байт 0x%3).")
            .arg(path, QString::number(first.number), code);
    return QStringLiteral("В файле «%1» пропущены строки, которые не текст (первая из них — "
                          "строка %2, байт 0x%3).")
        .arg(path, QString::number(first.number), code);
}

// Head and Tail split at the first bar only, so "a|b|c" gives a and b|c; without a bar each
// returns the whole string.
QString Head(const QString& s)
{
    const auto bar = s.indexOf(Separator);
    return bar < 0 ? s : s.left(bar);
}

QString Tail(const QString& s)
{
    const auto bar = s.indexOf(Separator);
    return bar < 0 ? s : s.mid(bar + 1);
}

QString descriptionPath(const QString& programFolder, const QString& fileBase)
{
    return programFolder + u'/' + fileBase + QStringLiteral(".txt");
}

DescriptionText decodeDescription(QByteArrayView bytes)
{
    // The whole input is decoded before splitting, so line breaks are found among characters, not
    // bytes, which is what lets UTF-16 input be split.
    const QString decoded = decodeText(bytes);
    DescriptionText result;
    result.text.reserve(decoded.size());
    // number starts at 1 and rises once per line break, refused line or not, so it matches the
    // numbering of splitLines.
    int number = 1;
    const auto size = decoded.size();
    qsizetype start = 0;
    while (start <= size) {
        qsizetype end = start;
        while (end < size && decoded[end] != u'\n' && decoded[end] != u'\r')
            ++end;
        const QStringView line = QStringView(decoded).sliced(start, end - start);
        // A refused line adds nothing, but its break is still copied below, so it reads as an
        // empty line and later lines keep their numbers.
        if (const auto code = nonTextCode(line)) {
            result.refused.append({number, *code});
        } else {
            result.text += line;
        }
        if (end == size)
            break;
        // CR LF, LF or CR ends the line; the break itself is kept.
        const qsizetype breakLength =
            decoded[end] == u'\r' && end + 1 < size && decoded[end + 1] == u'\n' ? 2 : 1;
        // CR followed by LF is one break of length 2; LF followed by CR counts as two breaks, so
        // the number rises twice.
        result.text += QStringView(decoded).sliced(end, breakLength);
        start = end + breakLength;
        ++number;
    }
    return result;
}

QString firstLineOf(const QString& text)
{
    const auto lf = text.indexOf(u'\n');
    QString line = lf < 0 ? text : text.left(lf);
    line.remove(u'\r');
    return line;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const auto size = text.size();
    // i skips the LF of a CR LF pair, so the pair does not close an extra empty line.
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QString readFirstLine(const QString& path)
{
    // Both readers go through readDescription and drop its list of refused lines, so refused lines
    // reach them only as empty ones.
    return firstLineOf(readDescription(path).text);
}

QStringList readLines(const QString& path)
{
    return splitLines(readDescription(path).text);
}

AnimationNames parseAnimationLine(const QString& line2)
{
    const QString tail = Tail(line2);
    AnimationNames names{Head(line2), Head(tail), Tail(tail)};
    // For "wave|bye||" the tail is "bye||", so hide is bye and rest is the lone bar, which is
    // cleared here to empty.
    if (names.rest == QStringLiteral("|"))
        names.rest.clear();
    return names;
}

} // namespace characters
