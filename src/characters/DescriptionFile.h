#pragma once
// The description file written beside each character file: line 1 holds the assistant's two
// names, line 2 its show, hide and rest animations, later lines its commands. Fields within a
// line are separated by "|". Files written on Windows (Windows-1251) keep working: bytes that
// are valid UTF-8 are read as UTF-8, anything else as Windows-1251.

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

// The whole file decoded. Throws std::runtime_error naming the file when it cannot be opened
// or read, is a folder, is larger than MaxDescriptionBytes, or is not text (textProblem()).
QString readDescription(const QString& path);
// Line 1 read alone: it ends at the first LF, and every CR before that LF is dropped.
// Throws std::runtime_error naming the file when it cannot be opened or read.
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
// Why `bytes` are not a description file's text, or empty when they are. Text holds no control
// characters but tab and the line breaks; as Windows-1251 gives every other byte a character,
// this is what tells binary garbage (NUL bytes, random bytes) from a description.
QString textProblem(QByteArrayView bytes);
QString decodeDescription(QByteArrayView bytes); // UTF-8 (BOM skipped) or Windows-1251
QString firstLineOf(const QString& text);
QStringList splitLines(const QString& text);

} // namespace characters
