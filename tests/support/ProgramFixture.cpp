/*
 * Builds a whole program for tests on an isolated environment, a manual clock and a quiet engine,
 * and stands in for its dialogs: the global error reporter and the program's ask callback record
 * the text they get in `messages` and `questions` and reply at once. The constructor first makes
 * the engine on the shared clock, then runs `beforeProgram`, and only then creates the
 * `app::Program`, so a hook sees the engine before the program does. `start()` then waits until
 * the windows exist, and the destructor removes the reporter again.
 */
#include "support/ProgramFixture.h"

#include "core/ErrorGuard.h"
#include "support/QuietEngine.h"
#include "support/TestCharacters.h"

#include <QDir>
#include <QTest>
#include <QWindow>

namespace testsupport {

void addCharacter(const IsolatedEnvironment& env, const QString& base, const QString& name,
                  const QByteArray& description)
{
    // Only the name differs from the recipe's defaults: four animations, two states and 16×16
    // images.
    TestCharacterRecipe recipe;
    recipe.englishName = name;
    QVERIFY(writeTestCharacter(QDir(env.programFolder()).filePath(base + QStringLiteral(".acs")),
                               recipe));
    // An empty description means that no .txt file is written, so the folder holds the character
    // file alone.
    if (!description.isEmpty())
        QVERIFY(writeBytes(QDir(env.programFolder()).filePath(base + QStringLiteral(".txt")),
                           description));
}

ProgramFixture::ProgramFixture(IsolatedEnvironment& environment, const QStringList& urlHandler,
                               const std::function<void(ProgramFixture&)>& beforeProgram)
    : env(environment), clock(std::make_shared<core::ManualClock>()),
      agent(quietEngine(clock, 0x0419))
{
    // The reporter captures `this`, so the destructor resets it to empty; otherwise a later report
    // would reach a destroyed fixture.
    core::setErrorReporter([this](const QString& message, std::function<void()> afterClose) {
        messages << message;
        // Calling `afterClose` at once acts as if the user closed the message the moment it
        // appeared, so code waiting on the close goes on.
        if (afterClose)
            afterClose();
    });
    app::ProgramOptions options;
    options.programFolder = env.programFolder();
    options.executablePath = QDir(env.programFolder()).filePath(QStringLiteral("velmora"));
    options.agent = &agent;
    options.clock = clock.get();
    options.watchSessionEnd = false;
    // `coin` and `tray` are read on each call rather than copied here, so a test may change them
    // after construction and the program sees the new value.
    options.coin = [this] { return coin; };
    options.trayAvailable = [this] { return tray; };
    options.urlHandler = urlHandler;
    options.ask = [this](const QString& question, std::function<void(bool)> answered) {
        questions << question;
        // Answers are consumed front first; for example, with `answers` = {true} the first
        // question gets yes and every later one gets no.
        answered(!answers.isEmpty() && answers.takeFirst());
    };
    if (beforeProgram)
        beforeProgram(*this);
    program = std::make_unique<app::Program>(options);
    // `finished` counts every emission, so a test can check that the program signalled only once.
    QObject::connect(program.get(), &app::Program::finished, [this] { ++finished; });
}

bool ProgramFixture::start()
{
    if (!program->start())
        return false;
    // The engine draws the first frame on the clock's first turn, which takes no time; the
    // settings window that follows counts its time on the screen from its first exposure.
    return QTest::qWaitFor([this] {
        // Advancing by zero runs what is already due without moving time; `qWaitFor` repeats this
        // until the condition holds or its timeout passes, and then it returns false.
        clock->advance(0);
        // `windowHandle()` is reached only for a window that is not hidden. A hidden settings
        // window counts as done as well.
        return program->windowsBuilt() &&
               (program->window().isHidden() || program->window().windowHandle()->isExposed());
    });
}

ProgramFixture::~ProgramFixture()
{
    // Clearing the reporter goes with the capture of `this` in the constructor.
    core::setErrorReporter({});
}

} // namespace testsupport
