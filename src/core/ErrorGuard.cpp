#include "core/ErrorGuard.h"

#include <QtGlobal>

namespace core {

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

void reportError(const QString& message, std::function<void()> afterClose)
{
    if (reporter()) {
        reporter()(message, std::move(afterClose));
        return;
    }
    qWarning("%s", qUtf8Printable(message));
    if (afterClose)
        afterClose();
}

} // namespace core
