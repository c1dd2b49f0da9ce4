/*
 * Picks character files out of a drag's URLs and accepts or ignores the drop event by whether any
 * were found.
 */
#include "core/DroppedFiles.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace core {

QStringList droppedCharacterFiles(const QMimeData& data)
{
    static const QString suffix = QStringLiteral(".acs");
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QString name = QFileInfo(path).fileName();
        // A name must have something before the suffix, so a bare ".acs" is left out, as are names
        // starting with a dot.
        if (name.size() > suffix.size() && !name.startsWith(u'.') &&
            name.endsWith(suffix, Qt::CaseInsensitive))
            files << path;
    }
    return files;
}

QStringList takeCharacterFiles(QDropEvent& event)
{
    QStringList files = event.mimeData() ? droppedCharacterFiles(*event.mimeData()) : QStringList();
    if (files.isEmpty()) {
        event.ignore();
        return files;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return files;
}

} // namespace core
