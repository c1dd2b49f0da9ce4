#pragma once
// The reason a file operation failed, told to the user in Russian: a short phrase for the
// errno value the system gave. The system's own English text goes to stderr (and so into the
// program's log), where a report to the developers quotes it.

#include <QString>

namespace core {

// A short Russian phrase for `error` (an errno value), lower case, no final stop.
QString systemErrorText(int error);

// systemErrorText(error), after one line on stderr naming `subject` (a file or folder) with
// the system's English text.
QString reportedSystemError(int error, const QString& subject);

} // namespace core
