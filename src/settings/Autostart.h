#pragma once
// Start at login: the XDG autostart entry $XDG_CONFIG_HOME/autostart/velmora.desktop, present
// exactly when the option is on. Failures throw std::runtime_error with a Russian message.

#include <QString>

namespace settings {

class Autostart
{
public:
    Autostart(); // in userConfigHome()
    explicit Autostart(const QString& configHome);

    // configHome + "/autostart/velmora.desktop"
    const QString& entryPath() const { return m_path; }

    bool isEnabled() const;
    // Writes the entry (atomically), creating the autostart folder when it is missing.
    void enable(const QString& executablePath);
    void disable();

    // The desktop entry that starts `executablePath`.
    static QByteArray entryText(const QString& executablePath);
    // `path` as one argument of an Exec line: quoted, with the characters that the quoting
    // and the string value give a meaning escaped, so no path can change the command.
    static QString execArgument(const QString& path);

private:
    QString m_path;
};

} // namespace settings
