#pragma once
// Why a character file cannot be used, in Russian, for messages shown to users. The reader's
// own English message (file, block, offset) goes to stderr and the trace instead.

#include "acs/Error.h"

#include <QString>

namespace characters {

// A short phrase that follows the file's name and a colon ("Miku.acs: <phrase>."), without
// the closing full stop.
QString loadFailurePhrase(acs::ErrorCode code);

// "Не удалось загрузить персонажа из файла «path»: reason": what the user is told of a
// character file the program cannot use.
QString loadFailureMessage(const QString& path, const QString& reason);

} // namespace characters
