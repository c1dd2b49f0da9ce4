#pragma once
// The assistant without its windows: the real engine on a manual clock, the real settings in
// a temporary folder, and a recording stand-in for the settings window whose fades end at once.

#include "agent/Agent.h"
#include "agent/EngineOptions.h"
#include "behaviour/Assistant.h"
#include "core/Clock.h"
#include "core/ErrorGuard.h"
#include "settings/Autostart.h"
#include "settings/SettingsStore.h"
#include "settings/StoredSettings.h"
#include "support/QuietEngine.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace testsupport {

class RecordingWindow : public behaviour::WindowHost
{
public:
    void fadeOut(std::function<void()> done) override
    {
        calls << QStringLiteral("FadeOut");
        finish(std::move(done));
    }
    void fadeIn(std::function<void()> done) override
    {
        calls << QStringLiteral("FadeIn");
        finish(std::move(done));
    }
    void setInputEnabled(bool enabled) override
    {
        calls << (enabled ? QStringLiteral("Enable") : QStringLiteral("Disable"));
    }
    agent::Desktop desktop() const override { return screens; }

    // One full-HD screen unless a test sets others.
    agent::Desktop screens{{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}}, 0};

    // While set, fades wait until release() instead of ending at once.
    bool holdFades = false;
    void release()
    {
        if (auto done = std::exchange(m_held, {}))
            done();
    }

    QStringList calls;

private:
    void finish(std::function<void()> done)
    {
        if (holdFades)
            m_held = std::move(done);
        else if (done)
            done();
    }
    std::function<void()> m_held;
};

class BehaviourFixture
{
public:
    BehaviourFixture()
        : clock(std::make_shared<core::ManualClock>()),
          agent(testsupport::quietEngine(clock, 0x0419)),
          store(QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"))),
          autostart(env.configHome()),
          settings(store, autostart, QStringLiteral("/opt/velmora/velmora")),
          assistant({agent, *clock, settings, window, [this] { return coin; }})
    {
        core::setErrorReporter([this](const QString& message, std::function<void()> afterClose) {
            messages << message;
            if (afterClose)
                afterClose();
        });
        // Requests are recorded from the moment the captions are set (before the character
        // shows).
        QObject::connect(&assistant, &behaviour::Assistant::namesChanged,
                         [this] { recordRequests(); });
        QObject::connect(&assistant, &behaviour::Assistant::finished, [this] { ++finished; });
        core::setDetailedReporter(
            [this](const QString& message, const QString& text, std::function<void()> afterClose) {
                messages << message;
                details << text;
                if (afterClose)
                    afterClose();
            });
    }
    ~BehaviourFixture()
    {
        core::setErrorReporter({});
        core::setDetailedReporter({});
    }

    // Adds a character file (and, when given, its description file) to the program folder.
    void addCharacter(const QString& fileBase, const TestCharacterRecipe& recipe,
                      const QByteArray& description = {}, bool withDescription = false)
    {
        const QDir folder(env.programFolder());
        writeTestCharacter(folder.filePath(fileBase + QStringLiteral(".acs")), recipe);
        if (withDescription || !description.isEmpty())
            writeBytes(folder.filePath(fileBase + QStringLiteral(".txt")), description);
    }

    void start() { assistant.start({env.programFolder(), env.userCharacterFolder()}); }

    // Records every request the current character queues, as "Kind:argument".
    void recordRequests()
    {
        const agent::Character* current = assistant.character().get();
        if (!current || recorded == current)
            return;
        recorded = current;
        requests.clear();
        QObject::connect(current, &agent::Character::requestQueued,
                         [this](const agent::RequestPtr& r) { requests << describe(*r); });
    }

    static QString describe(const agent::Request& r)
    {
        static const char* const kinds[] = {"Load", "Play", "Speak", "Show", "Hide"};
        return QLatin1StringView(kinds[static_cast<int>(r.kind())]) + u':' + r.argument();
    }

    QString storedString(const QString& key, const QString& name) const
    {
        return store.readString(key, name).value_or(QString());
    }

    IsolatedEnvironment env;
    std::shared_ptr<core::ManualClock> clock;
    agent::Agent agent;
    settings::SettingsStore store;
    settings::Autostart autostart;
    settings::StoredSettings settings;
    RecordingWindow window;
    int coin = 0;
    behaviour::Assistant assistant;
    QStringList requests;
    QStringList messages;
    QStringList details; // of the messages that had any, in order
    int finished = 0;
    // A QPointer, not a plain pointer: a character loaded again may take the address of the one
    // just freed, and must still be recorded.
    QPointer<const agent::Character> recorded;
};

} // namespace testsupport
