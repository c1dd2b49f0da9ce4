#pragma once
// One running program per user: a lock named "Tavrix" in the user's runtime folder (without a
// private one, in $XDG_CACHE_HOME/velmora, made private to the user), held until the process
// ends. A lock left behind by a process that died does not block a new start. The lock is
// never made in a folder other users can write, where another user could hold the name first.

#include <QLockFile>
#include <QString>
#include <memory>

namespace app {

class SingleInstance
{
public:
    explicit SingleInstance(const QString& name);
    // True when this process now holds the lock; false when another instance holds it. Throws
    // std::runtime_error with a Russian message saying why and where when the lock cannot be
    // made or taken.
    bool acquire();

    // The folder of the lock; throws as acquire() does when there is no private folder.
    static QString lockFolder();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace app
