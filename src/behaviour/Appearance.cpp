#include "behaviour/Appearance.h"

#include "characters/DescriptionFile.h"

#include <QFileInfo>

namespace behaviour {

namespace {

// Whether `character` is still the one loaded under CharacterId.
bool isLoaded(agent::Agent& agent, const agent::CharacterPtr& character)
{
    return agent.Characters().ids().contains(app::CharacterId) &&
           agent.Characters().Character(app::CharacterId) == character;
}

} // namespace

Appearance::Appearance(app::AssistantState& state, agent::Agent& agent,
                       const characters::Catalogue& catalogue, settings::Options& options,
                       CommandMenu& commandMenu, WindowHost& host, Waiter& waiter)
    : m_state(state), m_agent(agent), m_catalogue(catalogue), m_options(options),
      m_commandMenu(commandMenu), m_host(host), m_waiter(waiter)
{
}

QString Appearance::filePath(const QString& suffix) const
{
    return m_state.ProgramFolder + u'/' + m_catalogue.FileBase.value(m_state.CurrentIndex) + suffix;
}

void Appearance::loadCharacter()
{
    m_agent.SetConnected(true);
    m_state.LastRequest = m_agent.Characters().Load(app::CharacterId, filePath(QStringLiteral(".acs")));
    m_state.Character = m_agent.Characters().Character(app::CharacterId);

    m_options.loadCharacterSettings();

    const QString descriptionFile = filePath(QStringLiteral(".txt"));
    const bool hasDescription = QFileInfo::exists(descriptionFile);
    if (app::isBlank(m_state.NominativeName) || app::isBlank(m_state.AccusativeName)) {
        if (hasDescription) {
            const QString line = characters::readFirstLine(descriptionFile);
            m_state.NominativeName = characters::Head(line);
            m_state.AccusativeName = characters::Tail(line);
            if (app::isBlank(m_state.NominativeName))
                m_state.NominativeName = m_state.CurrentCharacter;
            if (app::isBlank(m_state.AccusativeName))
                m_state.AccusativeName = m_state.CurrentCharacter;
        } else {
            m_state.NominativeName = m_state.CurrentCharacter;
            m_state.AccusativeName = m_state.CurrentCharacter;
        }
    }

    m_options.save();
    m_options.restorePosition();
    m_host.updateCaptions();

    agent::Character& character = *m_state.Character;
    m_state.LastRequest = character.Show(true);
    if (!app::isBlank(m_state.ShowAnimation))
        m_state.LastRequest = character.Play(m_state.ShowAnimation);
    else
        character.Show(false);

    const QString greeting = app::SubstituteNames(m_state, m_host.greetingText());
    const QString quotedFile = u'"' + m_catalogue.FileBase.value(m_state.CurrentIndex) +
                               QStringLiteral(".txt") + u'"';
    if (hasDescription && character.Commands().Count() != 0) {
        if (!app::isBlank(greeting))
            m_state.LastRequest = character.Speak(greeting, QString());
    } else if (hasDescription) {
        m_state.LastRequest = character.Speak(
            QStringLiteral("Рекомендую добавить для меня команды в файл ") + quotedFile + u'!',
            QString());
    } else {
        m_state.LastRequest = character.Speak(QStringLiteral("Рекомендую создать для меня файл ") +
                                                  quotedFile + QStringLiteral(" с описанием команд!"),
                                              QString());
    }
}

void Appearance::sendAway()
{
    m_commandMenu.cancelPendingScript();
    agent::CharacterPtr character = m_state.Character;
    character->Stop(m_state.LastRequest);
    if (!app::isBlank(m_state.HideAnimation))
        m_state.LastRequest = character->Play(m_state.HideAnimation);
    else
        character->Hide(false);
    const agent::RequestPtr hide = character->Hide(true);
    m_state.LastRequest = hide;

    // The engine keeps playing and its events keep arriving while we wait. Waiting for the
    // hide request itself, not only for the character to look hidden, also covers a character
    // whose appearance has not even begun yet. A departure that takes too long is cut short
    // by unloading, which hides the character at once. A handler run by the event loop meanwhile
    // (the program closing during a switch) may have sent the character away already.
    m_waiter.waitUntil(
        [&] {
            return !isLoaded(m_agent, character) || (hide->finished() && !character->Visible());
        },
        DepartureTimeoutMs);
    if (isLoaded(m_agent, character))
        m_agent.Characters().Unload(app::CharacterId);
}

bool Appearance::characterLoaded() const
{
    return m_state.Character && isLoaded(m_agent, m_state.Character);
}

void Appearance::switchTo(int index)
{
    // Once the program is closing, no other character comes.
    if (index == m_state.CurrentIndex || index == -1 || m_state.CloseAllowed)
        return;
    m_host.setWindowEnabled(false);
    m_host.fadeOut();
    m_state.Switching = true;
    try {
        sendAway();
        // The event loop ran during the departure: the program may have begun to close.
        if (!m_state.CloseAllowed) {
            m_state.CurrentIndex = index;
            m_state.CurrentCharacter = m_catalogue.CharacterName.value(index);
            loadCharacter();
        }
    } catch (...) {
        // A failed switch must not leave the window dimmed and disabled, nor the hide event
        // ignored for good; the error itself is shown by the caller's guard.
        m_state.Switching = false;
        m_host.fadeIn();
        m_host.setWindowEnabled(true);
        throw;
    }
    m_state.Switching = false;
    m_host.fadeIn();
    m_host.setWindowEnabled(true);
}

} // namespace behaviour
