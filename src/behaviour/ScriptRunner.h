#pragma once
// Runs the command scripts of the character's menu: animation names joined by "+", with
// "$stop", "$rest" and "$N" (wait N ms). A wait queues the rest of the script later from the
// clock; the UI never sleeps. "$stop" stops the script's own last request, whatever else was
// asked of the character during a wait. Every failure makes the character say so.

#include "behaviour/ActiveCharacter.h"
#include "characters/CommandScript.h"
#include "core/Clock.h"

#include <functional>

namespace behaviour {

class ScriptRunner
{
public:
    // `ended` is called when a script has run its last token (or failed), not on cancel().
    ScriptRunner(ActiveCharacter& character, core::Clock& clock, std::function<void()> ended);

    // Stops the last request, then runs `script`; a script still waiting is forgotten first.
    void run(const QString& script, const QString& restAnimation);
    // Forgets the part of a script that is waiting for its turn.
    void cancel() { m_pending.cancel(); }
    // A script waits for the rest of its tokens.
    bool running() const { return m_pending.pending(); }

private:
    void runTokens(const QString& script, const QList<characters::ScriptToken>& tokens,
                   qsizetype from, const QString& restAnimation);
    void sayFailure(const QString& script);

    void play(const QString& animation);

    ActiveCharacter& m_character;
    core::Clock& m_clock;
    std::function<void()> m_ended;
    core::ScheduledCall m_pending; // the rest of a script after a wait token
    agent::RequestPtr m_own;       // the last request of the script running now
};

} // namespace behaviour
