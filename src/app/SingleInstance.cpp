#include "app/SingleInstance.h"

#include "core/SystemError.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/stat.h>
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

} // namespace

SingleInstance::SingleInstance(const QString& name) : m_name(name) {}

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
    if (m_lock->tryLock(0))
        return true;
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
