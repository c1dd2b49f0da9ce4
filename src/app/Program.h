#pragma once
// The program's life: the start-up sequence, the end of start-up, the close gate and every way
// the program ends. It owns the shared state, the engine and the parts of the program, and
// connects the settings window's events to them.

#include "behaviour/Appearance.h"
#include "core/AssistantState.h"
#include "settings/Autostart.h"
#include "characters/Catalogue.h"
#include "behaviour/CommandMenu.h"
#include "behaviour/IdleWatchdog.h"
#include "settings/Options.h"
#include "settings/SettingsStore.h"
#include "app/SingleInstance.h"
#include "ui/SettingsWindow.h"
#include "ui/RenameDialog.h"
#include "behaviour/Waiter.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace app {

class SessionEnd;

struct ProgramOptions
{
    QString programFolder;  // the executable's folder
    QString executablePath; // written to the autostart entry
    // Engine, clock and waiting: real ones for the program, fake ones for tests.
    agent::Agent* agent = nullptr;
    agent::Clock* clock = nullptr;
    behaviour::Waiter* waiter = nullptr;
    std::function<int()> coin; // the rename remark's draw; empty: random
    bool watchSessionEnd = true;
};

class Program : public QObject
{
    Q_OBJECT
public:
    explicit Program(const ProgramOptions& options, QObject* parent = nullptr);
    ~Program() override;

    // The start-up sequence. Returns false when the program must end at once (another
    // instance runs, or the folder has no character files).
    bool start();

    AssistantState& state() { return m_state; }
    ui::SettingsWindow& form() { return *m_form; }
    ui::RenameDialog& renameDialog() { return *m_renameDialog; }
    QTimer& startupTimer() { return m_startupTimer; }

    // The dismiss button and the tray's last item: closing is allowed from now on.
    void dismiss();
    // The tray timer's tick; the first one ends start-up.
    void tick();

signals:
    // The settings window has closed for good: the program ends.
    void finished();

private:
    void connectEvents();
    void onCharacterHidden();
    void onClosing();
    void openHelp();
    void openRenameDialog();

    AssistantState m_state;
    ProgramOptions m_config;
    SingleInstance m_instance;
    characters::Catalogue m_catalogue;
    settings::SettingsStore m_store;
    settings::Autostart m_autostart;
    std::unique_ptr<ui::SettingsWindow> m_form;
    std::unique_ptr<ui::RenameDialog> m_renameDialog;
    std::unique_ptr<settings::Options> m_options;
    std::unique_ptr<behaviour::CommandMenu> m_commandMenu;
    std::unique_ptr<behaviour::IdleWatchdog> m_watchdog;
    std::unique_ptr<behaviour::Appearance> m_appearance;
    std::unique_ptr<SessionEnd> m_sessionEnd;
    QTimer m_startupTimer; // end of start-up
};

} // namespace app
