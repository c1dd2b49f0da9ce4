#pragma once
// Character files the program could not use, and what the user is told of them: one message
// however many there are, and not again at the next start for the very same files.

#include <QList>
#include <QString>

namespace characters {

struct RefusedFile
{
    QString path;   // full path of the character file
    QString reason; // in Russian, for the user
    QString detail; // the technical cause in English, for stderr and the trace
};

struct RefusalMessage
{
    QString text;    // one sentence
    QString details; // one line per file; empty when the sentence names the file itself
};

// One file: the sentence names it and its reason. Several: how many and in which folder, the
// files and their reasons in the details.
RefusalMessage refusalMessage(const QList<RefusedFile>& files);

// Whether `files` differ from those announced at the previous start (compared by path, size
// and modification time); remembers them in the file `memoryPath` for the next start. A memory
// that cannot be read or written only means the files are told of again.
bool refusalsAreNew(const QString& memoryPath, const QList<RefusedFile>& files);

} // namespace characters
