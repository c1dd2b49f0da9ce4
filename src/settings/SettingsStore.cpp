#include "settings/SettingsStore.h"

#include "core/BoundedRead.h"
#include "core/ErrorGuard.h"
#include "core/SystemError.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace settings {

namespace {

[[noreturn]] void throwWriteError(const QString& path, const QString& problem)
{
    throw std::runtime_error(QStringLiteral("Не удалось сохранить настройки в файл «%1»: %2.")
                                 .arg(path, problem)
                                 .toStdString());
}

// The file's bytes, or an explanation of why they cannot be had. A missing file is empty.
struct FileContent
{
    QByteArray bytes;
    QString problem;
};

FileContent readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (QFileInfo(path).isDir())
        return {{}, QStringLiteral("на его месте папка")};
    // Read often, so said without a line on stderr each time; a write names the problem.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("файл не читается (%1)").arg(core::systemErrorText(errno))};
    FileContent content{core::readAtMost(file, MaxSettingsFileBytes), {}};
    if (file.error() != QFileDevice::NoError)
        return {{}, QStringLiteral("файл не читается (%1)").arg(core::systemErrorText(errno))};
    if (content.bytes.size() > MaxSettingsFileBytes)
        return {{}, QStringLiteral("файл больше %1 МиБ").arg(MaxSettingsFileBytes >> 20)};
    return content;
}

} // namespace

QString userHome()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && !QDir::isRelativePath(home))
        return QDir::cleanPath(home);
    // Without HOME (a service, a stripped environment) the account's own home, as Qt and GLib
    // do for their paths; never the root folder.
    if (const passwd* account = ::getpwuid(::getuid());
        account && account->pw_dir && account->pw_dir[0] == '/')
        return QDir::cleanPath(QFile::decodeName(account->pw_dir));
    return QDir::rootPath();
}

QString userConfigHome()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        return userHome() + QStringLiteral("/.config");
    return configHome;
}

SettingsStore::SettingsStore() : SettingsStore(defaultFilePath()) {}

SettingsStore::SettingsStore(QString filePath) : m_path(std::move(filePath)) {}

QString SettingsStore::defaultFilePath()
{
    return userConfigHome() + QStringLiteral("/velmora/settings.reg");
}

std::shared_ptr<const SettingsDocument> SettingsStore::read() const
{
    if (m_readOnce)
        return m_readOnce;
    return std::make_shared<const SettingsDocument>(
        SettingsDocument::parse(readFile(m_path).bytes, schema::usable));
}

SettingsStore::ReadOnce::ReadOnce(const SettingsStore& store)
    : m_store(store), m_outermost(!store.m_readOnce)
{
    if (m_outermost)
        m_store.m_readOnce = m_store.read();
}

SettingsStore::ReadOnce::~ReadOnce()
{
    if (m_outermost)
        m_store.m_readOnce.reset();
}

QString SettingsStore::damagedCopyPath() const
{
    return m_path + QStringLiteral(".damaged");
}

template <typename Change> void SettingsStore::update(Change change)
{
    // Writing over a file that could not be read would lose everything it holds.
    const FileContent content = readFile(m_path);
    if (!content.problem.isEmpty())
        throwWriteError(m_path, content.problem);
    SettingsDocument document = SettingsDocument::parse(content.bytes, schema::usable);
    if (!change(document))
        return;
    keepDamagedCopy(document, content.bytes);
    write(document);
}

void SettingsStore::keepDamagedCopy(const SettingsDocument& document, const QByteArray& original)
{
    if (document.unreadableLines() == 0)
        return;
    // The lines the rewrite drops would otherwise vanish without a trace; without the copy the
    // file is not rewritten.
    // The copy is as private as the file it copies.
    const QString copyPath = damagedCopyPath();
    QSaveFile copy(copyPath);
    errno = 0;
    if (!copy.open(QIODevice::WriteOnly) || !copy.setPermissions(QFileInfo(m_path).permissions()) ||
        copy.write(original) != original.size() || !copy.commit()) {
        const int error = errno;
        copy.cancelWriting();
        throwWriteError(m_path, QStringLiteral("не удалось записать копию повреждённого файла "
                                               "«%1» (%2)")
                                    .arg(copyPath, core::reportedSystemError(error, copyPath)));
    }
    core::reportError(QStringLiteral("В файле настроек «%1» есть строки, которые программа не "
                                     "может прочитать (первая из них — строка %2). Прежде чем "
                                     "сохранить настройки, программа скопировала файл в «%3».")
                          .arg(m_path, QString::number(document.firstUnreadableLine()), copyPath));
}

void SettingsStore::write(const SettingsDocument& document)
{
    // What the reader would refuse is never written: the file would read as empty afterwards.
    const QByteArray bytes = document.serialize();
    if (bytes.size() > MaxSettingsFileBytes)
        throwWriteError(
            m_path,
            QStringLiteral("настройки заняли бы больше %1 МиБ").arg(MaxSettingsFileBytes >> 20));
    const QString folder = QFileInfo(m_path).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder))
        throwWriteError(m_path, QStringLiteral("не удалось создать папку «%1» (%2)")
                                    .arg(folder, core::reportedSystemError(errno, folder)));
    QSaveFile file(m_path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throwWriteError(m_path, core::reportedSystemError(errno, m_path));
    // A full disk or a file size limit can make write() store fewer bytes without reporting an
    // error, and commit() would then put the cut file in place of the good one.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int error = errno != 0 ? errno : ENOSPC;
        file.cancelWriting();
        throwWriteError(m_path, core::reportedSystemError(error, m_path));
    }
    errno = 0;
    if (!file.commit())
        throwWriteError(m_path, core::reportedSystemError(errno, m_path));
    if (m_readOnce)
        m_readOnce = std::make_shared<const SettingsDocument>(document);
}

bool SettingsStore::keyExists(const QString& key) const
{
    return read()->keyExists(key);
}

void SettingsStore::createKey(const QString& key)
{
    update([&](SettingsDocument& document) { return document.createKey(key); });
}

std::optional<QString> SettingsStore::readString(const QString& key, const QString& name) const
{
    const auto document = read();
    const SettingsData* data = document->value(key, name);
    if (const auto* text = data ? std::get_if<QString>(data) : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<qint32> SettingsStore::readInteger(const QString& key, const QString& name) const
{
    const auto document = read();
    const SettingsData* data = document->value(key, name);
    if (const auto* number = data ? std::get_if<qint32>(data) : nullptr)
        return *number;
    return std::nullopt;
}

void SettingsStore::writeString(const QString& key, const QString& name, const QString& value)
{
    writeValues({{key, name, value}});
}

void SettingsStore::writeInteger(const QString& key, const QString& name, qint32 value)
{
    writeValues({{key, name, value}});
}

void SettingsStore::writeValues(const QList<SettingsWrite>& values)
{
    for (const SettingsWrite& value : values) {
        if (normalizeKeyPath(value.key).isEmpty())
            throwWriteError(m_path,
                            QStringLiteral("не указан раздел для значения «%1»").arg(value.name));
    }
    update([&](SettingsDocument& document) {
        bool changed = false;
        for (const SettingsWrite& value : values)
            changed = document.setValue(value.key, value.name, value.data) || changed;
        return changed;
    });
}

void SettingsStore::deleteValue(const QString& key, const QString& name)
{
    update([&](SettingsDocument& document) { return document.removeValue(key, name); });
}

} // namespace settings
