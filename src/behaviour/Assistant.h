#pragma once
// The assistant's life in one place: which character is current, its names and animations,
// the idle period, the greeting, the start at login and the last request are held here and
// nowhere else. The windows and the tray call its intent methods and follow its signals; the
// settings are read into it and written from it.
//
// What takes time is a state advanced by the clock, the engine's signals and the window's
// fades, never a nested event loop:
//
//   starting ── first tick (500 ms) ──▶ started
//   switching:  fade out ▶ departure ▶ load (the previous one back if that fails) ▶ fade in
//   closing:    fade out ▶ departure ▶ finished()
//
// A close asked for during a switch waits for the step under way and then closes instead of
// bringing the next character; a switch asked for during a switch or a close is ignored.
//
// The character folders are watched while the program runs: the chooser follows files added,
// removed or replaced, and the current character's menu follows its description file. A change
// during a switch is taken up once the switch has ended.

#include "agent/Agent.h"
#include "behaviour/ActiveCharacter.h"
#include "behaviour/Departure.h"
#include "behaviour/RestWatchdog.h"
#include "behaviour/ScriptRunner.h"
#include "behaviour/WindowHost.h"
#include "characters/Catalogue.h"
#include "characters/DescriptionFile.h"
#include "characters/FolderWatch.h"
#include "core/Clock.h"
#include "core/Names.h"
#include "settings/StoredSettings.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

namespace behaviour {

class Assistant : public QObject
{
    Q_OBJECT
public:
    // How long the settings window stays up at start-up before it goes to the tray.
    static constexpr int StartupMs = 500;

    enum class Transition
    {
        None,
        Switching,
        Closing,
        Finished,
    };

    struct Services
    {
        agent::Agent& agent;
        core::Clock& clock;
        settings::StoredSettings& settings;
        WindowHost& window;
        std::function<int()> coin; // 0 or 1, for the rename remark; empty: random
    };

    Assistant(const Services& services, QObject* parent = nullptr);
    ~Assistant() override;

    // Start-up: finds the characters in `characterFolders` (the program folder first),
    // restores the settings and brings the current character. The character of the last run
    // comes first when its file is still there, and the other files are read after its first
    // frame; catalogueChanged() and the refused files follow then. Without any usable character
    // the user is told so, and finished() follows once the message is closed.
    void start(const QStringList& characterFolders);

    // What the user asks for.
    void switchTo(int index);
    void rename(const core::AssistantNames& names); // the character answers with a remark
    void keepNames();                               // the rename dialog was cancelled
    void setIdlePeriod(int seconds);
    void setGreeting(const QString& text);
    void setStartAtLogin(bool on);
    void runCommand(const QString& script);
    void savePosition(); // the character was dragged
    // The dismiss button, the tray's last item, the session's end, the character sent away.
    void dismiss();
    // A change in the character folders or the current description file, as the watch on
    // them reports it; followed once changes have settled.
    void noticeFolderChange() { m_folderWatch.notice(); }

    // What it holds.
    const characters::Catalogue& catalogue() const { return m_catalogue; }
    int currentIndex() const { return m_current; }
    QString currentCharacterName() const;
    const core::AssistantNames& names() const { return m_names; }
    const characters::AnimationNames& animations() const { return m_animations; }
    int idlePeriod() const { return m_watchdog.period(); }
    int idleCounter() const { return m_watchdog.counter(); }
    const QString& greeting() const { return m_greeting; }
    bool startAtLogin() const { return m_startAtLogin; }
    bool startupEnded() const { return m_startupEnded; }
    Transition transition() const { return m_transition; }
    bool hasCharacter() const { return m_character.loaded(); }
    const agent::CharacterPtr& character() const { return m_character.pointer(); }
    const agent::RequestPtr& lastRequest() const { return m_character.lastRequest(); }

signals:
    void catalogueChanged(const QStringList& displayNames);
    // A character file left out, with the technical cause (in English).
    void fileRefused(const QString& path, const QString& detail);
    // The chooser's selection (-1: no character is current).
    void currentChanged(int index);
    // The current character's names, for the chooser item, the buttons and the tray.
    void namesChanged(int index, const core::AssistantNames& names);
    // Values read from the settings (not echoed back for the user's own edits).
    void idlePeriodChanged(int seconds);
    void greetingChanged(const QString& text);
    void startAtLoginChanged(bool on);
    void startupFinished();                 // the first tick: the window goes to the tray
    void stateEntered(const QString& name); // switching, departing, closing …, for the trace
    void finished();                        // the program may end

private:
    // Loads the character stored by the last run before the catalogue is read; false when there
    // is none or it cannot be used, and nothing has been shown.
    bool startWithStoredCharacter();
    // Reads the catalogue, chooses from it and loads the chosen character.
    void startWithCatalogue();
    // After the stored character's first frame (or the first tick): the rest of the catalogue,
    // the chooser and the refused files.
    void readCatalogue();
    // The entry to bring: the stored file when the catalogue holds it, else `byName`.
    int chosenEntry(int byName) const;
    void takeProgramSettings(const settings::ProgramSettings& stored);
    void tellRefusals(const QList<characters::RefusedFile>& files);
    void tellNewRefusals(const QList<characters::RefusedFile>& files);
    void announceRefusals(const QList<characters::RefusedFile>& files, bool tell);
    QString refusalMemory() const;
    void tellProblems(const QStringList& problems);
    // The folders have changed: the catalogue is scanned again and the current description
    // read again.
    void followFolders();
    // The first scan tells the refused files unless the previous start told the same ones; a
    // later one tells the files refused since.
    void rescan(bool firstScan);
    void followDescription();
    void watchFolders();
    void endStartup();
    void onCharacterHidden(agent::HideCause cause);
    void playRestAnimation();
    void afterScript();

    // Loads the current entry, settles its names, saves, places it, builds its menu, shows it
    // and lets it speak. Throws when it cannot be loaded; the character is then unloaded.
    void loadCurrent();
    void loadCurrentCharacter();
    // Nothing when `path` is empty (no file) or the file cannot be read; its problems are told.
    std::optional<characters::DescriptionText> readDescription(const QString& path);
    // The loaded character's names by characters::loadedNames, from `stored` and the
    // description's first line.
    void takeNames(const core::AssistantNames& stored,
                   const std::optional<characters::DescriptionText>& description,
                   bool descriptionExists);
    void updateCaptions();
    QSize characterSize() const; // of the loaded character
    void moveCharacter(QPoint topLeft);
    enum class DescriptionState
    {
        Missing,
        Unreadable,
        Read,
    };
    void greet(DescriptionState description);
    void save();
    void tellSaveFailure(const std::exception& e);

    void afterSwitchFadeOut();
    void afterSwitchDeparture();
    void afterSwitchFadeIn();
    void beginClosing();
    void depart(const std::function<void()>& then);
    void finish();

    agent::Agent& m_agent;
    core::Clock& m_clock;
    settings::StoredSettings& m_settings;
    WindowHost& m_window;
    std::function<int()> m_coin;

    QStringList m_characterFolders;
    characters::Catalogue m_catalogue;
    QList<characters::RefusedFile> m_refused; // as last scanned
    QStringList m_chooserItems;               // as last told with catalogueChanged
    int m_current = -1;
    // False while the catalogue holds only the stored character, shown before it was read.
    bool m_catalogueRead = true;
    QMetaObject::Connection m_catalogueAfterFrame;
    core::AssistantNames m_names;
    // The names shown stand in for a description that could not be read: they are not stored,
    // so that they come from the description once it is mended.
    bool m_namesStandIn = false;
    characters::AnimationNames m_animations;
    QStringList m_description; // the current character's description file, as lines
    QString m_greeting;
    bool m_startAtLogin = false;
    bool m_startupEnded = false;
    QStringList m_saveFailures; // told once each, until a save works again
    QSet<QString> m_told;       // problems with files, each told once
    Transition m_transition = Transition::None;
    bool m_closeAsked = false;      // during a switch
    bool m_restAfterScript = false; // the watchdog's turn came during a script
    int m_switchTarget = -1;
    // The folders are scanned again after the switch under way, or once the current character,
    // whose file has gone, is switched away.
    bool m_rescanAfterSwitch = false;

    ActiveCharacter m_character;
    ScriptRunner m_scripts;
    RestWatchdog m_watchdog;
    Departure m_departure;
    core::ScheduledCall m_startupTick;
    characters::FolderWatch m_folderWatch;
};

} // namespace behaviour
