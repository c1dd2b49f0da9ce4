#pragma once
// The program's life: the start-up sequence, the end of start-up, the close gate and every way
// the program ends. It owns the shared state, the engine and the parts of the program, and
// connects the settings window's events to them.

#include "Appearance.h"
#include "AssistantState.h"
#include "Autostart.h"
#include "Catalogue.h"
#include "CommandMenu.h"
#include "IdleWatchdog.h"
#include "Options.h"
#include "SettingsStore.h"
#include "SingleInstance.h"
#include "TForm1.h"
#include "TForm2.h"
#include "Waiter.h"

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
    bool FormCreate();

    AssistantState& state() { return m_state; }
    ui::TForm1& form() { return *m_form; }
    ui::TForm2& renameDialog() { return *m_form2; }
    QTimer& timer1() { return m_timer1; }

    // The dismiss button and the tray's last item: closing is allowed from now on.
    void Button2Click();
    void ExitClick() { Button2Click(); }
    // The tray timer's tick; the first one ends start-up.
    void Timer1Timer();

signals:
    // The settings window has closed for good: the program ends.
    void finished();

private:
    void connectEvents();
    void Agent1Hide();
    void FormClose();
    void openHelp();
    void Button1Click(); // the rename dialog

    AssistantState m_state;
    ProgramOptions m_config;
    SingleInstance m_instance;
    characters::Catalogue m_catalogue;
    settings::SettingsStore m_store;
    settings::Autostart m_autostart;
    std::unique_ptr<ui::TForm1> m_form;
    std::unique_ptr<ui::TForm2> m_form2;
    std::unique_ptr<settings::Options> m_options;
    std::unique_ptr<behaviour::CommandMenu> m_commandMenu;
    std::unique_ptr<behaviour::IdleWatchdog> m_watchdog;
    std::unique_ptr<behaviour::Appearance> m_appearance;
    std::unique_ptr<SessionEnd> m_sessionEnd;
    QTimer m_timer1; // end of start-up
};

} // namespace app
