#pragma once
// The one guard at the event-handler boundary: an error that a handler does not catch is
// shown to the user with its message, and the rest of that handler is skipped. Exceptions
// never cross Qt's event loop.

#include <QString>

#include <exception>
#include <functional>

namespace app {

using ErrorReporter = std::function<void(const QString& message)>;

// The program sets a reporter that shows a message box; tests set one that records.
void setErrorReporter(ErrorReporter reporter);
void reportError(const QString& message);

template <typename Handler>
void guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
}

} // namespace app
