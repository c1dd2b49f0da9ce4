#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

namespace {

// The socket's address; none when the path does not fit one.
std::optional<sockaddr_un> addressOf(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return address;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_lock(std::make_unique<QLockFile>(
                           QDir(lockFolder()).filePath(name + QStringLiteral(".lock")))),
      m_socketPath(QDir(lockFolder()).filePath(name + QStringLiteral(".socket")))
{
    // Never stale by age: only a lock whose process is gone is taken over.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_socket < 0)
        return;
    m_requests.reset();
    ::close(m_socket);
    QFile::remove(m_socketPath);
}

bool SingleInstance::acquire()
{
    if (m_lock->isLocked())
        return true;
    if (!m_lock->tryLock(0))
        return false;
    listen();
    return true;
}

void SingleInstance::listen()
{
    const auto address = addressOf(m_socketPath);
    if (!address)
        return; // a second start then finds no one to ask, and ends all the same
    // Whoever held the lock before is gone: its socket is left over.
    ::unlink(address->sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    m_socket = fd;
    m_requests = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_requests.get(), &QSocketNotifier::activated, this, &SingleInstance::takeRequests);
}

void SingleInstance::takeRequests()
{
    // A connection is the whole request.
    bool asked = false;
    for (int connection; (connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        ::close(connection);
        asked = true;
    }
    if (asked)
        emit showRequested();
}

bool SingleInstance::askToShow() const
{
    const auto address = addressOf(m_socketPath);
    if (!address)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool asked =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    ::close(fd);
    return asked;
}

QString SingleInstance::lockFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    // Never the shared temporary folder, where another user could take the name first and
    // keep this user's program from starting: a folder of this user's own.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QString folder = cache + QStringLiteral("/velmora");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace app
