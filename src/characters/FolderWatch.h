#pragma once
// Notices changes in the character folders and in one file (the current character's
// description) and says so once they have settled: copying a file or an editor's save makes a
// burst of changes, answered by one settled() QuietMs after the last of them. Changes to other
// files of the folders (a trace written there, an editor's backup) are let pass: following
// them would write the trace again and never settle. Nothing runs while nothing changes.

#include "core/Clock.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

namespace characters {

class FolderWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int QuietMs = 300;

    explicit FolderWatch(core::Clock& clock, QObject* parent = nullptr);

    // Watches `folders` and `file` (when not empty) instead of what was watched before. A folder
    // that does not exist yet is watched through its nearest existing parent, so that creating
    // it counts as a change. The first call notes the folders' character and description files
    // as they are: call it before reading them.
    void watch(const QStringList& folders, const QString& file);
    // A change: settled() follows QuietMs after the last one, when the folders' character or
    // description files have changed since the previous settled() or the first watch(). A
    // folder made meanwhile is watched from then on.
    void notice();

signals:
    void settled();

private:
    void settle();
    void watchPaths();

    core::Clock& m_clock;
    QStringList m_folders;
    QString m_file;
    QStringList m_seen; // the files that count, with their sizes and times
    bool m_started = false;
    QFileSystemWatcher m_watcher;
    core::ScheduledCall m_settle;
};

} // namespace characters
