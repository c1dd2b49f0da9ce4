#include "settings/Autostart.h"

#include "core/SystemError.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <stdexcept>

namespace settings {

namespace {

// A desktop entry larger than this is not one the program or a desktop tool wrote.
constexpr qint64 MaxEntryBytes = 64 * 1024;

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// A string value of a desktop entry, with the escapes its reader undoes (\\, \n, \t, \r).
QString escapedValue(const QString& text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

} // namespace

Autostart::Autostart() : Autostart(userConfigHome()) {}

Autostart::Autostart(const QString& configHome)
    : m_path(configHome + QStringLiteral("/autostart/velmora.desktop"))
{
}

bool Autostart::isEnabled() const
{
    QFile file(m_path);
    if (!QFileInfo(m_path).isFile())
        return false;
    // An entry that cannot be read is taken as it is there: the desktop may still run it.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return entryEnabled(file.read(MaxEntryBytes));
}

bool Autostart::entryEnabled(QByteArrayView text)
{
    bool inMainGroup = false;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArrayView key = line.first(equals).trimmed();
        const QByteArrayView value = line.sliced(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

QString Autostart::execArgument(const QString& path)
{
    // Inside a quoted argument, " ` $ and \ take a backslash; a literal % is written %%. The
    // Exec value is then a string value, whose own escapes (\\, \n, \t, \r) apply first when
    // the entry is read, so every backslash produced so far is doubled again.
    QString argument;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            argument += u'\\';
        else if (c == u'%')
            argument += u'%';
        argument += c;
    }
    return u'"' + escapedValue(argument) + u'"';
}

QByteArray Autostart::entryText(const QString& executablePath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velmora\n"
                          "Comment=Анимированный помощник на рабочем столе\n"
                          "TryExec=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escapedValue(executablePath), execArgument(executablePath))
        .toUtf8();
}

void Autostart::enable(const QString& executablePath)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Не удалось создать папку автозапуска «%1»: %2.")
                 .arg(folder, core::reportedSystemError(errno, folder)));
    const auto writeFailed = [this](int error) {
        fail(QStringLiteral("Не удалось записать файл автозапуска «%1»: %2.")
                 .arg(m_path, core::reportedSystemError(error, m_path)));
    };
    QSaveFile file(m_path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(errno);
    // A short write (a full disk) must not replace a good entry with a cut one.
    const QByteArray text = entryText(executablePath);
    errno = 0;
    if (file.write(text) != text.size() || !file.flush()) {
        const int error = errno != 0 ? errno : ENOSPC;
        file.cancelWriting();
        writeFailed(error);
    }
    errno = 0;
    if (!file.commit())
        writeFailed(errno);
}

void Autostart::disable()
{
    const QFileInfo entry(m_path);
    if (!entry.isFile() && !entry.isSymLink())
        return;
    QFile file(m_path);
    errno = 0;
    if (!file.remove())
        fail(QStringLiteral("Не удалось удалить файл автозапуска «%1»: %2.")
                 .arg(m_path, core::reportedSystemError(errno, m_path)));
}

} // namespace settings
