#include "characters/CharacterInstaller.h"

#include "characters/Catalogue.h"
#include "core/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>

namespace characters {

namespace {

namespace fs = std::filesystem;

// A file descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes it now, for the error a close can report (a write the file system took late).
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

// The copy being written: removed unless it has been renamed into place.
class PartialFile
{
public:
    explicit PartialFile(QByteArray path) : m_path(std::move(path)) {}
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile()
    {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    const QByteArray& path() const { return m_path; }
    void keep() { m_path.clear(); }

private:
    QByteArray m_path;
};

[[noreturn]] void fail(const InstallPlan& plan, int error, const QString& subject)
{
    throw std::runtime_error(
        QStringLiteral("Не удалось скопировать персонажа из файла «%1» в папку «%2»: %3.")
            .arg(plan.source, QFileInfo(plan.target).absolutePath(),
                 core::reportedSystemError(error, subject))
            .toStdString());
}

// A new, hidden file beside `target` whose name the catalogue and the folder watch pass over
// (it does not end in ".acs"), made with the permissions new files get.
Descriptor createPartial(const InstallPlan& plan, QByteArray& path)
{
    const QFileInfo target(plan.target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = QFile::encodeName(
            target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.' +
            QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part"));
        Descriptor fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    return Descriptor(-1);
}

// Writes all of `bytes`, going on after interruptions and short writes. False with errno set.
bool writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace

CharacterInstaller::CharacterInstaller(QString folder, uint16_t languageId)
    : m_folder(std::move(folder)), m_languageId(languageId)
{
}

InstallPlan CharacterInstaller::plan(const QString& source) const
{
    InstallPlan plan;
    plan.source = source;
    plan.target = QDir(m_folder).filePath(QFileInfo(source).fileName());
    auto name = readCharacterFileName(source, m_languageId);
    if (auto* refused = std::get_if<RefusedFile>(&name)) {
        plan.refusal = std::move(*refused);
        return plan;
    }
    plan.characterName = std::get<QString>(std::move(name));
    std::error_code error;
    const fs::path target = QFileInfo(plan.target).filesystemFilePath();
    if (!fs::exists(fs::symlink_status(target, error)))
        plan.kind = InstallPlan::Kind::Copy;
    else if (fs::equivalent(QFileInfo(source).filesystemFilePath(), target, error))
        plan.kind = InstallPlan::Kind::AlreadyThere;
    else
        plan.kind = InstallPlan::Kind::Replace;
    return plan;
}

void CharacterInstaller::install(const InstallPlan& plan) const
{
    std::error_code made;
    fs::create_directories(QFileInfo(m_folder).filesystemFilePath(), made);
    if (made)
        fail(plan, made.value(), m_folder);

    Descriptor source(::open(QFile::encodeName(plan.source).constData(), O_RDONLY | O_CLOEXEC));
    if (!source.valid())
        fail(plan, errno, plan.source);
    QByteArray partialPath;
    Descriptor copy = createPartial(plan, partialPath);
    if (!copy.valid())
        fail(plan, errno, m_folder);
    PartialFile partial(partialPath);

    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(plan, errno, plan.source);
        if (got == 0)
            break;
        if (!writeAll(copy.get(), buffer.data(), size_t(got)))
            fail(plan, errno, m_folder);
    }
    // On the disk before it takes the name: after a crash the folder holds the old file or
    // the whole new one.
    if (::fsync(copy.get()) != 0 || copy.close() != 0)
        fail(plan, errno, m_folder);
    if (::rename(partial.path().constData(), QFile::encodeName(plan.target).constData()) != 0)
        fail(plan, errno, plan.target);
    partial.keep();
}

} // namespace characters
