#pragma once
// The description file written beside each character file: line 1 holds the assistant's two
// names, line 2 its show, hide and rest animations, later lines its commands. Fields within a
// line are separated by "|". Files written on Windows keep working: a byte-order mark says
// UTF-8, UTF-16 LE or UTF-16 BE; without one, bytes that are valid UTF-8 are read as UTF-8,
// anything else as Windows-1251. A line that is not text is left out alone (it reads as empty,
// so the other lines keep their numbers), and the caller tells the user which it was.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace characters {

// Larger description files are refused, so a huge file cannot exhaust memory.
constexpr qint64 MaxDescriptionBytes = qint64{16} * 1024 * 1024;

// The part of `s` before its first "|"; all of `s` when it has none.
QString Head(const QString& s);
// The part of `s` after its first "|"; all of `s` when it has none.
QString Tail(const QString& s);

// programFolder + "/" + fileBase + ".txt"
QString descriptionPath(const QString& programFolder, const QString& fileBase);

// A line left out because it is not text, and the first character that made it so.
struct RefusedLine
{
    int number = 0; // counted from 1, as splitLines() counts
    char16_t code = 0;
    friend bool operator==(const RefusedLine&, const RefusedLine&) = default;
};

struct DescriptionText
{
    QString text; // decoded; every refused line is empty in it
    QList<RefusedLine> refused;
};

// The whole file decoded. Throws std::runtime_error naming the file when it cannot be opened
// or read, is a folder or is larger than MaxDescriptionBytes.
DescriptionText readDescription(const QString& path);
// What the user is told about the refused lines of the file at `path`; empty for none.
QString refusedLinesMessage(const QString& path, const QList<RefusedLine>& refused);
// Line 1 read alone: it ends at the first LF, and every CR before that LF is dropped.
// Throws like readDescription; a refused line 1 reads as empty.
QString readFirstLine(const QString& path);
// The whole file as lines ending at CR LF, LF or CR. A final line ending adds no empty line;
// an empty file has no lines. Throws like readFirstLine.
QStringList readLines(const QString& path);

struct AnimationNames
{
    QString show;
    QString hide;
    QString rest;
};
// Line 2: show = Head, hide = Head(Tail), rest = Tail(Tail), a rest of "|" becoming empty.
AnimationNames parseAnimationLine(const QString& line2);

// The steps behind the readers, on bytes already in memory.
// Decodes `bytes` and refuses the lines that are not text. Characters 0 to 32 at either end of
// a line are trimmed away for the test (a stray DOS end-of-file byte on a line of its own is a
// blank line); a line is not text when it holds a NUL or keeps a control character other than
// tab inside. As Windows-1251 gives every other byte a character, this is what tells binary
// garbage from a description.
DescriptionText decodeDescription(QByteArrayView bytes);
QString firstLineOf(const QString& text);
QStringList splitLines(const QString& text);

} // namespace characters
