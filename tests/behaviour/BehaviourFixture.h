#pragma once
// A program without its window: the real engine on a manual clock, the real settings on a
// temporary folder, and a recording stand-in for the settings window.

#include "agent/Agent.h"
#include "support/QuietEngine.h"
#include "behaviour/Appearance.h"
#include "core/AssistantState.h"
#include "settings/Autostart.h"
#include "characters/Catalogue.h"
#include "agent/Clock.h"
#include "behaviour/CommandMenu.h"
#include "agent/EngineOptions.h"
#include "behaviour/IdleWatchdog.h"
#include "settings/Options.h"
#include "settings/SettingsStore.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"
#include "behaviour/Waiter.h"
#include "behaviour/WindowHost.h"

#include <QDir>
#include <QStringList>

#include <memory>

namespace testsupport {

class RecordingWindow : public settings::OptionsControls, public behaviour::WindowHost
{
public:
    bool autostartChecked() const override { return autostart; }
    void setAutostartChecked(bool on) override { autostart = on; }
    QString greetingText() const override { return greeting; }
    void setGreetingText(const QString& text) override { greeting = text; }
    void setPeriodText(const QString& text) override { periodText = text; }
    void selectCharacter(int index) override { selected = index; }
    QSize screenSize() const override { return {1920, 1080}; }

    void updateCaptions() override
    {
        if (commandMenu)
            commandMenu->rebuildCommandMenu();
        calls << QStringLiteral("updateCaptions");
        if (onCaptions)
            onCaptions();
    }
    void fadeOut() override { calls << QStringLiteral("FadeOut"); }
    void fadeIn() override { calls << QStringLiteral("FadeIn"); }
    void setWindowEnabled(bool enabled) override
    {
        calls << (enabled ? QStringLiteral("Enable") : QStringLiteral("Disable"));
    }

    behaviour::CommandMenu* commandMenu = nullptr;
    std::function<void()> onCaptions; // runs after the character exists, before it shows
    bool autostart = false;
    QString greeting;
    QString periodText;
    int selected = -1;
    QStringList calls;
};

class BehaviourFixture
{
public:
    BehaviourFixture()
        : clock(std::make_shared<agent::ManualClock>()), agent(testsupport::quietEngine(clock, 0x0419)),
          store(QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"))),
          autostart(env.configHome()),
          options(state, catalogue, window, store, autostart, QStringLiteral("/opt/velmora/velmora")),
          commandMenu(state, catalogue, *clock), waiter(*clock),
          appearance(state, agent, catalogue, options, commandMenu, window, waiter),
          watchdog(state, [this] { options.save(); })
    {
        state.ProgramFolder = env.programFolder();
        window.commandMenu = &commandMenu;
        window.onCaptions = [this] { recordRequests(); };
    }

    // Adds a character file (and, when given, its description file) to the program folder and
    // to the catalogue.
    void addCharacter(const QString& fileBase, const TestCharacterRecipe& recipe,
                      const QByteArray& description = {}, bool withDescription = false)
    {
        const QDir folder(env.programFolder());
        writeTestCharacter(folder.filePath(fileBase + QStringLiteral(".acs")), recipe);
        if (withDescription || !description.isEmpty())
            writeBytes(folder.filePath(fileBase + QStringLiteral(".txt")), description);
        catalogue.DisplayName << recipe.englishName;
        catalogue.CharacterName << recipe.englishName;
        catalogue.FileBase << fileBase;
    }

    // Records every request the current character queues, as "Kind:argument", from the
    // moment its captions are set (before it shows) or from now on.
    void recordRequests()
    {
        if (recorded == state.Character.get())
            return;
        recorded = state.Character.get();
        requests.clear();
        QObject::connect(recorded, &agent::Character::requestQueued,
                         [this](const agent::RequestPtr& r) { requests << describe(*r); });
    }

    static QString describe(const agent::Request& r)
    {
        static const char* const kinds[] = {"Load", "Play", "Speak", "Show", "Hide"};
        return QLatin1StringView(kinds[static_cast<int>(r.kind())]) + u':' + r.argument();
    }

    IsolatedEnvironment env;
    std::shared_ptr<agent::ManualClock> clock;
    agent::Agent agent;
    app::AssistantState state;
    characters::Catalogue catalogue;
    RecordingWindow window;
    settings::SettingsStore store;
    settings::Autostart autostart;
    settings::Options options;
    behaviour::CommandMenu commandMenu;
    behaviour::ManualClockWaiter waiter;
    behaviour::Appearance appearance;
    behaviour::IdleWatchdog watchdog;
    QStringList requests;
    const agent::Character* recorded = nullptr;
};

} // namespace testsupport
