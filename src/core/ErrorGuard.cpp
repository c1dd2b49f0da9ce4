#include "core/ErrorGuard.h"

#include <QtGlobal>

namespace app {

namespace {
ErrorReporter& reporter()
{
    static ErrorReporter instance;
    return instance;
}
} // namespace

void setErrorReporter(ErrorReporter newReporter)
{
    reporter() = std::move(newReporter);
}

void reportError(const QString& message)
{
    if (reporter())
        reporter()(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

} // namespace app
