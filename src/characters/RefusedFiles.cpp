/*
 * Builds the one message a user sees about character files that could not be used, and decides
 * whether the same set was already announced at a previous start. refusalMessage picks a
 * single-file sentence, or a count with the folders plus per-file details. refusalsAreNew compares
 * a SHA-256 digest of the files' paths, sizes and change times with the digest kept in a small
 * memory file, and replaces it when they differ.
 */
#include "characters/RefusedFiles.h"

#include "characters/LoadFailureText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>

namespace characters {

namespace {

// "файл", "файла" or "файлов" as Russian counts them.
QString filesWord(qsizetype count)
{
    // The word follows the last digit except in 11 to 14: 1 and 21 give файл, 3 and 22 give файла,
    // 5, 11 and 12 give файлов.
    const qsizetype lastTwo = count % 100;
    const qsizetype last = count % 10;
    if (last == 1 && lastTwo != 11)
        return QStringLiteral("файл");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral("файла");
    return QStringLiteral("файлов");
}

QString quoted(const QString& text)
{
    return u'«' + text + u'»';
}

QByteArray digestOf(const QList<RefusedFile>& files)
{
    QStringList lines;
    for (const RefusedFile& file : files) {
        const QFileInfo info(file.path);
        lines << file.path + u'\t' + QString::number(info.size()) + u'\t' +
                     QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorting makes the digest independent of the order in which the files were refused.
    lines.sort();
    // The hex SHA-256 is 64 characters, within the 128 bytes that refusalsAreNew reads back.
    return QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace

RefusalMessage refusalMessage(const QList<RefusedFile>& files)
{
    // A single file needs no details, because its path and reason fit into the sentence that
    // loadFailureMessage builds.
    if (files.size() == 1) {
        return {loadFailureMessage(files.front().path, files.front().reason + u'.'), {}};
    }
    QStringList folders;
    for (const RefusedFile& file : files) {
        if (const QString folder = QFileInfo(file.path).absolutePath(); !folders.contains(folder))
            folders << folder;
    }
    QStringList quotedFolders;
    for (const QString& folder : folders)
        quotedFolders << quoted(folder);
    const QString where = folders.size() == 1 ? QStringLiteral("из папки ") + quotedFolders.front()
                                              : QStringLiteral("из папок ") +
                                                    quotedFolders.join(QStringLiteral(", "));
    RefusalMessage message;
    message.text = QStringLiteral("Не удалось использовать %1 %2 персонажей %3.")
                       .arg(QString::number(files.size()), filesWord(files.size()), where);
    QStringList lines;
    for (const RefusedFile& file : files) {
        // With one folder the sentence already names it, so the details give bare file names; with
        // several, full paths.
        const QString name = folders.size() == 1 ? QFileInfo(file.path).fileName() : file.path;
        lines << quoted(name) + QStringLiteral(": ") + file.reason + u'.';
    }
    message.details = lines.join(u'\n');
    return message;
}

bool refusalsAreNew(const QString& memoryPath, const QList<RefusedFile>& files)
{
    // A digest of the files last announced: small however many there are.
    QByteArray announced;
    if (QFile memory(memoryPath); memory.open(QIODevice::ReadOnly))
        announced = memory.read(128).trimmed();
    // With no refusals now, the memory is deleted if it held anything, and nothing is announced.
    if (files.isEmpty()) {
        if (!announced.isEmpty())
            QFile::remove(memoryPath); // so that they are told of when they come back
        return false;
    }
    const QByteArray digest = digestOf(files);
    if (announced == digest)
        return false;
    QDir().mkpath(QFileInfo(memoryPath).absolutePath());
    QSaveFile memory(memoryPath);
    // The memory is committed only when the digest and newline were written in full, otherwise
    // QSaveFile discards it; the result is true either way, so the message is still shown.
    if (memory.open(QIODevice::WriteOnly) && memory.write(digest + '\n') == digest.size() + 1)
        memory.commit();
    return true;
}

} // namespace characters
