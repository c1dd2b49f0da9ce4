#include "app/SingleInstance.h"

#include "core/SystemError.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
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
    if (m_socket >= 0) {
        m_requests.reset();
        ::close(m_socket);
        QFile::remove(m_socketPath);
    }
    if (m_lock >= 0) {
        // Removed while still held: a start that opened the file before finds it gone after
        // taking the lock, and makes a new one.
        ::unlink(QFile::encodeName(m_lockPath).constData());
        ::close(m_lock);
    }
}

bool SingleInstance::acquire()
{
    if (m_lock >= 0)
        return true;
    const QString folder = lockFolder();
    const QString path = QDir(folder).filePath(m_name + QStringLiteral(".lock"));
    if (!lock(path))
        return false;
    m_socketPath = QDir(folder).filePath(m_name + QStringLiteral(".socket"));
    listen();
    return true;
}

bool SingleInstance::lock(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int error = errno;
            fail(QStringLiteral("не удалось создать файл блокировки «%1» (%2)")
                     .arg(path, core::reportedSystemError(error, path)));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return false;
            fail(QStringLiteral("не удалось заблокировать файл «%1» (%2)")
                     .arg(path, core::reportedSystemError(error, path)));
        }
        // The holder before may have removed the file between the open and the lock: a lock on
        // a file no longer there keeps no one out, so the name is locked afresh.
        struct stat held = {};
        struct stat named = {};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_lock = fd;
            m_lockPath = path;
            break;
        }
        ::close(fd);
    }
    // Who holds it, for a person looking at the file; nothing reads it back.
    const QByteArray holder = QByteArray::number(::getpid()) + '\n';
    if (::ftruncate(m_lock, 0) == 0) {
        [[maybe_unused]] const auto written =
            ::write(m_lock, holder.constData(), static_cast<size_t>(holder.size()));
    }
    return true;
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
