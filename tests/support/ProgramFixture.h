#pragma once
// A whole program on the real engine, for tests above it: offscreen, on a manual clock, in an
// isolated environment, with the messages it would show collected instead of shown.

#include "agent/Agent.h"
#include "app/Program.h"
#include "core/Clock.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace testsupport {

// Writes the test character `base`.acs named `name` into the program folder, and its
// description file `base`.txt from `description` (none when empty).
void addCharacter(const IsolatedEnvironment& env, const QString& base, const QString& name,
                  const QByteArray& description);

struct ProgramFixture
{
    // `urlHandler` stands for xdg-open: by default one that succeeds and opens nothing.
    // `beforeProgram` runs once the engine exists and before the program is made, for what
    // must see the engine first (a trace).
    explicit ProgramFixture(IsolatedEnvironment& environment,
                            const QStringList& urlHandler = {QStringLiteral("true")},
                            const std::function<void(ProgramFixture&)>& beforeProgram = {});
    ~ProgramFixture();

    // Starts the program and lets its windows come, as they do once the character is on the
    // screen. False when another instance runs, or when the windows did not come.
    bool start();
    behaviour::Assistant& assistant() { return program->assistant(); }
    ui::SettingsWindow& window() { return program->window(); }
    // Moves time on until nothing is pending or `ms` have passed.
    void wait(int ms) { clock->advance(ms); }

    IsolatedEnvironment& env;
    std::shared_ptr<core::ManualClock> clock;
    agent::Agent agent;
    QStringList messages;  // the messages the program would have shown
    QStringList questions; // the questions it asked, each answered at once
    QList<bool> answers;   // taken in turn; "no" when none is left
    int coin = 0;          // the rename remark's draw
    bool tray = true;      // whether the desktop has a tray
    int finished = 0;      // how often the program said it may end
    std::unique_ptr<app::Program> program;
};

} // namespace testsupport
