#include "characters/FolderWatch.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <utility>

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

// The character and description files of `folders`, each with its size and time of change.
QStringList characterFilesState(const QStringList& folders)
{
    QStringList state;
    for (const QString& folder : folders) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(
                 QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            // By suffix, not by QDir's name filters: those are regular expressions, and
            // compiling them keeps half a megabyte of PCRE2 in memory for nothing else.
            const QString name = file.fileName();
            if (!name.endsWith(QStringLiteral(".acs"), Qt::CaseInsensitive) &&
                !name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
                continue;
            state << file.absoluteFilePath() + u'\t' + QString::number(file.size()) + u'\t' +
                         QString::number(file.lastModified().toMSecsSinceEpoch());
        }
    }
    return state;
}

} // namespace

FolderWatch::FolderWatch(core::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { notice(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { notice(); });
}

void FolderWatch::watch(const QStringList& folders, const QString& file)
{
    m_folders = folders;
    m_file = file;
    if (!std::exchange(m_started, true))
        m_seen = characterFilesState(folders);
    watchPaths();
}

void FolderWatch::watchPaths()
{
    QStringList paths;
    for (const QString& folder : m_folders) {
        if (const QString existing = existingFolder(folder);
            !existing.isEmpty() && !paths.contains(existing))
            paths << existing;
    }
    // An editor that saves by replacing the file ends the watch on it: the file is watched
    // afresh every time.
    if (!m_file.isEmpty())
        paths << m_file;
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
    m_settle = m_clock.schedule(QuietMs, [this] { settle(); });
}

void FolderWatch::settle()
{
    watchPaths();
    QStringList state = characterFilesState(m_folders);
    if (state == m_seen)
        return;
    m_seen = std::move(state);
    emit settled();
}

} // namespace characters
