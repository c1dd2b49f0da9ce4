#pragma once
// One running program per user: a lock named "Tavrix" in the user's runtime folder (without
// one, in $XDG_CACHE_HOME/velmora, private to the user), held until the process ends. A lock left behind by a process that died does not block a new start.

#include <QLockFile>
#include <QString>
#include <memory>

namespace app {

class SingleInstance
{
public:
    explicit SingleInstance(const QString& name);
    // True when this process now holds the lock; false when another instance holds it.
    bool acquire();

    static QString lockFolder();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace app
