#pragma once
// Notices changes in the character folders and in one file (the current character's
// description) and says so once they have settled: copying a file or an editor's save makes a
// burst of changes, answered by one settled() QuietMs after the last of them. Nothing runs
// while nothing changes.

#include "agent/Clock.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

namespace characters {

class FolderWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int QuietMs = 300;

    explicit FolderWatch(agent::Clock& clock, QObject* parent = nullptr);

    // Watches `folders` and `file` (when not empty) instead of what was watched before. A folder
    // that does not exist yet is watched through its nearest existing parent, so that creating
    // it counts as a change.
    void watch(const QStringList& folders, const QString& file);
    // A change: settled() follows QuietMs after the last one.
    void notice();

signals:
    void settled();

private:
    agent::Clock& m_clock;
    QFileSystemWatcher m_watcher;
    agent::ScheduledCall m_settle;
};

} // namespace characters
