#pragma once
// Bringing the current character onto the desktop, sending it away, and switching to another
// catalogue entry in between.

#include "core/AssistantState.h"
#include "characters/Catalogue.h"
#include "behaviour/CommandMenu.h"
#include "settings/Options.h"
#include "behaviour/Waiter.h"
#include "behaviour/WindowHost.h"

namespace behaviour {

class Appearance
{
public:
    // How long a departing character may take before it is hidden at once.
    static constexpr int DepartureTimeoutMs = 10'000;

    Appearance(app::AssistantState& state, agent::Agent& agent,
               const characters::Catalogue& catalogue, settings::Options& options,
               CommandMenu& commandMenu, WindowHost& host, Waiter& waiter);

    // Loads the entry at CurrentIndex, settles its names, saves and places it, builds its menu,
    // shows it and lets it speak.
    void loadCharacter();
    // Stops it, plays its departure, waits until it is gone and unloads it.
    void sendAway();
    // The chooser's change: departure, then appearance of entry `index`, window dimmed between.
    void switchTo(int index);

    // Whether the character the state holds is still loaded (not after a failed start-up or
    // switch, nor after it was sent away).
    bool characterLoaded() const;

private:
    QString filePath(const QString& suffix) const;

    app::AssistantState& m_state;
    agent::Agent& m_agent;
    const characters::Catalogue& m_catalogue;
    settings::Options& m_options;
    CommandMenu& m_commandMenu;
    WindowHost& m_host;
    Waiter& m_waiter;
};

} // namespace behaviour
