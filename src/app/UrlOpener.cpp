/*
 * Starts the command with the address as its last argument and returns at once, leaving the
 * process's signals to decide whether the user hears of a failure. A failed start, or an abnormal
 * or non-zero end within ReportWithinMs, brings a message; a later failure is only logged. Each
 * process then deletes itself and done follows.
 */
#include "app/UrlOpener.h"

#include "core/ErrorGuard.h"

#include <QProcess>

namespace app {

UrlOpener::UrlOpener(core::Clock& clock, QStringList command, QObject* parent)
    : QObject(parent), m_clock(clock), m_command(std::move(command))
{
}

QString UrlOpener::failureMessage(const QUrl& url)
{
    const QString what = url.isLocalFile() ? QStringLiteral("файл ") + url.toLocalFile()
                                           : QStringLiteral("адрес ") + url.toString();
    return QStringLiteral("Не удалось открыть %1: в системе не нашлось программы, которая "
                          "открывает его (xdg-open).")
        .arg(what);
}

void UrlOpener::open(const QUrl& url)
{
    auto* process = new QProcess(this);
    process->setProgram(m_command.value(0));
    // A local file is passed as a plain path; anything else is passed as the full address text.
    process->setArguments(m_command.mid(1)
                          << (url.isLocalFile() ? url.toLocalFile() : url.toString()));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const auto failed = [this, process, url] {
        process->deleteLater();
        core::reportError(failureMessage(url));
        emit done();
    };
    // Only a failed start is reported here; a crash or a non-zero exit comes through finished
    // instead.
    connect(process, &QProcess::errorOccurred, this, [failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failed();
    });
    const int64_t started = m_clock.now();
    connect(process, &QProcess::finished, this,
            [this, process, failed, started, url](int status, QProcess::ExitStatus how) {
                const bool ok = how == QProcess::NormalExit && status == 0;
                // With the start at 1000 ms, status 4 at 3500 is 2500 ms in and reported; the same
                // at 7000 is 6000 ms in and only logged.
                if (!ok && m_clock.now() - started <= ReportWithinMs) {
                    failed();
                    return;
                }
                if (!ok)
                    qWarning("Velmora: %s ended with status %d after opening %s",
                             qPrintable(m_command.value(0)), status, qPrintable(url.toString()));
                process->deleteLater();
                emit done();
            });
    process->start();
}

} // namespace app
