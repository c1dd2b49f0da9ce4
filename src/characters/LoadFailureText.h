#pragma once
// What the user reads about a character file the program cannot use: a short Russian phrase
// for each kind of failure the format library reports. The library's own English message is
// for logs only.

#include "acs/Error.h"

#include <QString>

namespace characters {

// A phrase that completes "Не удалось загрузить персонажа из файла «…»: ", without a full stop.
QString loadFailurePhrase(acs::ErrorCode code);

} // namespace characters
