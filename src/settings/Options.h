#pragma once
// The settings operations of the settings window: program-wide settings, the current
// character's names and idle period, its position, and the start at login. Each operation
// reads or writes the store afresh; nothing is cached between them.

#include "core/AssistantState.h"
#include "settings/Autostart.h"
#include "characters/Catalogue.h"
#include "settings/SettingsStore.h"

#include <QSize>
#include <QString>

namespace settings {

// What the settings operations read from and write to the settings window's controls.
class OptionsControls
{
public:
    virtual ~OptionsControls() = default;
    virtual bool autostartChecked() const = 0; // autostartBox
    virtual void setAutostartChecked(bool on) = 0;
    virtual QString greetingText() const = 0; // greetingEdit
    virtual void setGreetingText(const QString&) = 0;
    virtual void
    setPeriodText(const QString&) = 0;           // the period field; a changed text runs its change handling
    virtual void selectCharacter(int index) = 0; // characterChooser
    virtual QSize screenSize() const = 0;        // size of the screen holding the settings window
};

class Options
{
public:
    Options(app::AssistantState& state, const characters::Catalogue& catalogue,
            OptionsControls& controls, SettingsStore& store, Autostart& autostart,
            QString executablePath);

    // Start-up: the autostart box, the current character and the greeting.
    void loadProgramSettings();
    // The autostart entry, the greeting, the current character, and that character's names
    // and idle period.
    void save();
    // The current character's names and idle period. A character without settings of its own
    // keeps the period shown before, and the next save stores it for that character.
    void loadCharacterSettings();
    void savePosition();    // from state.Character->Left()/Top()
    void restorePosition(); // within the screen's right and bottom edges

private:
    app::AssistantState& m_state;
    const characters::Catalogue& m_catalogue;
    OptionsControls& m_controls;
    SettingsStore& m_store;
    Autostart& m_autostart;
    QString m_executablePath;
};

} // namespace settings
