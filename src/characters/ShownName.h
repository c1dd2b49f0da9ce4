#pragma once
// Which name a character is shown by. Two moments ask, and they answer differently on purpose:
// - a scan names every character in the chooser and must stay cheap with hundreds of files:
//   a character with settings of its own shows its stored name, or its own name, and its
//   description file is not opened; only one without settings shows line 1 of its description;
// - the character being loaded takes both forms of its name (nominative and accusative)
//   together: the stored ones, and where either is blank both from line 1 of its description,
//   and where those are blank its own name. Its chooser item then shows the loaded nominative.

#include "core/Names.h"

#include <QString>
#include <functional>
#include <optional>

namespace characters {

// The chooser's name at a scan. `stored` is the nominative kept in the character's settings;
// `descriptionHead` gives line 1's first form and is asked only for a character without
// settings (`hasSettings` false).
QString chooserName(const QString& characterName, bool hasSettings,
                    const std::optional<QString>& stored,
                    const std::function<QString()>& descriptionHead);

// The names of the character being loaded. `descriptionLine` is its description's line 1,
// when the description file was read and that line was not refused.
core::AssistantNames loadedNames(const QString& characterName, core::AssistantNames stored,
                                 const std::optional<QString>& descriptionLine);

} // namespace characters
