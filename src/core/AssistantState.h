#pragma once
// The program-wide record that the windows and the loaded character share. There is one
// instance for the life of the process; every part of the program reads and writes it directly.

#include "agent/Agent.h"

#include <QString>

namespace app {

// The fixed identifier under which every character is loaded, so at most one is loaded.
inline const QString CharacterId = QStringLiteral("Tavrix");
// Window caption, application title and tray tip.
inline const QString ApplicationTitle = QStringLiteral("Velmora 2.0");

struct AssistantState
{
    QString ProgramFolder;    // folder of the executable, no trailing separator
    int CurrentIndex = 0;     // index of the current character in the catalogue
    QString CurrentCharacter; // the character's own name; keys its settings
    QString NominativeName;
    QString AccusativeName;
    QString ShowAnimation;
    QString HideAnimation;
    QString RestAnimation;
    int IdlePeriod = 0; // seconds; 0 switches the idle watchdog off
    int IdleCounter = 0;
    agent::CharacterPtr Character;
    agent::RequestPtr LastRequest;
    bool CloseAllowed = false;
    bool HideOnFirstTick = true;
    bool Switching = false;
    bool Started = false;
    bool InTray = false;
    bool FadingIn = false;
};

// `text` with every "%ИМЯ-И%" replaced by the nominative name, then, in that result, every
// "%ИМЯ-В%" by the accusative name. Placeholders match ignoring letter case.
QString SubstituteNames(const AssistantState& state, const QString& text);

// Empty once leading and trailing characters with codes 0 to 32 are removed.
bool isBlank(const QString& text);

} // namespace app
