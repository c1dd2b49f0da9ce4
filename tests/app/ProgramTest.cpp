// Start-up and shutdown of the whole program on the real engine (offscreen, manual clock).

#include "agent/Agent.h"
#include "support/QuietEngine.h"
#include "agent/EngineOptions.h"
#include "core/ErrorGuard.h"
#include "app/Program.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"
#include "ui/SettingsWindow.h"
#include "ui/RenameDialog.h"
#include "behaviour/Waiter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::TestCharacterRecipe;

namespace {

// One program with its own program folder, settings folder and runtime folder.
struct ProgramFixture
{
    explicit ProgramFixture(testsupport::IsolatedEnvironment& environment)
        : env(environment), clock(std::make_shared<agent::ManualClock>()),
          agent(testsupport::quietEngine(clock, 0x0419)), waiter(*clock)
    {
        app::setErrorReporter([this](const QString& message) { messages << message; });
        app::ProgramOptions options;
        options.programFolder = env.programFolder();
        options.executablePath = QDir(env.programFolder()).filePath(QStringLiteral("velmora"));
        options.agent = &agent;
        options.clock = clock.get();
        options.waiter = &waiter;
        options.watchSessionEnd = false;
        options.coin = [this] { return coin; };
        program = std::make_unique<app::Program>(options);
    }
    ~ProgramFixture() { app::setErrorReporter({}); }

    testsupport::IsolatedEnvironment& env;
    std::shared_ptr<agent::ManualClock> clock;
    agent::Agent agent;
    behaviour::ManualClockWaiter waiter;
    QStringList messages;
    int coin = 0;
    std::unique_ptr<app::Program> program;
};

void addCharacter(const testsupport::IsolatedEnvironment& env, const QString& base,
                  const QString& name, const QByteArray& description)
{
    TestCharacterRecipe recipe;
    recipe.englishName = name;
    QVERIFY(testsupport::writeTestCharacter(QDir(env.programFolder()).filePath(base + QStringLiteral(".acs")), recipe));
    if (!description.isEmpty())
        QVERIFY(testsupport::writeBytes(QDir(env.programFolder()).filePath(base + QStringLiteral(".txt")), description));
}

} // namespace

class ProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsAndEndsStartUpOnFirstTick();
    void secondInstanceEndsWithoutTouchingAnything();
    void emptyFolderShowsTheMessage();
    void brokenCharacterFileLeavesTheWindowUsable();
    void closeBoxOnlyHidesToTheTray();
    void dismissButtonSendsTheCharacterAwayAndEnds();
    void hideFromTheCharactersMenuEndsTheProgram();
    void hideDuringASwitchDoesNotEndTheProgram();
    void renameUpdatesCaptionsAndTheCharacterAnswers_data();
    void renameUpdatesCaptionsAndTheCharacterAnswers();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QByteArray m_oldRuntime;
};

void ProgramTest::init()
{
    // The single-instance lock lives in the runtime folder: one per test.
    m_runtime = std::make_unique<QTemporaryDir>();
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
}

void ProgramTest::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    m_runtime.reset();
}

void ProgramTest::startsAndEndsStartUpOnFirstTick()
{
    testsupport::IsolatedEnvironment env;
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), "Сова|Сову\nShow|Hide|RestPose\nWave|Помахать\n");
    ProgramFixture f(env);
    QVERIFY(f.program->start());
    QVERIFY(f.messages.isEmpty());

    app::AssistantState& state = f.program->state();
    QCOMPARE(state.ProgramFolder, QDir::cleanPath(env.programFolder()));
    QCOMPARE(state.CurrentCharacter, QStringLiteral("Owl"));
    QCOMPARE(state.NominativeName, QStringLiteral("Сова"));
    QCOMPARE(f.program->form().characterChooser->itemText(0), QStringLiteral("Сова"));
    QVERIFY(f.program->form().isVisible());
    QVERIFY(f.program->startupTimer().isActive());
    QVERIFY(!state.Started);
    // Default position: 200 pixels from the screen's right and bottom edges.
    const QSize screen = f.program->form().screenSize();
    QCOMPARE(int(state.Character->Left()), screen.width() - 200);
    QCOMPARE(int(state.Character->Top()), screen.height() - 200);

    f.program->tick();
    QVERIFY(state.Started);
    QVERIFY(state.InTray);
    QVERIFY(!f.program->form().isVisible());
    QVERIFY(!state.HideOnFirstTick);

    // The settings file reads as the settings of the program.
    QFile file(QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QStringLiteral("Текущий-персонаж")));
    QVERIFY(text.contains(QStringLiteral("Сову")));
}

void ProgramTest::secondInstanceEndsWithoutTouchingAnything()
{
    testsupport::IsolatedEnvironment env;
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), "Сова|Сову\nShow|Hide|RestPose\n");
    ProgramFixture first(env);
    QVERIFY(first.program->start());
    const QString settings = QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"));
    const QDateTime written = QFileInfo(settings).lastModified();

    ProgramFixture second(env);
    QVERIFY(!second.program->start());
    QVERIFY(second.messages.isEmpty());
    QVERIFY(!second.program->form().isVisible());
    QVERIFY(!second.program->state().Character);
    QCOMPARE(QFileInfo(settings).lastModified(), written);
}

void ProgramTest::emptyFolderShowsTheMessage()
{
    testsupport::IsolatedEnvironment env;
    ProgramFixture f(env);
    QVERIFY(!f.program->start());
    QCOMPARE(f.messages, QStringList{QStringLiteral("Файлы помощников не найдены в папке с программой!")});
}

void ProgramTest::brokenCharacterFileLeavesTheWindowUsable()
{
    testsupport::IsolatedEnvironment env;
    QVERIFY(testsupport::writeBytes(QDir(env.programFolder()).filePath(QStringLiteral("bad.acs")),
                                    QByteArray(100, '\x01')));
    ProgramFixture f(env);
    QVERIFY(f.program->start());
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(QStringLiteral("bad.acs")));
    QVERIFY(f.program->form().isVisible());
    QVERIFY(!f.program->startupTimer().isActive());

    // Closing from here works, with no character to send away.
    QSignalSpy finished(f.program.get(), &app::Program::finished);
    f.program->dismiss();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(f.messages.size(), 1);
}

void ProgramTest::closeBoxOnlyHidesToTheTray()
{
    testsupport::IsolatedEnvironment env;
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), "Сова|Сову\nShow|Hide|RestPose\n");
    ProgramFixture f(env);
    QVERIFY(f.program->start());
    QSignalSpy finished(f.program.get(), &app::Program::finished);
    f.program->form().close();
    QVERIFY(!f.program->form().isVisible());
    QVERIFY(f.program->state().InTray);
    QCOMPARE(finished.size(), 0);
    f.clock->advance(1000);
    QVERIFY(f.program->state().Character->Visible());
}

void ProgramTest::dismissButtonSendsTheCharacterAwayAndEnds()
{
    testsupport::IsolatedEnvironment env;
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), "Сова|Сову\nShow|Hide|RestPose\n");
    ProgramFixture f(env);
    QVERIFY(f.program->start());
    f.program->tick();
    QSignalSpy finished(f.program.get(), &app::Program::finished);
    agent::CharacterPtr character = f.program->state().Character;

    f.program->dismiss();
    QCOMPARE(finished.size(), 1);
    QVERIFY_THROWS_EXCEPTION(agent::AgentError, f.agent.Characters().Character(app::CharacterId));
    QVERIFY(f.messages.isEmpty());
}

void ProgramTest::hideFromTheCharactersMenuEndsTheProgram()
{
    testsupport::IsolatedEnvironment env;
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), "Сова|Сову\nShow|Hide|RestPose\n");
    ProgramFixture f(env);
    QVERIFY(f.program->start());
    f.program->tick();
    QSignalSpy finished(f.program.get(), &app::Program::finished);

    emit f.agent.Hide(app::CharacterId, agent::HideCause::User);
    QVERIFY(f.program->state().CloseAllowed);
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(f.messages.isEmpty());
}

void ProgramTest::hideDuringASwitchDoesNotEndTheProgram()
{
    testsupport::IsolatedEnvironment env;
    addCharacter(env, QStringLiteral("cat"), QStringLiteral("Cat"), "Кошка|Кошку\nShow|Hide|RestPose\n");
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), "Сова|Сову\nShow|Hide|RestPose\n");
    ProgramFixture f(env);
    QVERIFY(f.program->start());
    f.program->tick();
    QSignalSpy finished(f.program.get(), &app::Program::finished);
    QCOMPARE(f.program->state().CurrentCharacter, QStringLiteral("Cat"));

    emit f.program->form().characterChosen(1);
    QCoreApplication::processEvents();
    QCOMPARE(f.program->state().CurrentCharacter, QStringLiteral("Owl"));
    QVERIFY(!f.program->state().CloseAllowed);
    QCOMPARE(finished.size(), 0);
    QVERIFY(f.messages.isEmpty());
    f.clock->advance(1000);
    QVERIFY(f.program->state().Character->Visible());
}

void ProgramTest::renameUpdatesCaptionsAndTheCharacterAnswers_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<int>("coin");
    QTest::addColumn<QString>("remark");
    QTest::newRow("rename, heads") << true << 0 << QStringLiteral("Я тоже хочу тебя переименовать!");
    QTest::newRow("rename, tails") << true << 1 << QStringLiteral("А почему Филин?");
    QTest::newRow("cancel") << false << 0 << QString();
}

void ProgramTest::renameUpdatesCaptionsAndTheCharacterAnswers()
{
    QFETCH(bool, rename);
    QFETCH(int, coin);
    testsupport::IsolatedEnvironment env;
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"),
                 "Сова|Сову\nShow|Hide|RestPose\nWave|Разбудить %ИМЯ-В%\n");
    ProgramFixture f(env);
    f.coin = coin;
    QVERIFY(f.program->start());
    f.program->tick();
    const QString settings = QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"));
    QFile::remove(settings);

    ui::RenameDialog& dialog = f.program->renameDialog();
    // Answered once the dialog is up (the window fades out first).
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, &dialog, [&] {
        if (!dialog.isVisible())
            return;
        answer.stop();
        QCOMPARE(dialog.nominativeEdit->text(), QStringLiteral("Сова"));
        dialog.nominativeEdit->setText(QStringLiteral("Филин"));
        dialog.accusativeEdit->setText(QStringLiteral("Филина"));
        QTest::mouseClick(rename ? dialog.renameButton : dialog.cancelButton, Qt::LeftButton);
    });
    answer.start();
    emit f.program->form().renameRequested();

    const app::AssistantState& state = f.program->state();
    const QString accusative = rename ? QStringLiteral("Филина") : QStringLiteral("Сову");
    QCOMPARE(state.NominativeName, rename ? QStringLiteral("Филин") : QStringLiteral("Сова"));
    QCOMPARE(f.program->form().characterChooser->itemText(0), state.NominativeName);
    QCOMPARE(f.program->form().renameButton->text(), QStringLiteral("Переименовать ") + accusative);
    QCOMPARE(f.program->form().dismissButton->text(),
             QStringLiteral("Прогнать ") + accusative + QStringLiteral(" с рабочего стола"));
    QCOMPARE(state.Character->Commands().items()[0]->Caption, QStringLiteral("Разбудить ") + accusative);
    QVERIFY(QFileInfo::exists(settings)); // saved after a cancel too
    QCOMPARE(f.program->form().opacity(), 255);
    QFETCH(QString, remark);
    if (rename) {
        QCOMPARE(state.LastRequest->kind(), agent::Request::Kind::Speak);
        QCOMPARE(state.LastRequest->argument(), remark);
    }
}

QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
