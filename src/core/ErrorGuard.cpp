/*
 * Keeps the two reporters as function-local statics built on first use. When none is set, it falls
 * back to a warning on the Qt log.
 */
#include "core/ErrorGuard.h"

#include <QtGlobal>

namespace core {

namespace {
ErrorReporter& reporter()
{
    static ErrorReporter instance;
    return instance;
}
DetailedReporter& detailedReporter()
{
    static DetailedReporter instance;
    return instance;
}
} // namespace

void setErrorReporter(ErrorReporter newReporter)
{
    reporter() = std::move(newReporter);
}

void reportError(const QString& message, std::function<void()> afterClose)
{
    if (reporter()) {
        reporter()(message, std::move(afterClose));
        return;
    }
    // Without a reporter nothing waits for the user, so afterClose runs right away.
    qWarning("%s", qUtf8Printable(message));
    if (afterClose)
        afterClose();
}

void setDetailedReporter(DetailedReporter newReporter)
{
    detailedReporter() = std::move(newReporter);
}

void reportErrorWithDetails(const QString& message, const QString& details,
                            std::function<void()> afterClose)
{
    // Without a detailed reporter, the details go after a newline through reportError, which may
    // itself fall back to the warning.
    if (detailedReporter())
        detailedReporter()(message, details, std::move(afterClose));
    else
        reportError(details.isEmpty() ? message : message + u'\n' + details, std::move(afterClose));
}

} // namespace core
