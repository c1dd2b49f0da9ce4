/*
 * Runs a parsed script against the shared character. run() clears any waiting remainder and stops
 * the last request; runTokens() then plays tokens until a wait, which schedules a call that
 * resumes at the next token. ended fires once per script, at its end or on failure.
 */
#include "behaviour/ScriptRunner.h"

#include "core/Names.h"

#include <stdexcept>

namespace behaviour {

namespace {

// A script with an empty token: two "+" in a row, or a "+" at either end.
class MalformedScript : public std::runtime_error
{
public:
    MalformedScript() : std::runtime_error("malformed command script") {}
};

} // namespace

ScriptRunner::ScriptRunner(ActiveCharacter& character, core::Clock& clock,
                           std::function<void()> ended)
    : m_character(character), m_clock(clock), m_ended(std::move(ended))
{
}

void ScriptRunner::run(const QString& script, const QString& restAnimation)
{
    m_pending.cancel();
    m_own.reset();
    try {
        // If even the stop fails, no token runs; the failure is spoken and the script still counts
        // as ended.
        m_character.stopLastRequest();
    } catch (const std::exception&) {
        sayFailure(script);
        m_ended();
        return;
    }
    runTokens(script, characters::parseScript(script), 0, restAnimation);
}

void ScriptRunner::play(const QString& animation)
{
    m_character.play(animation);
    m_own = m_character.lastRequest();
}

void ScriptRunner::runTokens(const QString& script, const QList<characters::ScriptToken>& tokens,
                             qsizetype from, const QString& restAnimation)
{
    using Kind = characters::ScriptToken::Kind;
    try {
        for (qsizetype i = from; i < tokens.size(); ++i) {
            const characters::ScriptToken& token = tokens[i];
            switch (token.kind) {
            case Kind::Empty:
                throw MalformedScript();
            case Kind::Animation:
                play(token.text);
                break;
            case Kind::Stop:
                // Before the script has played anything, the request that came before it.
                if (m_own)
                    m_character.character().Stop(m_own);
                else
                    m_character.stopLastRequest();
                break;
            case Kind::Rest:
                if (!core::isBlank(restAnimation))
                    play(restAnimation);
                break;
            // For "Wave+$500+$stop", Wave plays, the remainder is scheduled 500 ms later, and
            // $stop then stops Wave's request.
            case Kind::Wait:
                m_pending =
                    m_clock.schedule(token.waitMs, [this, script, tokens, i, restAnimation] {
                        runTokens(script, tokens, i + 1, restAnimation);
                    });
                // Returning here skips m_ended; the resumed call reaches it when the script really
                // ends.
                return;
            case Kind::Ignored:
                break;
            }
        }
    } catch (const std::exception&) {
        sayFailure(script);
    }
    m_own.reset();
    m_ended();
}

void ScriptRunner::sayFailure(const QString& script)
{
    try {
        m_character.speak(QStringLiteral("Мне не удалось выполнить \"") + script +
                          QStringLiteral("\"!"));
    } catch (const std::exception&) {
        // The character is gone (unloaded meanwhile): there is nobody left to say it.
    }
}

} // namespace behaviour
