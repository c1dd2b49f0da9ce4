#include "behaviour/CommandMenu.h"

#include "characters/DescriptionFile.h"

#include <QFileInfo>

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

CommandMenu::CommandMenu(app::AssistantState& state, const characters::Catalogue& catalogue,
                         agent::Clock& clock)
    : m_state(state), m_catalogue(catalogue), m_clock(clock)
{
}

void CommandMenu::rebuildCommandMenu()
{
    if (!m_state.Character)
        return; // start-up failed before any character was loaded
    agent::Commands& commands = m_state.Character->Commands();
    commands.RemoveAll();

    const QString path = characters::descriptionPath(
        m_state.ProgramFolder, m_catalogue.FileBase.value(m_state.CurrentIndex));
    QStringList lines;
    if (QFileInfo::exists(path))
        lines = characters::readLines(path);

    // Without a line 2 the names are cleared rather than kept from the previous character,
    // whose animations this one may not have.
    const characters::AnimationNames names =
        lines.size() >= 2 ? characters::parseAnimationLine(lines[1]) : characters::AnimationNames{};
    m_state.ShowAnimation = names.show;
    m_state.HideAnimation = names.hide;
    m_state.RestAnimation = names.rest;

    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (app::isBlank(line))
            continue;
        const QString script = characters::Head(line);
        QString caption = app::SubstituteNames(m_state, characters::Tail(line));
        if (app::isBlank(script))
            continue;
        if (app::isBlank(caption))
            caption = script;
        commands.Add(script, caption, false, true, true);
    }
}

void CommandMenu::runCommand(const agent::UserInputPtr& userInput)
{
    m_pending.cancel();
    const QString script = userInput ? userInput->Name : QString();
    try {
        m_state.Character->Stop(m_state.LastRequest);
    } catch (const std::exception&) {
        sayFailure(script);
        return;
    }
    runTokens(script, parseScript(script), 0);
}

void CommandMenu::runTokens(const QString& script, const QList<ScriptToken>& tokens, qsizetype from)
{
    using Kind = ScriptToken::Kind;
    try {
        for (qsizetype i = from; i < tokens.size(); ++i) {
            const ScriptToken& token = tokens[i];
            switch (token.kind) {
            case Kind::Empty:
                throw MalformedScript();
            case Kind::Animation:
                m_state.LastRequest = m_state.Character->Play(token.text);
                break;
            case Kind::Stop:
                m_state.Character->Stop(m_state.LastRequest);
                break;
            case Kind::Rest:
                if (!app::isBlank(m_state.RestAnimation))
                    m_state.LastRequest = m_state.Character->Play(m_state.RestAnimation);
                break;
            case Kind::Wait:
                // The rest of the script is queued later; the UI never sleeps.
                m_pending = m_clock.schedule(
                    token.waitMs, [this, script, tokens, i] { runTokens(script, tokens, i + 1); });
                return;
            case Kind::Ignored:
                break;
            }
        }
    } catch (const std::exception&) {
        sayFailure(script);
    }
}

void CommandMenu::sayFailure(const QString& script)
{
    try {
        m_state.LastRequest = m_state.Character->Speak(
            QStringLiteral("Мне не удалось выполнить \"") + script + QStringLiteral("\"!"));
    } catch (const std::exception&) {
        // The character is gone (unloaded meanwhile): there is nobody left to say it.
    }
}

} // namespace behaviour
