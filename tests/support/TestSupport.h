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

// A temporary program folder and a temporary XDG_CONFIG_HOME and XDG_DATA_HOME, set for this
// process while the object lives. Nothing is written to or read from the user's real
// configuration or characters.
class IsolatedEnvironment
{
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    QString programFolder() const { return m_program.path(); }
    QString configHome() const { return m_config.path(); }
    QString dataHome() const { return m_data.path(); }
    // The user's characters folder under dataHome(); not created.
    QString userCharacterFolder() const;

private:
    QTemporaryDir m_program;
    QTemporaryDir m_config;
    QTemporaryDir m_data;
    QByteArray m_oldConfigHome;
    QByteArray m_oldDataHome;
};

} // namespace testsupport
