#pragma once
// The end of the desktop session: the session manager's request, or SIGTERM, SIGHUP or SIGINT.
// Each is turned into one Qt signal on the UI thread, so the program can close as its dismiss
// button does. The session manager is told never to start the program again itself.

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace app {

class SessionEnd : public QObject
{
    Q_OBJECT
public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

signals:
    void ending();

private:
    void readSignal();
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace app
