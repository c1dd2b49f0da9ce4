#include "app/SingleInstance.h"

#include "core/SystemError.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

namespace {

[[noreturn]] void fail(const QString& problem)
{
    throw std::runtime_error(
        (QStringLiteral("Программа не запущена: ") + problem + u'.').toStdString());
}

// A folder of this user's own that nobody else can write: a symbolic link, a folder of
// another owner or one open to others' writing is not.
bool isPrivateFolder(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether the process that wrote the lock is gone from this machine.
bool holderIsGone(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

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

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name)
{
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
    if (m_lock && m_lock->isLocked())
        return true;
    const QString folder = lockFolder();
    const QString path = QDir(folder).filePath(m_name + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(path);
    // Never stale by age: only a lock whose process is gone is taken over.
    m_lock->setStaleLockTime(0);
    errno = 0;
    if (m_lock->tryLock(0)) {
        m_socketPath = QDir(folder).filePath(m_name + QStringLiteral(".socket"));
        listen();
        return true;
    }
    int error = errno;
    if (m_lock->error() == QLockFile::LockFailedError) {
        if (!holderIsGone(*m_lock))
            return false;
        // A lock of a process that died, which could not be removed.
        if (error == 0 && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            error = errno;
        fail(QStringLiteral("файл блокировки «%1» оставлен завершившейся программой, и его "
                            "не удаётся удалить (%2)")
                 .arg(path, core::reportedSystemError(error, path)));
    }
    if (error == 0 && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        error = errno;
    fail(QStringLiteral("не удалось создать файл блокировки «%1» (%2)")
             .arg(path, core::reportedSystemError(error, path)));
}

QString SingleInstance::socketPath() const
{
    return m_socketPath.isEmpty() ? QDir(lockFolder()).filePath(m_name + QStringLiteral(".socket"))
                                  : m_socketPath;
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
    std::optional<sockaddr_un> address;
    try {
        address = addressOf(socketPath());
    } catch (const std::exception&) {
        return false; // no private folder: no one to ask there
    }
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
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !QDir::isRelativePath(runtime) && isPrivateFolder(runtime) &&
        ::access(QFile::encodeName(runtime).constData(), W_OK) == 0)
        return runtime;
    // Never a shared folder, where another user could take the name first and keep this
    // user's program from starting: a folder of this user's own.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache))
        cache = settings::userHome() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/velmora");
    errno = 0;
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("не удалось создать папку «%1» для файла блокировки (%2)")
                 .arg(folder, core::reportedSystemError(errno, folder)));
    struct stat status = {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid())
        fail(QStringLiteral("папка «%1» для файла блокировки принадлежит другому пользователю "
                            "или не является папкой")
                 .arg(folder));
    if (::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
        fail(QStringLiteral("не удалось закрыть папку «%1» для других пользователей (%2)")
                 .arg(folder, core::reportedSystemError(errno, folder)));
    return folder;
}

} // namespace app
