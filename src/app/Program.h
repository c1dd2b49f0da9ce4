#pragma once
// The program: it takes the per-user lock, builds the assistant and its windows, and connects
// what the user does to what the assistant does. It holds no state of the assistant's.
//
// The character comes first: the settings window and the tray icon are built once its window
// has painted its first frame (or on the next turn of the event loop when no character could
// be shown), and the rename dialog when it first opens. Whatever needs one of them earlier
// builds it then.

#include "agent/Agent.h"
#include "app/DroppedCharacters.h"
#include "app/SingleInstance.h"
#include "app/UrlOpener.h"
#include "behaviour/Assistant.h"
#include "core/Clock.h"
#include "settings/Autostart.h"
#include "settings/SettingsStore.h"
#include "settings/StoredSettings.h"
#include "ui/RenameDialog.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayIcon.h"

#include <QObject>
#include <functional>
#include <memory>

namespace app {

class SessionEnd;

struct ProgramOptions
{
    QString programFolder;  // the executable's folder
    QString executablePath; // written to the autostart entry
    // Engine and clock: real ones for the program, fake ones for tests.
    agent::Agent* agent = nullptr;
    core::Clock* clock = nullptr;
    std::function<int()> coin; // the rename remark's draw; empty: random
    bool watchSessionEnd = true;
    // Whether the desktop has a tray; empty: what the tray icon finds (TrayIcon::isAvailable).
    std::function<bool()> trayAvailable;
    // Opens the help page and the site; the address goes last.
    QStringList urlHandler{QStringLiteral("xdg-open")};
    // Asks the user the questions about dropped characters; empty: every answer is no.
    app::DroppedCharacters::Ask ask;
};

// The path the autostart entry starts: for an installed copy (PREFIX/libexec/velmora/velmora)
// the command PREFIX/bin/velmora when it is a link that leads to this executable, else the
// executable itself.
QString commandPath(const QString& executablePath);

class Program : public QObject, private behaviour::WindowHost
{
    Q_OBJECT
public:
    // How long the settings window stays on the screen at start-up, from when it shows.
    static constexpr int WindowAtStartMs = 500;

    explicit Program(const ProgramOptions& options, QObject* parent = nullptr);
    ~Program() override;

    // Takes the lock and starts the assistant. False when another instance runs: it is asked
    // to show its settings window, and this program must end at once, touching nothing else.
    bool start();

    behaviour::Assistant& assistant() { return *m_assistant; }
    // Each builds its window when it does not exist yet.
    ui::SettingsWindow& window();
    ui::RenameDialog& renameDialog();
    ui::TrayIcon& tray();
    bool windowsBuilt() const { return m_window != nullptr; }
    UrlOpener& urlOpener() { return m_urlOpener; }

    // The desktop session ends: open boxes and dialogs go, and the program closes as the
    // dismiss button closes it.
    void endSession();

signals:
    void sessionEnding();                // before anything else happens at the session's end
    void windowShownChanged(bool shown); // the settings window came up or was put away
    void finished();                     // the program may end

private:
    // Builds the settings window and the tray icon, connected and showing what the assistant
    // holds; nothing when they exist.
    void ensureWindows();
    void showAssistantInWindows();   // what the assistant holds now
    void connectUserRequests();      // what the user asks in the windows goes to the assistant
    void followAssistantInWindows(); // the windows follow the assistant's changes
    void connectAssistant();
    // Once, at the end of the program's own start-up: the windows are built and the settings
    // window comes up (unless there is no character at all).
    void showWindowsAtStart();
    // Puts the settings window away once start-up has ended and it has been on the screen
    // for WindowAtStartMs; once.
    void putWindowAwayAfterStart();
    void onCloseRequested();
    void showOnRequest(); // a second start asked for the settings window
    void openRenameDialog();
    void onRenameDialogFinished(int result);
    void openInBrowser(const QUrl& url);
    bool trayAvailable() const;

    // behaviour::WindowHost: the settings window's, built at once when a transition comes
    // before it.
    void fadeOut(std::function<void()> done) override;
    void fadeIn(std::function<void()> done) override;
    void setInputEnabled(bool enabled) override;
    agent::Desktop desktop() const override;

    ProgramOptions m_options;
    SingleInstance m_instance;
    settings::SettingsStore m_store;
    settings::Autostart m_autostart;
    settings::StoredSettings m_settings;
    std::unique_ptr<ui::SettingsWindow> m_window;
    std::unique_ptr<ui::RenameDialog> m_renameDialog;
    std::unique_ptr<ui::TrayIcon> m_tray;
    std::unique_ptr<app::DroppedCharacters> m_droppedCharacters;
    std::unique_ptr<behaviour::Assistant> m_assistant;
    std::unique_ptr<SessionEnd> m_sessionEnd;
    UrlOpener m_urlOpener;
    bool m_windowsShownAtStart = false;
    bool m_startupEnded = false;
    bool m_windowUpLongEnough = false;
    bool m_windowPutAwayAfterStart = false;
    core::ScheduledCall m_windowAtStart;
};

} // namespace app
