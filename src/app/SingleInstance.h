#pragma once
// One running program per user: a lock named "Tavrix" in the user's runtime folder (without a
// private one, in $XDG_CACHE_HOME/velmora, made private to the user), held until the process
// ends. The lock is the kernel's (flock) on that file, so it goes with the process however the
// process ends: a file left behind by a process that died, whatever it holds, does not block a
// new start, and taking the lock writes nothing that has to reach the disk first. The lock is
// never made in a folder other users can write, where another user could hold the name first.
//
// Beside the lock the running program listens on a local socket: a second start connects to
// it to ask for the settings window, and then ends. The lock alone decides who runs.

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace app {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process now holds the lock, and then listens for requests; false when
    // another instance holds it. Throws std::runtime_error with a Russian message saying why
    // and where when the lock cannot be made or taken.
    bool acquire();
    // From a second start: asks the running instance to show its settings window. False when
    // none listens.
    bool askToShow() const;

    // The folder of the lock; throws as acquire() does when there is no private folder.
    static QString lockFolder();

signals:
    void showRequested();

private:
    QString socketPath() const;
    void listen();
    void takeRequests();

    // Takes the lock on the file at `path`; false when another process holds it.
    bool lock(const QString& path);

    QString m_name;
    QString m_lockPath; // the file this instance holds the lock on
    int m_lock = -1;
    QString m_socketPath; // where this instance listens, once it holds the lock
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_requests;
};

} // namespace app
