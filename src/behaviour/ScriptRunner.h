#pragma once
// Runs the command scripts of the character's menu: animation names joined by "+", with
// "$stop", "$rest" and "$N" (wait N ms). A wait queues the rest of the script later from the
// clock; the UI never sleeps. Every failure makes the character say so.

#include "agent/Clock.h"
#include "behaviour/ActiveCharacter.h"
#include "behaviour/CommandScript.h"

namespace behaviour {

class ScriptRunner
{
public:
    ScriptRunner(ActiveCharacter& character, agent::Clock& clock);

    // Stops the last request, then runs `script`; a script still waiting is forgotten first.
    void run(const QString& script, const QString& restAnimation);
    // Forgets the part of a script that is waiting for its turn.
    void cancel() { m_pending.cancel(); }

private:
    void runTokens(const QString& script, const QList<ScriptToken>& tokens, qsizetype from,
                   const QString& restAnimation);
    void sayFailure(const QString& script);

    ActiveCharacter& m_character;
    agent::Clock& m_clock;
    agent::ScheduledCall m_pending; // the rest of a script after a wait token
};

} // namespace behaviour
