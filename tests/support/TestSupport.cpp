/*
 * Locates the shared real character files through environment variables and redirects the XDG
 * config and data homes to temporary folders. `IsolatedEnvironment` saves the previous variable
 * values before it overrides them, and it puts them back on destruction. The three temporary
 * folders are removed after that.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace testsupport {

QString sharedCharactersDir()
{
    const QString dir = qEnvironmentVariable("VELMORA_SHARED_CHARACTERS");
    // An unset variable, or one naming something that is not a folder, yields empty, which callers
    // take as a reason to skip.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    return QDir(dir).absolutePath();
}

QString sharedCharacter(const QString& fileName)
{
    const QString dir = sharedCharactersDir();
    if (dir.isEmpty())
        return {};
    const QString path = QDir(dir).filePath(fileName);
    // The result is a full path only when the file exists, so callers test for emptiness alone.
    return QFileInfo::exists(path) ? path : QString();
}

QString characterSkipMessage(const QString& fileName)
{
    return QStringLiteral("real character file %1 not found in the shared characters folder "
                          "(set VELMORA_SHARED_CHARACTERS)")
        .arg(fileName);
}

QString sourceDir()
{
    return qEnvironmentVariable("VELMORA_SOURCE_DIR");
}

// The temporary folders are members declared before the saved values, so they already exist when
// the variables are pointed at them.
IsolatedEnvironment::IsolatedEnvironment()
    : m_oldConfigHome(qgetenv("XDG_CONFIG_HOME")), m_oldDataHome(qgetenv("XDG_DATA_HOME"))
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
}

IsolatedEnvironment::~IsolatedEnvironment()
{
    const auto restore = [](const char* name, const QByteArray& old) {
        // A null value means the variable was unset, so it is removed again; a set but empty value
        // is restored as empty.
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    };
    restore("XDG_CONFIG_HOME", m_oldConfigHome);
    restore("XDG_DATA_HOME", m_oldDataHome);
}

QString IsolatedEnvironment::userCharacterFolder() const
{
    // The path follows the data home's velmora/characters layout; nothing creates it.
    return m_data.path() + QStringLiteral("/velmora/characters");
}

} // namespace testsupport
