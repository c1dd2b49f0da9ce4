#pragma once
// The character's command menu, filled from its description file, and the command scripts its
// entries run: animation names joined by "+", with "$stop", "$rest" and "$N" (wait N ms).

#include "core/AssistantState.h"
#include "characters/Catalogue.h"
#include "agent/Clock.h"
#include "behaviour/CommandScript.h"

namespace behaviour {

class CommandMenu
{
public:
    CommandMenu(app::AssistantState& state, const characters::Catalogue& catalogue,
                agent::Clock& clock);

    // Rebuilds the menu of the current character and reads its three animation names.
    void rebuildCommandMenu();

    // Runs the chosen command's script. Every failure makes the character say so.
    void runCommand(const agent::UserInputPtr& userInput);

    // Forgets the part of a script that is waiting for its turn.
    void cancelPendingScript() { m_pending.cancel(); }

private:
    void runTokens(const QString& script, const QList<ScriptToken>& tokens, qsizetype from);
    void sayFailure(const QString& script);

    app::AssistantState& m_state;
    const characters::Catalogue& m_catalogue;
    agent::Clock& m_clock;
    agent::ScheduledCall m_pending; // the rest of a script after a wait token
};

} // namespace behaviour
