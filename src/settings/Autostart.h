#pragma once
// Start at login: the XDG autostart entry $XDG_CONFIG_HOME/autostart/velmora.desktop. The
// option is on while the entry is there and not switched off: the desktop's own tools switch
// an entry off with Hidden=true or X-GNOME-Autostart-enabled=false and keep the file.
// Failures throw std::runtime_error with a Russian message naming the file and the reason.

#include <QByteArrayView>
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
    // Writes the entry (atomically), creating the autostart folder when it is missing. A
    // failed write leaves the entry that was there.
    void enable(const QString& executablePath);
    void disable();

    // The desktop entry that starts `executablePath`; TryExec names it too, so the desktop
    // skips the entry once the program has been removed.
    static QByteArray entryText(const QString& executablePath);
    // `path` as one argument of an Exec line: quoted, with the characters that the quoting
    // and the string value give a meaning escaped, so no path can change the command.
    static QString execArgument(const QString& path);
    // Whether the text of a desktop entry leaves it on: neither Hidden=true nor
    // X-GNOME-Autostart-enabled=false in its [Desktop Entry] group.
    static bool entryEnabled(QByteArrayView text);

private:
    QString m_path;
};

} // namespace settings
