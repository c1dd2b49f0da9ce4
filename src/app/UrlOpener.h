#pragma once
// Opens the help page or the author's site with the desktop's URL handler (xdg-open) without
// waiting for it, and says so when nothing could open it: a handler that cannot start, or one
// that fails within ReportWithinMs, where QDesktopServices would report success as soon as a
// handler starts. Where no desktop opener is set, xdg-open waits for the browser it started;
// its failure after that comes when the user has seen the page, and only stderr hears of it.

#include "core/Clock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace app {

class UrlOpener : public QObject
{
    Q_OBJECT
public:
    static constexpr int64_t ReportWithinMs = 5000;

    // `command` runs with the address as its last argument.
    explicit UrlOpener(core::Clock& clock, QStringList command = {QStringLiteral("xdg-open")},
                       QObject* parent = nullptr);

    void open(const QUrl& url);

    // What the user reads when `url` could not be opened: it names the file or the address.
    static QString failureMessage(const QUrl& url);

signals:
    void done(); // the handler ended, whatever its status (for tests)

private:
    core::Clock& m_clock;
    QStringList m_command;
};

} // namespace app
