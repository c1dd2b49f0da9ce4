#pragma once
// One running program per user: a lock named "Tavrix" in the user's runtime folder (without a
// private one, in $XDG_CACHE_HOME/velmora, made private to the user), held until the process
// ends. A lock left behind by a process that died does not block a new start. The lock is
// never made in a folder other users can write, where another user could hold the name first.
//
// Beside the lock the running program listens on a local socket: a second start connects to
// it to ask for the settings window, and then ends. The lock alone decides who runs.

#include <QLockFile>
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

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QString m_socketPath; // where this instance listens, once it holds the lock
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_requests;
};

} // namespace app
