#include "characters/FolderWatch.h"

#include <QDir>
#include <QFileInfo>

namespace characters {

namespace {

// `folder` itself, or the nearest of its parents that exists.
QString existingFolder(const QString& folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return {};
        path = parent;
    }
    return path;
}

} // namespace

FolderWatch::FolderWatch(agent::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { notice(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { notice(); });
}

void FolderWatch::watch(const QStringList& folders, const QString& file)
{
    QStringList paths;
    for (const QString& folder : folders) {
        if (const QString existing = existingFolder(folder);
            !existing.isEmpty() && !paths.contains(existing))
            paths << existing;
    }
    // An editor that saves by replacing the file ends the watch on it: the file is watched
    // afresh every time.
    if (!file.isEmpty())
        paths << file;
    const QStringList watched = m_watcher.directories();
    QStringList gone = m_watcher.files();
    for (const QString& path : watched) {
        if (!paths.contains(path))
            gone << path;
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString& path : paths) {
        if (!watched.contains(path))
            added << path;
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void FolderWatch::notice()
{
    m_settle = m_clock.schedule(QuietMs, [this] { emit settled(); });
}

} // namespace characters
