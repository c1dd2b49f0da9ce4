// Start-up and shutdown of the whole program on the real engine (offscreen, manual clock).

#include "app/Program.h"

#include "agent/Agent.h"
#include "agent/Placement.h"
#include "app/Launch.h"
#include "support/ProgramFixture.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"
#include "ui/RenameDialog.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <memory>

using testsupport::addCharacter;
using testsupport::ProgramFixture;

namespace {

// Description text in the form addCharacter takes: the first line holds the nominative and
// accusative names split by '|', the second names the show, hide and rest animations. It ends with
// a newline so that command lines appended by addOwl start on a line of their own.
constexpr char OwlDescription[] = "Сова|Сову\nShow|Hide|RestPose\n";

// The owl, the only character, with these commands after its names and animations.
void addOwl(const testsupport::IsolatedEnvironment& env, const QByteArray& commands = {})
{
    // Adding a char array and a QByteArray gives one QByteArray, so each command line, such as
    // "Wave|Помахать\n", follows the animations line directly.
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), OwlDescription + commands);
}

// Two characters: the cat, current on a first start, and the owl.
void addCatAndOwl(const testsupport::IsolatedEnvironment& env)
{
    // The cat is added first. The tests expect it to be current on a first start and expect the
    // owl at index 1 of the chooser.
    addCharacter(env, QStringLiteral("cat"), QStringLiteral("Cat"),
                 "Кошка|Кошку\nShow|Hide|RestPose\n");
    addOwl(env);
}

} // namespace

// Each test function builds its own environment and fixture; init and cleanup only swap the
// runtime folder that holds the single-instance lock.
class ProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsAndEndsStartUpOnFirstTick();
    void theWindowStaysUpFromWhenItShows();
    void theCharacterComesBeforeTheWindows_data();
    void theCharacterComesBeforeTheWindows();
    void windowsShowWhatTheLastRunStored();
    void secondInstanceEndsWithoutTouchingAnything();
    void emptyFolderShowsTheMessage();
    void brokenCharacterFileLeavesTheWindowUsable();
    void closeBoxOnlyHidesToTheTray();
    void closeBoxAfterAFailedStartupEnds();
    void withoutATrayTheWindowMinimises_data();
    void withoutATrayTheWindowMinimises();
    void aTrayThatComesOrGoesIsFollowed();
    void aPageNothingOpensIsNamed_data();
    void aPageNothingOpensIsNamed();
    void autostartStartsTheInstalledCommand_data();
    void autostartStartsTheInstalledCommand();
    void sessionEndWithABoxOpenEnds();
    void dismissButtonSendsTheCharacterAwayAndEnds();
    void hideFromTheCharactersMenuEndsTheProgram();
    void hideDuringASwitchDoesNotEndTheProgram();
    void renameUpdatesCaptionsAndTheCharacterAnswers_data();
    void renameUpdatesCaptionsAndTheCharacterAnswers();
    void answersBeforeStart_data();
    void answersBeforeStart();
    void qtTextsInRussian();

private:
    // A fresh temporary folder per test, so a lock left by one test cannot refuse the start in the
    // next; it is deleted in cleanup.
    std::unique_ptr<QTemporaryDir> m_runtime;
    // XDG_RUNTIME_DIR as it was before init, put back by cleanup.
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
    // The variable is restored before the folder is deleted, so it never names a folder that is
    // gone.
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    m_runtime.reset();
}

void ProgramTest::startsAndEndsStartUpOnFirstTick()
{
    testsupport::IsolatedEnvironment env;
    addOwl(env, "Wave|Помахать\n");
    ProgramFixture f(env);
    QVERIFY(f.start());
    // The fixture gathers the texts of the program's messages in messages; an empty list means no
    // message came during start-up.
    QVERIFY(f.messages.isEmpty());

    QCOMPARE(f.assistant().currentCharacterName(), QStringLiteral("Owl"));
    QCOMPARE(f.assistant().names().nominative, QStringLiteral("Сова"));
    // The chooser shows the nominative name, while the dismiss captions in the window and the tray
    // use the accusative one from the description's first line.
    QCOMPARE(f.window().characterChooser->itemText(0), QStringLiteral("Сова"));
    QCOMPARE(f.window().dismissButton->text(), QStringLiteral("Прогнать Сову с рабочего стола"));
    QCOMPARE(f.program->tray().dismissAction->text(), QStringLiteral("Прогнать Сову"));
    QVERIFY(f.window().isVisible());
    // Before the first tick start-up has not ended, so the window is still up and has not gone to
    // the tray.
    QVERIFY(!f.assistant().startupEnded());
    // Default position: 200 pixels from the screen's right and bottom edges.
    const QSize screen = agent::currentDesktop().monitors.first().geometry.size();
    // Example: on a 1920×1080 monitor the character starts with Left 1720 and Top 880.
    QCOMPARE(int(f.assistant().character()->Left()), screen.width() - 200);
    QCOMPARE(int(f.assistant().character()->Top()), screen.height() - 200);

    // Moving the manual clock by exactly StartupMs is the first tick. It ends start-up, and with a
    // tray present the window goes to it.
    f.wait(behaviour::Assistant::StartupMs);
    QVERIFY(f.assistant().startupEnded());
    QVERIFY(f.window().inTray());
    QVERIFY(!f.window().isVisible());

    // The settings file holds the program's settings, byte for byte as first starts wrote it,
    // with the current character's file for the next start.
    QFile file(QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared at once, so any change of order, spacing or key breaks the test.
    // %1 is the owl's .acs path in the program folder, stored for the next start.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("; Velmora settings\n"
                            "\n"
                            "[Software]\n"
                            "\n"
                            "[Software\\Velmora v2]\n"
                            "\"Текст-приветствия\"=\"\"\n"
                            "\"Текущий-персонаж\"=\"Owl\"\n"
                            "\"Файл-персонажа\"=\"%1\"\n"
                            "\n"
                            "[Software\\Velmora v2\\Owl]\n"
                            "\"Без-простоя\"=dword:00000000\n"
                            "\"Имя-в-винительном\"=\"Сову\"\n"
                            "\"Имя-в-именительном\"=\"Сова\"\n")
                 .arg(QDir(env.programFolder()).filePath(QStringLiteral("owl.acs"))));
}

void ProgramTest::theWindowStaysUpFromWhenItShows()
{
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    ProgramFixture f(env);
    // program->start is called directly, so nothing here waits for the window to be exposed before
    // the clock moves.
    QVERIFY(f.program->start());
    // A busy desktop: nothing has been on the screen by the first tick, which keeps its time:
    // start-up ends and the tray icon comes.
    f.wait(behaviour::Assistant::StartupMs);
    QVERIFY(f.assistant().startupEnded());
    QVERIFY(f.program->tray().isShown());
    QVERIFY(f.window().isVisible());
    // The window is still up and not in the tray, because its own time has not started: it has not
    // yet been exposed.
    QVERIFY(!f.window().inTray());

    // The window manager puts the window on the screen now; it stays up for its whole time
    // from then, and then goes to the tray.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    // One millisecond before WindowAtStartMs, counted from exposure, the window is still up; the
    // next millisecond sends it to the tray. This shows that the time runs from exposure, not from
    // start.
    f.wait(app::Program::WindowAtStartMs - 1);
    QVERIFY(f.window().isVisible());
    f.wait(1);
    QVERIFY(!f.window().isVisible());
    QVERIFY(f.window().inTray());
}

void ProgramTest::theCharacterComesBeforeTheWindows_data()
{
    QTest::addColumn<QByteArray>("description"); // of the only character; empty: no character
    QTest::addColumn<bool>("afterFirstFrame");   // whether the windows wait for the character
    QTest::addColumn<bool>("windowShown");
    // The owl loads and is shown, so the windows wait for its first frame.
    QTest::newRow("the character comes") << QByteArray(OwlDescription) << true << true;
    // The show animation it names is missing: the load fails after the names are known.
    QTest::newRow("the character cannot come")
        << QByteArray("Сова|Сову\nAppear|Hide|RestPose\n") << false << true;
    // No character file at all: as in emptyFolderShowsTheMessage, the window stays hidden.
    QTest::newRow("no character at all") << QByteArray() << false << false;
}

void ProgramTest::theCharacterComesBeforeTheWindows()
{
    QFETCH(QByteArray, description);
    QFETCH(bool, afterFirstFrame);
    QFETCH(bool, windowShown);
    testsupport::IsolatedEnvironment env;
    if (!description.isEmpty())
        addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), description);
    ProgramFixture f(env);
    QVERIFY(f.program->start());
    // start returns before the windows are built in every row.
    QVERIFY(!f.program->windowsBuilt());
    // hasCharacter is true right after start only when the load succeeded.
    QCOMPARE(f.assistant().hasCharacter(), afterFirstFrame);

    // The next turn of the event loop: the clock has not moved, so no frame has been drawn.
    QCoreApplication::processEvents();
    // On this turn the windows come only when no character is waiting to be drawn; with a
    // character they are still waiting for its first frame.
    QCOMPARE(f.program->windowsBuilt(), !afterFirstFrame);
    if (afterFirstFrame) {
        QSignalSpy shown(&f.agent, &agent::Agent::Shown);
        // wait(0) runs the clock without moving it. The first frame and Shown follow, and qWaitFor
        // turns the event loop until the windows are built.
        f.wait(0);
        QVERIFY(QTest::qWaitFor([&] { return f.program->windowsBuilt(); }));
        // Exactly one Shown: the character is shown once, not again when the windows come.
        QCOMPARE(shown.size(), 1);
        QVERIFY(f.assistant().character()->Visible());
    }
    QCOMPARE(f.window().isVisible(), windowShown);
    QVERIFY(!f.window().findChild<ui::RenameDialog*>()); // made when it first opens
    if (windowShown) {
        QCOMPARE(f.window().characterChooser->itemText(0), QStringLiteral("Сова"));
        QCOMPARE(f.window().dismissButton->text(),
                 QStringLiteral("Прогнать Сову с рабочего стола"));
        QCOMPARE(f.program->tray().dismissAction->text(), QStringLiteral("Прогнать Сову"));
    }
}

void ProgramTest::windowsShowWhatTheLastRunStored()
{
    testsupport::IsolatedEnvironment env;
    addCatAndOwl(env);
    {
        ProgramFixture f(env);
        QVERIFY(f.start());
        f.wait(1000);
        // Index 1 is the owl, because the cat was added first.
        emit f.window().characterChosen(1);
        // The switch from cat to owl takes time on the program's clock;
        // hideDuringASwitchDoesNotEndTheProgram waits the same 5000 ms for it.
        f.wait(5000);
        emit f.window().idlePeriodEdited(30);
        emit f.window().greetingEdited(QStringLiteral("Привет от %ИМЯ-И%"));
        emit f.window().startAtLoginClicked(true);
        // The rename goes straight through the assistant, without the dialog, so only the stored
        // names are under test here.
        f.assistant().rename({QStringLiteral("Филин"), QStringLiteral("Филина")});
        QVERIFY(f.messages.isEmpty());
    }

    ProgramFixture f(env);
    QVERIFY(f.start());
    ui::SettingsWindow& window = f.window();
    QCOMPARE(window.characterChooser->count(), 2);
    // The second run starts with the owl current again, as stored by the first run.
    QCOMPARE(window.characterChooser->currentIndex(), 1);
    QCOMPARE(window.characterChooser->itemText(1), QStringLiteral("Филин"));
    // The rename button uses the accusative name; the chooser item uses the nominative.
    QCOMPARE(window.renameButton->text(), QStringLiteral("Переименовать Филина"));
    QCOMPARE(window.idlePeriodEdit->text(), QStringLiteral("30"));
    QCOMPARE(window.greetingEdit->toPlainText(), QStringLiteral("Привет от %ИМЯ-И%"));
    QVERIFY(window.autostartBox->isChecked());
    QCOMPARE(f.program->tray().dismissAction->text(), QStringLiteral("Прогнать Филина"));
}

void ProgramTest::secondInstanceEndsWithoutTouchingAnything()
{
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    ProgramFixture first(env);
    QVERIFY(first.start());
    const QString settings =
        QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"));
    // Taken before the second start, so any write by it would change the time compared below.
    const QDateTime written = QFileInfo(settings).lastModified();

    // After both periods the first program has finished start-up and its window sits in the tray.
    first.wait(behaviour::Assistant::StartupMs + app::Program::WindowAtStartMs);
    QVERIFY(first.window().inTray());

    ProgramFixture second(env);
    // The second start returns false: it holds no lock and loads no character.
    QVERIFY(!second.program->start());
    QVERIFY(second.messages.isEmpty());
    QVERIFY(!second.window().isVisible());
    QVERIFY(!second.assistant().hasCharacter());
    QCOMPARE(QFileInfo(settings).lastModified(), written);
    // The second start asked the running program for its settings window.
    QTRY_VERIFY(!first.window().inTray());
    QVERIFY(first.window().isVisible());
}

void ProgramTest::emptyFolderShowsTheMessage()
{
    testsupport::IsolatedEnvironment env;
    ProgramFixture f(env);
    // start still succeeds with no character files; the failure shows only as the message.
    QVERIFY(f.start());
    QCOMPARE(f.messages,
             QStringList{QStringLiteral("Файлы помощников не найдены в папке с программой!")});
    QCOMPARE(f.finished, 1); // once the message is closed
    QVERIFY(!f.window().isVisible());
}

void ProgramTest::brokenCharacterFileLeavesTheWindowUsable()
{
    testsupport::IsolatedEnvironment env;
    // A file of 100 bytes, each 0x01, that does not load as a character. It is named bad.acs so
    // the message can be matched.
    QVERIFY(testsupport::writeBytes(QDir(env.programFolder()).filePath(QStringLiteral("bad.acs")),
                                    QByteArray(100, '\x01')));
    addOwl(env);
    ProgramFixture f(env);
    QVERIFY(f.start());
    QCOMPARE(f.messages.size(), 1);
    // The single message names the bad file, so the user can tell which one failed.
    QVERIFY(f.messages[0].contains(QStringLiteral("bad.acs")));
    // The good character stays and comes; start-up goes on.
    QCOMPARE(f.window().characterChooser->count(), 1);
    QVERIFY(f.assistant().hasCharacter());
    f.wait(1000);
    QVERIFY(f.assistant().startupEnded());
    QVERIFY(f.assistant().character()->Visible());
}

void ProgramTest::closeBoxOnlyHidesToTheTray()
{
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    ProgramFixture f(env);
    QVERIFY(f.start());
    // The close box on a running program only hides the window, so the character stays on the
    // desktop.
    f.window().close();
    QVERIFY(!f.window().isVisible());
    QVERIFY(f.window().inTray());
    f.wait(1000);
    // A second later the program has still not finished.
    QCOMPARE(f.finished, 0);
    QVERIFY(f.assistant().character()->Visible());
}

void ProgramTest::closeBoxAfterAFailedStartupEnds()
{
    testsupport::IsolatedEnvironment env;
    // The only character names a show animation it lacks: start-up fails after the load.
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"),
                 "Сова|Сову\nAppear|Hide|RestPose\n");
    ProgramFixture f(env);
    QVERIFY(f.start());
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.window().isVisible());
    // The character failed to load. The window stays up with the message so the user can still
    // act.
    QVERIFY(!f.assistant().hasCharacter());
    f.wait(1000);
    QVERIFY(!f.assistant().startupEnded()); // no tray icon came
    QVERIFY(!f.program->tray().isShown());

    // With no character and no tray icon, the close box ends the program instead of hiding it.
    f.window().close();
    f.wait(1000);
    QCOMPARE(f.finished, 1); // not an invisible program holding the lock
}

void ProgramTest::withoutATrayTheWindowMinimises_data()
{
    QTest::addColumn<QString>("putAway"); // how the window is put away after start-up
    QTest::newRow("first tick") << "tick";
    QTest::newRow("close box") << "close";
    QTest::newRow("minimise") << "minimise";
    QTest::newRow("double click on the character") << "double click";
}

void ProgramTest::withoutATrayTheWindowMinimises()
{
    QFETCH(QString, putAway);
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    ProgramFixture f(env);
    // The fixture now reports no system tray, so putting the window away minimises it to the
    // taskbar.
    f.tray = false;
    QVERIFY(f.start());
    f.wait(behaviour::Assistant::StartupMs);
    // Each row except the first tick first brings the window back, then puts it away its own way.
    if (putAway != u"tick") {
        f.window().showFromTray();
        QVERIFY(!f.window().inTray());
        if (putAway == u"close")
            f.window().close();
        else if (putAway == u"minimise")
            f.window().setWindowState(Qt::WindowMinimized);
        else
            emit f.agent.DblClick(QStringLiteral("Owl"), 1);
    }
    QVERIFY(f.window().inTray());
    QVERIFY(f.window().isVisible()); // on the taskbar, never hidden out of reach
    QVERIFY(f.window().isMinimized());
    // The tray's settings action keeps its caption even while no tray is reported.
    QCOMPARE(f.program->tray().settingsAction->text(), QStringLiteral("Настройка помощника"));
    // Double-clicking the character brings it back.
    emit f.agent.DblClick(QStringLiteral("Owl"), 1);
    QVERIFY(!f.window().inTray());
    QVERIFY(!f.window().isMinimized());
    QCOMPARE(f.finished, 0);
}

void ProgramTest::aTrayThatComesOrGoesIsFollowed()
{
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    ProgramFixture f(env);
    // The program starts with no tray reported; the window can only minimise.
    f.tray = false;
    QVERIFY(f.start());
    f.wait(behaviour::Assistant::StartupMs);
    QVERIFY(f.window().isMinimized());

    // A panel starts: the window leaves the taskbar for the tray, and hides to it from now on.
    f.tray = true;
    // The tray signals a change, and the program reads the fixture's tray flag again. With a tray
    // now present, the minimised window leaves the taskbar for the tray.
    emit f.program->tray().availabilityChanged();
    QVERIFY(!f.window().isVisible());
    QVERIFY(f.window().inTray());
    QSignalSpy appeared(&f.window(), &ui::SettingsWindow::appeared);
    f.window().showFromTray();
    // QTRY waits for appeared, since exposure happens on a later turn of the event loop.
    QTRY_COMPARE(appeared.size(), 1); // the window manager has put it on the screen
    // With the tray present, the close box now hides the window instead of minimising it.
    f.window().close();
    QVERIFY(f.window().inTray());
    QVERIFY(!f.window().isVisible());

    // The panel ends while the window is in the tray: the window comes back, minimised.
    f.tray = false;
    emit f.program->tray().availabilityChanged();
    // The window, still in the tray, comes back minimised so it stays in reach on the taskbar.
    QVERIFY(f.window().isVisible());
    QVERIFY(f.window().isMinimized());
    QVERIFY(f.window().inTray());
}

void ProgramTest::aPageNothingOpensIsNamed_data()
{
    QTest::addColumn<QStringList>("handler");
    QTest::addColumn<QString>("page");  // help or site
    QTest::addColumn<int>("endsAfter"); // ms on the program's clock
    QTest::addColumn<bool>("reported");
    // The handler is given as a command line: "true" ends with status 0, and "false" ends with a
    // non-zero status.
    QTest::newRow("handler opens the help page") << QStringList{"true"} << "help" << 1000 << false;
    QTest::newRow("handler fails on the help page")
        << QStringList{"false"} << "help" << 1000 << true;
    QTest::newRow("handler fails on the site") << QStringList{"false"} << "site" << 1000 << true;
    // A command that does not exist fails to start, so done comes without waiting on the clock.
    QTest::newRow("no handler installed")
        << QStringList{"velmora-no-such-handler"} << "site" << 1000 << true;
    // xdg-open that waited for the browser the user has closed: the page was seen.
    QTest::newRow("handler fails once the page has been shown")
        << QStringList{"false"} << "help" << 6000 << false;
}

void ProgramTest::aPageNothingOpensIsNamed()
{
    QFETCH(QStringList, handler);
    QFETCH(QString, page);
    QFETCH(int, endsAfter);
    QFETCH(bool, reported);
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    // The fixture runs this handler in place of the system's page opener.
    ProgramFixture f(env, handler);
    QVERIFY(f.start());
    // done tells when the handler has ended or failed to start.
    QSignalSpy done(&f.program->urlOpener(), &app::UrlOpener::done);
    if (page == u"help")
        emit f.window().helpRequested();
    else
        emit f.window().siteRequested();
    f.wait(endsAfter);  // the window dims, the handler starts, the window brightens
    if (done.isEmpty()) // a handler that cannot start is known at once
        QVERIFY(done.wait());
    // Opacity 255 means the window is fully bright again, whatever the handler did.
    QCOMPARE(f.window().opacity(), 255);
    const QString named = page == u"help"
                              ? QDir(env.programFolder()).filePath(QStringLiteral("Help.htm"))
                              : core::AuthorSite;
    if (!reported) {
        QVERIFY(f.messages.isEmpty());
        return;
    }
    QCOMPARE(f.messages.size(), 1);
    // QVERIFY2 prints the message text when the name is missing, to show what the program said.
    QVERIFY2(f.messages[0].contains(named), qPrintable(f.messages[0]));
}

void ProgramTest::autostartStartsTheInstalledCommand_data()
{
    QTest::addColumn<QString>("command"); // what PREFIX/bin/velmora is: none, link, file, other
    QTest::addColumn<bool>("installed");  // whether the entry starts PREFIX/bin/velmora
    QTest::newRow("a build folder") << "none" << false;
    QTest::newRow("installed: a link to the executable") << "link" << true;
    QTest::newRow("a copy, not a link") << "file" << false;
    QTest::newRow("a link to another program") << "other" << false;
}

void ProgramTest::autostartStartsTheInstalledCommand()
{
    QFETCH(QString, command);
    QFETCH(bool, installed);
    // A temporary install prefix holding PREFIX/lib/velmora/velmora as the executable and
    // PREFIX/bin/velmora as the command.
    QTemporaryDir prefix;
    const QDir root(prefix.path());
    QVERIFY(root.mkpath(QStringLiteral("lib/velmora")) && root.mkpath(QStringLiteral("bin")));
    const QString executable = root.filePath(QStringLiteral("lib/velmora/velmora"));
    const QString bin = root.filePath(QStringLiteral("bin/velmora"));
    QVERIFY(testsupport::writeBytes(executable, "program"));
    QVERIFY(testsupport::writeBytes(root.filePath(QStringLiteral("other")), "other"));
    // Relative link targets, so each link resolves inside this prefix wherever the temporary
    // folder lies.
    if (command == u"link")
        QVERIFY(QFile::link(QStringLiteral("../lib/velmora/velmora"), bin));
    else if (command == u"file")
        QVERIFY(QFile::copy(executable, bin));
    else if (command == u"other")
        QVERIFY(QFile::link(QStringLiteral("../other"), bin));
    // commandPath gives bin only when it is a link resolving to the executable; otherwise it gives
    // the executable itself. Example: with prefix /tmp/p, a link yields /tmp/p/bin/velmora, and a
    // copy yields /tmp/p/lib/velmora/velmora.
    QCOMPARE(app::commandPath(executable), installed ? bin : executable);
}

void ProgramTest::sessionEndWithABoxOpenEnds()
{
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    ProgramFixture f(env);
    QVERIFY(f.start());
    f.program->endSession(); // before the first tick, as with a start-up message open
    // 15 seconds on the program's clock are long enough for the character to leave and the program
    // to finish.
    f.wait(15'000);
    QCOMPARE(f.finished, 1);
    // No character is left loaded in the agent.
    QVERIFY(f.agent.Characters().ids().isEmpty());
    QVERIFY(!f.program->tray().isShown());
}

void ProgramTest::dismissButtonSendsTheCharacterAwayAndEnds()
{
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    ProgramFixture f(env);
    QVERIFY(f.start());
    // One second in, start-up has ended and the character is on the desktop.
    f.wait(1000);

    QTest::mouseClick(f.window().dismissButton, Qt::LeftButton);
    // Five seconds let the character's leaving end before the check.
    f.wait(5000);
    QCOMPARE(f.finished, 1);
    // The character has been unloaded, so asking the agent for it throws AgentError.
    QVERIFY_THROWS_EXCEPTION(agent::AgentError, f.agent.Characters().Character(core::CharacterId));
    QVERIFY(f.messages.isEmpty());
}

void ProgramTest::hideFromTheCharactersMenuEndsTheProgram()
{
    testsupport::IsolatedEnvironment env;
    addOwl(env);
    ProgramFixture f(env);
    QVERIFY(f.start());
    f.wait(1000);

    // The Hide signal with the User cause is what the character's own menu sends; outside a switch
    // it ends the program.
    emit f.agent.Hide(core::CharacterId, agent::HideCause::User);
    f.wait(5000);
    QCOMPARE(f.finished, 1);
    QVERIFY(f.messages.isEmpty());
}

void ProgramTest::hideDuringASwitchDoesNotEndTheProgram()
{
    testsupport::IsolatedEnvironment env;
    addCatAndOwl(env);
    ProgramFixture f(env);
    QVERIFY(f.start());
    f.wait(1000);
    // The cat is current, as on any first start with both characters.
    QCOMPARE(f.assistant().currentCharacterName(), QStringLiteral("Cat"));

    emit f.window().characterChosen(1);
    // The window is disabled for as long as the switch lasts.
    QVERIFY(!f.window().isEnabled());
    f.wait(5000);
    QCOMPARE(f.assistant().currentCharacterName(), QStringLiteral("Owl"));
    QCOMPARE(f.finished, 0);
    QVERIFY(f.messages.isEmpty());
    // The cat's hide during the switch did not count as a user's hide: the owl is on the desktop
    // and the window is usable again.
    QVERIFY(f.assistant().character()->Visible());
    QVERIFY(f.window().isEnabled());
    QCOMPARE(f.window().opacity(), 255);
}

void ProgramTest::renameUpdatesCaptionsAndTheCharacterAnswers_data()
{
    QTest::addColumn<bool>("rename");
    // The coin fixes the program's coin toss, so the row knows which remark comes: 0 gives the
    // first remark, 1 the second.
    QTest::addColumn<int>("coin");
    QTest::addColumn<QString>("remark");
    QTest::newRow("rename, heads")
        << true << 0 << QStringLiteral("Я тоже хочу тебя переименовать!");
    QTest::newRow("rename, tails") << true << 1 << QStringLiteral("А почему Филин?");
    // On cancel the names stay as they were and no remark is checked.
    QTest::newRow("cancel") << false << 0 << QString();
}

void ProgramTest::renameUpdatesCaptionsAndTheCharacterAnswers()
{
    QFETCH(bool, rename);
    QFETCH(int, coin);
    testsupport::IsolatedEnvironment env;
    addOwl(env, "Wave|Разбудить %ИМЯ-В%\n");
    ProgramFixture f(env);
    f.coin = coin;
    QVERIFY(f.start());
    f.wait(1000);
    const QString settings =
        QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"));
    // The settings file is removed so the check at the end proves it was written again after the
    // dialog.
    QFile::remove(settings);

    ui::RenameDialog& dialog = f.program->renameDialog();
    emit f.window().renameRequested();
    QVERIFY(!dialog.isVisible()); // the window fades out first
    // Half a second lets the window fade out and the dialog open.
    f.wait(500);
    QVERIFY(dialog.isVisible());
    // Application-modal, so the other windows take no input while it is open.
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog.nominativeEdit->text(), QStringLiteral("Сова"));
    dialog.nominativeEdit->setText(QStringLiteral("Филин"));
    dialog.accusativeEdit->setText(QStringLiteral("Филина"));
    QTest::mouseClick(rename ? dialog.renameButton : dialog.cancelButton, Qt::LeftButton);
    f.wait(500);

    const core::AssistantNames& names = f.assistant().names();
    // The expected accusative: the new one after a rename, the old one after a cancel.
    const QString accusative = rename ? QStringLiteral("Филина") : QStringLiteral("Сову");
    QCOMPARE(names.nominative, rename ? QStringLiteral("Филин") : QStringLiteral("Сова"));
    QCOMPARE(f.window().characterChooser->itemText(0), names.nominative);
    QCOMPARE(f.window().renameButton->text(), QStringLiteral("Переименовать ") + accusative);
    QCOMPARE(f.window().dismissButton->text(),
             QStringLiteral("Прогнать ") + accusative + QStringLiteral(" с рабочего стола"));
    QCOMPARE(f.program->tray().dismissAction->text(), QStringLiteral("Прогнать ") + accusative);
    // The command's caption is built from "Разбудить %ИМЯ-В%", with the placeholder replaced by
    // the current accusative name.
    QCOMPARE(f.assistant().character()->Commands().items()[0]->Caption,
             QStringLiteral("Разбудить ") + accusative);
    QVERIFY(QFileInfo::exists(settings)); // saved after a cancel too
    QCOMPARE(f.window().opacity(), 255);
    QFETCH(QString, remark);
    if (rename) {
        // After a rename the last request to the character is to speak the remark the coin chose.
        QCOMPARE(f.assistant().lastRequest()->kind(), agent::Request::Kind::Speak);
        QCOMPARE(f.assistant().lastRequest()->argument(), remark);
    }
}

// --help and --version answer without starting anything; without an X display the program says
// so in Russian instead of letting Qt abort.
void ProgramTest::answersBeforeStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    // -1 stands for no answer: the program goes on to start.
    QTest::addColumn<int>("status"); // -1: the program starts
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error"); // its start
    // Arguments with only the program's name, so only the display decides.
    const QStringList none{QStringLiteral("velmora")};
    QTest::newRow("help") << QStringList{"velmora", "--help"} << QByteArray() << QByteArray(":0")
                          << QByteArray() << 0 << "Использование: velmora [--help | --version]"
                          << "";
    QTest::newRow("help without a display")
        << QStringList{"velmora", "-h"} << QByteArray() << QByteArray() << QByteArray() << 0
        << "Использование: velmora [--help | --version]"
        << "";
    QTest::newRow("version") << QStringList{"velmora", "--version"} << QByteArray()
                             << QByteArray(":0") << QByteArray() << 0 << "Velmora 2.0.0.0\n"
                             << "";
    QTest::newRow("no display") << none << QByteArray() << QByteArray() << QByteArray() << 1 << ""
                                << "Velmora: для работы нужен X-сервер";
    QTest::newRow("X11 asked for, no display")
        << none << QByteArray("xcb") << QByteArray() << QByteArray() << 1 << ""
        << "Velmora: для работы нужен X-сервер";
    QTest::newRow("Wayland without XWayland")
        << none << QByteArray() << QByteArray() << QByteArray("wayland-0") << 1 << ""
        << "Velmora: нужен X-сервер (XWayland)";
    QTest::newRow("an X display") << none << QByteArray() << QByteArray(":0") << QByteArray() << -1
                                  << ""
                                  << "";
    // The offscreen platform needs no display, so the program starts even with none set.
    QTest::newRow("no display needed")
        << none << QByteArray("offscreen") << QByteArray() << QByteArray() << -1 << ""
        << "";
}

void ProgramTest::answersBeforeStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
    // The environment is passed as plain values, so the test sets no variables and the answer
    // depends only on these.
    const auto answer = app::answerBeforeStart(arguments, {platform, display, wayland});
    // No answer is compared as -1, matching the rows where the program starts.
    QCOMPARE(answer ? answer->status : -1, status);
    if (!answer)
        return;
    // Each text is there exactly when the row expects one, and it starts as expected.
    QCOMPARE(answer->output.isEmpty(), output.isEmpty());
    // Only the start of each text is compared; QVERIFY2 prints the whole text when it differs.
    QVERIFY2(output.isEmpty() || answer->output.startsWith(output), qPrintable(answer->output));
    QCOMPARE(answer->error.isEmpty(), error.isEmpty());
    QVERIFY2(error.isEmpty() || answer->error.startsWith(error), qPrintable(answer->error));
}

// Qt's own buttons say "ОК" and "Отмена", as in every Russian Qt program.
void ProgramTest::qtTextsInRussian()
{
    // The Qt translation must load for the test to mean anything.
    QVERIFY(app::installQtTranslation(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), QStringLiteral("…"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // The text is read while the translator is installed.
    const QString cancel = box.button(QMessageBox::Cancel)->text();
    // The translators are removed before the comparison, so a failing QCOMPARE, which returns at
    // once, does not leave them installed.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(translator);
    QCOMPARE(cancel, QStringLiteral("Отмена"));
}

// QTEST_MAIN makes a full GUI application, since these tests build widgets and a tray.
QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
