#pragma once
// Shared helpers for the tests: where the real character files are, and isolated folders.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Folder with real .acs files (../shared/characters beside the repository), or empty when
// absent. Tests that need them call QSKIP with characterSkipMessage().
QString sharedCharactersDir();
QString sharedCharacter(const QString& fileName); // full path, or empty when absent
QString characterSkipMessage(const QString& fileName);

// The source tree (for resources/ and fixtures).
QString sourceDir();

// A temporary program folder and a temporary XDG_CONFIG_HOME, set for this process while
// the object lives. Nothing is written to the user's real configuration.
class IsolatedEnvironment
{
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    QString programFolder() const { return m_program.path(); }
    QString configHome() const { return m_config.path(); }

private:
    QTemporaryDir m_program;
    QTemporaryDir m_config;
    QByteArray m_oldConfigHome;
};

} // namespace testsupport
