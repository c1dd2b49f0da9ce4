#pragma once
// The one guard at the event-handler boundary: an error that a handler does not catch is
// shown to the user with its message, and the rest of that handler is skipped. Exceptions
// never cross Qt's event loop. Reporting never blocks: what must happen once the user has read
// a message (ending the program, say) is passed along and runs when the message is closed.

#include <QString>
#include <exception>
#include <functional>

namespace core {

// Shows `message`; calls `afterClose` (when given) once the user has closed it.
using ErrorReporter = std::function<void(const QString& message, std::function<void()> afterClose)>;

// The program sets a reporter that opens a message box; tests set one that records.
void setErrorReporter(ErrorReporter reporter);
void reportError(const QString& message, std::function<void()> afterClose = {});

// A message with a list too long for it (files and their reasons, say): shown in the box's
// details area. Without such a reporter the details follow the message.
using DetailedReporter = std::function<void(const QString& message, const QString& details,
                                            std::function<void()> afterClose)>;
void setDetailedReporter(DetailedReporter reporter);
void reportErrorWithDetails(const QString& message, const QString& details,
                            std::function<void()> afterClose = {});

template <typename Handler> void guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
}

} // namespace core
