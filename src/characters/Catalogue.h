#pragma once
// The characters found in the program folder: for each character file, the name shown in the
// chooser, the character's own name (which keys its settings) and the file's base name (which
// locates its .acs and .txt files). Built once at start-up.

#include "core/AssistantState.h"

#include <QString>
#include <QStringList>

namespace settings {
class SettingsStore;
}

namespace characters {

// Three parallel columns with a common index.
struct Catalogue
{
    QStringList DisplayName;
    QStringList CharacterName;
    QStringList FileBase;
    int size() const { return static_cast<int>(FileBase.size()); }
};

// The character's own name, read by loading the file briefly under CharacterId. Leaves
// state.LastRequest and state.Character referring to that (unloaded) character.
QString readCharacterName(app::AssistantState& state, agent::Agent& agent, const QString& path);

// The regular, non-hidden files of state.ProgramFolder whose names end in ".acs" (lower case:
// everything else builds the path as FileBase + ".acs", which a case-sensitive file system
// would not find for "X.ACS"), sorted by name ignoring case in the user's locale.
QStringList listCharacterFiles(const QString& programFolder);

// Builds the catalogue; a character file that cannot be loaded throws and ends the scan.
Catalogue scanCharacterFiles(app::AssistantState& state, agent::Agent& agent,
                             settings::SettingsStore& store);

} // namespace characters
