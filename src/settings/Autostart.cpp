#include "settings/Autostart.h"

#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace settings {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

Autostart::Autostart() : Autostart(userConfigHome()) {}

Autostart::Autostart(const QString& configHome)
    : m_path(configHome + QStringLiteral("/autostart/velmora.desktop"))
{
}

bool Autostart::isEnabled() const
{
    return QFileInfo(m_path).isFile();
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
    QString value = QStringLiteral("\"");
    for (const QChar c : argument) {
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
    value += u'"';
    return value;
}

QByteArray Autostart::entryText(const QString& executablePath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velmora\n"
                          "Comment=Анимированный помощник на рабочем столе\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executablePath))
        .toUtf8();
}

void Autostart::enable(const QString& executablePath)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Не удалось создать папку автозапуска «%1».").arg(folder));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Не удалось записать файл автозапуска «%1»: %2.")
                 .arg(m_path, file.errorString()));
    file.write(entryText(executablePath));
    if (!file.commit())
        fail(QStringLiteral("Не удалось записать файл автозапуска «%1»: %2.")
                 .arg(m_path, file.errorString()));
}

void Autostart::disable()
{
    const QFileInfo entry(m_path);
    if (!entry.isFile() && !entry.isSymLink())
        return;
    QFile file(m_path);
    if (!file.remove())
        fail(QStringLiteral("Не удалось удалить файл автозапуска «%1»: %2.")
                 .arg(m_path, file.errorString()));
}

} // namespace settings
