#pragma once
// Opens the help page or the author's site with the desktop's URL handler (xdg-open) without
// waiting for it, and says so when nothing could open it: the handler's exit status tells,
// where QDesktopServices would report success as soon as a handler starts.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace app {

class UrlOpener : public QObject
{
    Q_OBJECT
public:
    // `command` runs with the address as its last argument.
    explicit UrlOpener(QStringList command = {QStringLiteral("xdg-open")},
                       QObject* parent = nullptr);

    void open(const QUrl& url);

    // What the user reads when `url` could not be opened: it names the file or the address.
    static QString failureMessage(const QUrl& url);

signals:
    void done(); // the handler ended, whatever its status (for tests)

private:
    QStringList m_command;
};

} // namespace app
