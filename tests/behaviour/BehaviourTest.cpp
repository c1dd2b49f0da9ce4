// The assistant on the real engine and a manual clock: appearance and greeting, departure and
// switching, closing, what happens when input arrives during a transition, command scripts, the
// rest watchdog, and what it does with files and settings it cannot use.

#include "BehaviourFixture.h"
#include "agent/CharacterEngine.h"
#include "characters/DescriptionCheck.h"
#include "core/MenuCaption.h"

#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>

using behaviour::Assistant;
using testsupport::BehaviourFixture;
using testsupport::TestCharacterRecipe;

Q_DECLARE_METATYPE(agent::Desktop)

namespace {

// Per-character settings sit one level below this program key, under the character's English name,
// as OwlKey here and the Cat key in newCharacterInheritsThePeriod show.
const QString ProgramKey = QStringLiteral("Software\\Velmora v2");
const QString OwlKey = QStringLiteral("Software\\Velmora v2\\Owl");

TestCharacterRecipe owl()
{
    // The owl has five animations, Show, Hide, RestPose, Wave and Greet. Scripts in these tests
    // use only these; "Dance" and "Appear" are missing on purpose.
    TestCharacterRecipe recipe;
    recipe.englishName = QStringLiteral("Owl");
    recipe.animations = {QStringLiteral("Show"), QStringLiteral("Hide"), QStringLiteral("RestPose"),
                         QStringLiteral("Wave"), QStringLiteral("Greet")};
    return recipe;
}

TestCharacterRecipe cat()
{
    // The cat copies the owl's animations and changes only its English name, so any script the owl
    // runs, the cat can run too.
    TestCharacterRecipe recipe = owl();
    recipe.englishName = QStringLiteral("Cat");
    return recipe;
}

QByteArray utf8(const char* text)
{
    // QByteArray(const char*) stops at the first zero byte. The binary description is therefore
    // built with an explicit length instead of through this helper.
    return QByteArray(text);
}

agent::Monitor monitor(QRect geometry, QMargins panels = {})
{
    // The available area is the geometry minus panels: {0, 0, 1024, 768} with a 30-pixel bottom
    // panel gives 1024×738.
    return {geometry, geometry.marginsRemoved(panels)};
}

// 1024×768 with a panel at the bottom; two full-HD monitors, the right one primary.
const agent::Desktop SmallScreen{{monitor({0, 0, 1024, 768}, {0, 0, 0, 30})}, 0};
// Index 1 makes the right-hand monitor, which starts at x 1920, the primary one.
const agent::Desktop TwoMonitors{{monitor({0, 0, 1920, 1080}), monitor({1920, 0, 1920, 1080})}, 1};

const QByteArray OwlDescription = "Сова|Сову\nShow|Hide|RestPose\nWave\n";
const QByteArray CatDescription = "Кошка|Кошку\nGreet|Hide|RestPose\nWave\n";

// The owl with names, animations and one command, on its way onto the desktop.
void startWithOwl(BehaviourFixture& f)
{
    f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
    f.start();
}

// The cat (first in the chooser) and the owl, the cat on the desktop and start-up ended.
void startWithCatAndOwl(BehaviourFixture& f)
{
    f.addCharacter(QStringLiteral("cat"), cat(), CatDescription);
    f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
    f.start();
    // One second later; the helper's own comment counts start-up as ended by then.
    f.clock->advance(1000);
}

// The chooser's items in a fixed order, whatever the locale's collation.
QStringList sortedItems(const BehaviourFixture& f)
{
    QStringList items = characters::displayNames(f.assistant.catalogue());
    // Sorting removes any dependence on the catalogue's locale-dependent order, so rows can list
    // items alphabetically.
    items.sort();
    return items;
}

QString programFile(const BehaviourFixture& f, const char* name)
{
    return QDir(f.env.programFolder()).filePath(QLatin1StringView(name));
}

// What an earlier run leaves: the current character's name and file.
void storeCurrent(BehaviourFixture& f, const QString& name, const QString& file)
{
    // Both values go in one write, as an earlier run would leave them.
    f.store.writeValues({{ProgramKey, QStringLiteral("Текущий-персонаж"), name},
                         {ProgramKey, QStringLiteral("Файл-персонажа"), file}});
}

// The character's window has painted its first frame.
void firstFrame(BehaviourFixture& f)
{
    // Stands in for the window's first painted frame, which reading the full catalogue waits for,
    // along with the start-up tick.
    emit f.agent.Shown(core::CharacterId);
}

// The watch reports a change and the changes settle.
void followFolders(BehaviourFixture& f)
{
    f.assistant.noticeFolderChange();
    // A single notice applies only after QuietMs of quiet; folderChangesWhileIdle checks the exact
    // boundary.
    f.clock->advance(characters::FolderWatch::QuietMs);
}

} // namespace

class BehaviourTest : public QObject
{
    Q_OBJECT
private slots:
    void appearance_data();
    void appearance();
    void appearanceWithoutOwnAnimationPlaysTheFiles_data();
    void appearanceWithoutOwnAnimationPlaysTheFiles();
    void placement_data();
    void placement();
    void droppedPositionIsKeptReachable_data();
    void droppedPositionIsKeptReachable();
    void descriptionNamesReplaceStoredOnes();
    void startupEndsOnTheFirstTick();
    void usersCharactersJoinTheProgramFolders();
    void chooserTellsRenamedTwinsApart();
    void editsAreNotSavedBeforeStartupEnds();
    void departurePlaysHideAnimationAndUnloads();
    void departureIsBoundedWhenTheCharacterNeverHides();
    void missingLine2ClearsPreviousAnimationNames();

    void scripts_data();
    void scripts();
    void waitTokenDelaysTheRestOfTheScript();
    void newCommandCancelsAWaitingScript();
    void watchdogWaitsForTheScript_data();
    void watchdogWaitsForTheScript();
    void captionsSubstituteNames();
    void captionsWithNamesOfAnyKind_data();
    void captionsWithNamesOfAnyKind();

    void switchingToCurrentEntryDoesNothing();
    void switchingLoadsTheOtherCharacter();
    void failedSwitchBringsThePreviousCharacterBack();
    void failedSwitchWithNothingLeftKeepsTheChooserWorking();
    void inputDuringATransition_data();
    void inputDuringATransition();
    void hiddenByTheUserCloses();
    void folderChangesWhileIdle_data();
    void folderChangesWhileIdle();
    void currentFileRemovedStaysUntilSwitchedAway();
    void folderChangeDuringASwitchWaitsForItsEnd();
    void descriptionEdited_data();
    void descriptionEdited();

    void storedCharacterComesBeforeTheCatalogue_data();
    void storedCharacterComesBeforeTheCatalogue();
    void catalogueReadAfterTheFrameIsTheSame();
    void storedCharacterFallbacks_data();
    void storedCharacterFallbacks();

    void unusableFilesDoNotKeepTheCharacterAway_data();
    void unusableFilesDoNotKeepTheCharacterAway();
    void refusedFilesInOneMessage_data();
    void refusedFilesInOneMessage();
    void faultyDescriptions_data();
    void faultyDescriptions();
    void emptyFolderSaysSoAndEnds();
    void soundSwitchesPersist();

    void watchdog_data();
    void watchdog();
    void watchdogNeverAddressesAGoneCharacter();
    void newCharacterInheritsThePeriod();

    void descriptionCheck_data();
    void descriptionCheck();
};

void BehaviourTest::appearance_data()
{
    QTest::addColumn<bool>("hasDescription");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("nominative");
    QTest::addColumn<QString>("accusative");
    QTest::addColumn<QStringList>("requests");

    // Without a description file the owl shows with an empty Show argument instead of "fast", and
    // the greeting is replaced by advice to create the file.
    QTest::newRow("no description file")
        << false << QByteArray() << QStringLiteral("Привет") << QStringLiteral("Owl")
        << QStringLiteral("Owl")
        << QStringList{
               QStringLiteral("Show:"),
               QStringLiteral(
                   "Speak:Рекомендую создать для меня файл \"owl.txt\" с описанием команд!")};
    // Names and animations but no command lines: the speech advises adding commands, and the
    // greeting is not spoken.
    QTest::newRow("names but no commands")
        << true << utf8("Сова|Сову\r\nShow|Hide|RestPose\r\n") << QStringLiteral("Привет")
        << QStringLiteral("Сова") << QStringLiteral("Сову")
        << QStringList{
               QStringLiteral("Show:fast"), QStringLiteral("Play:Show"),
               QStringLiteral("Speak:Рекомендую добавить для меня команды в файл \"owl.txt\"!")};
    // A greeting of only spaces counts as empty, so after the appearance nothing is spoken.
    QTest::newRow("commands and an empty greeting")
        << true << utf8("Сова|Сову\r\nShow|Hide|RestPose\r\nWave|Помахать\r\n")
        << QStringLiteral("  ") << QStringLiteral("Сова") << QStringLiteral("Сову")
        << QStringList{QStringLiteral("Show:fast"), QStringLiteral("Play:Show")};
    // Placeholders are matched regardless of case: lower-case %имя-и% and upper-case %ИМЯ-В% are
    // both replaced.
    QTest::newRow("greeting with placeholders")
        << true << utf8("Сова|Сову\r\nShow|Hide|RestPose\r\nWave|Помахать\r\n")
        << QStringLiteral("Я %имя-и%, зовите %ИМЯ-В%!") << QStringLiteral("Сова")
        << QStringLiteral("Сову")
        << QStringList{QStringLiteral("Show:fast"), QStringLiteral("Play:Show"),
                       QStringLiteral("Speak:Я Сова, зовите Сову!")};
    QTest::newRow("empty names become the character's own")
        << true << utf8("|\nWave\nWave|Помахать\n") << QString() << QStringLiteral("Owl")
        << QStringLiteral("Owl")
        << QStringList{QStringLiteral("Show:fast"), QStringLiteral("Play:Wave")};
}

void BehaviourTest::appearance()
{
    QFETCH(bool, hasDescription);
    QFETCH(QByteArray, description);
    QFETCH(QString, greeting);

    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), description, hasDescription);
    f.assistant.setGreeting(greeting);
    f.start();

    QTEST(f.assistant.names().nominative, "nominative");
    QTEST(f.assistant.names().accusative, "accusative");
    QTEST(f.requests, "requests");
    QFETCH(QStringList, requests);
    // The assistant's last request must be the last one the fixture recorded, so no request
    // escapes recording.
    QCOMPARE(BehaviourFixture::describe(*f.assistant.lastRequest()), requests.last());
    f.clock->advance(100);
    // After 100 ms the appearance is under way and the character is visible, with no error
    // reported in any row.
    QVERIFY(f.assistant.character()->Visible());
    QVERIFY(f.messages.isEmpty());
}

void BehaviourTest::appearanceWithoutOwnAnimationPlaysTheFiles_data()
{
    QTest::addColumn<bool>("hasDescription");
    QTest::addColumn<QByteArray>("description");
    QTest::newRow("no description file") << false << QByteArray();
    QTest::newRow("no animations named") << true << utf8("Сова|Сову\n\nWave|Помахать\n");
}

void BehaviourTest::appearanceWithoutOwnAnimationPlaysTheFiles()
{
    QFETCH(bool, hasDescription);
    QFETCH(QByteArray, description);
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), description, hasDescription);
    f.start();
    agent::CharacterEngine& engine = f.assistant.character()->engine();
    // When no appearance animation is named, the engine's SHOWING state must hold exactly one
    // animation of the file's own.
    const std::vector<size_t> showing = engine.stateAnimations(u"SHOWING");
    QCOMPARE(showing.size(), size_t(1));
    QSignalSpy frames(&engine, &agent::CharacterEngine::frameShown);
    f.clock->advance(100);
    // The appearance's second frame comes after the first one's 100 ms.
    QVERIFY(std::any_of(frames.cbegin(), frames.cend(), [&](const QList<QVariant>& shown) {
        // Each recorded frameShown call holds the animation index and the frame index. Frame 1 of
        // the showing animation within 100 ms proves that animation is playing.
        return shown[0].value<size_t>() == showing.front() && shown[1].value<size_t>() == 1;
    }));
}

void BehaviourTest::placement_data()
{
    QTest::addColumn<agent::Desktop>("desktop");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<std::optional<QPoint>>("stored");
    QTest::addColumn<QPoint>("expected");
    const std::optional<QPoint> none;
    // (824, 568) is 200 pixels left of and above the 1024×768 screen's bottom-right corner.
    QTest::newRow("first: small") << SmallScreen << QSize(16, 16) << none << QPoint(824, 568);
    // A 1000×600 character is kept wholly inside the 1024×738 available area: 1024 − 1000 = 24 and
    // 738 − 600 = 138.
    QTest::newRow("first: 1000x600") << SmallScreen << QSize(1000, 600) << none << QPoint(24, 138);
    // 3640 = 3840 − 200 and 880 = 1080 − 200, so the first placement uses the primary (right)
    // monitor, not the first one listed.
    QTest::newRow("first: on the primary monitor")
        << TwoMonitors << QSize(16, 16) << none << QPoint(3640, 880);
    // A stored point that leaves only a corner on screen is pulled back as far as a first
    // placement would be, to (24, 138).
    QTest::newRow("stored: only a corner on screen")
        << SmallScreen << QSize(1000, 600) << std::optional(QPoint(824, 568)) << QPoint(24, 138);
    // A stored point wholly on the non-primary monitor is kept unchanged.
    QTest::newRow("stored: on the other monitor")
        << TwoMonitors << QSize(16, 16) << std::optional(QPoint(800, 500)) << QPoint(800, 500);
    // A point left of every monitor moves to x 1920, the primary monitor's left edge; y 500
    // already fits and stays.
    QTest::newRow("stored: off every monitor")
        << TwoMonitors << QSize(16, 16) << std::optional(QPoint(-3000, 500)) << QPoint(1920, 500);
}

void BehaviourTest::placement()
{
    QFETCH(agent::Desktop, desktop);
    QFETCH(QSize, size);
    QFETCH(std::optional<QPoint>, stored);
    QFETCH(QPoint, expected);
    BehaviourFixture f;
    f.window.screens = desktop;
    TestCharacterRecipe recipe = owl();
    // The recipe stores the size as uint16_t; the rows use only small positive sizes.
    recipe.width = uint16_t(size.width());
    recipe.height = uint16_t(size.height());
    f.addCharacter(QStringLiteral("owl"), recipe, OwlDescription);
    if (stored) {
        // The stored position is two integers under the program key, which start() reads before
        // placing the character.
        f.store.writeInteger(ProgramKey, QStringLiteral("X"), stored->x());
        f.store.writeInteger(ProgramKey, QStringLiteral("Y"), stored->y());
    }
    f.start();
    const agent::CharacterPtr character = f.assistant.character();
    // The result is read from the live character, after start() has applied any correction.
    QCOMPARE(QPoint(character->Left(), character->Top()), expected);
}

void BehaviourTest::droppedPositionIsKeptReachable_data()
{
    QTest::addColumn<agent::Desktop>("desktop");
    QTest::addColumn<QPoint>("dropped");
    QTest::addColumn<QPoint>("kept");
    QTest::newRow("on screen") << SmallScreen << QPoint(100, 50) << QPoint(100, 50);
    // 900 + 1000 exceeds 1024, so x is pulled back to 1024 − 1000 = 24, and y 100 fits.
    QTest::newRow("mostly off the right edge")
        << SmallScreen << QPoint(900, 100) << QPoint(24, 100);
    // A negative y is raised to the top edge, 0.
    QTest::newRow("above the screen") << SmallScreen << QPoint(100, -300) << QPoint(100, 0);
    // A point on the second monitor is reachable, so it is kept.
    QTest::newRow("on the second monitor") << TwoMonitors << QPoint(2800, 500) << QPoint(2800, 500);
}

void BehaviourTest::droppedPositionIsKeptReachable()
{
    QFETCH(agent::Desktop, desktop);
    QFETCH(QPoint, dropped);
    QFETCH(QPoint, kept);
    BehaviourFixture f;
    f.window.screens = desktop;
    TestCharacterRecipe recipe = owl();
    recipe.width = 1000;
    recipe.height = 600;
    f.addCharacter(QStringLiteral("owl"), recipe, OwlDescription);
    f.start();
    const agent::CharacterPtr character = f.assistant.character();
    // SetLeft and SetTop take int16_t; every dropped coordinate in the rows fits that range.
    character->SetLeft(int16_t(dropped.x()));
    character->SetTop(int16_t(dropped.y()));
    // savePosition both corrects the live position and writes the corrected one, as the next three
    // checks show.
    f.assistant.savePosition();
    QCOMPARE(QPoint(character->Left(), character->Top()), kept);
    QCOMPARE(f.store.readInteger(ProgramKey, QStringLiteral("X")), std::optional<qint32>(kept.x()));
    QCOMPARE(f.store.readInteger(ProgramKey, QStringLiteral("Y")), std::optional<qint32>(kept.y()));
}

void BehaviourTest::descriptionNamesReplaceStoredOnes()
{
    BehaviourFixture f;
    // This description names no commands; only its first two lines matter here.
    f.addCharacter(QStringLiteral("owl"), owl(), utf8("Сова|Сову\nShow|Hide|RestPose\n"));
    // Only the nominative name is stored: both are taken from the description file.
    f.store.writeString(OwlKey, QStringLiteral("Имя-в-именительном"), QStringLiteral("Филин"));
    // Because only the nominative name was stored beforehand, both names come from the
    // description, and the accusative is written at start.
    f.start();
    QCOMPARE(f.assistant.names().nominative, QStringLiteral("Сова"));
    QCOMPARE(f.assistant.names().accusative, QStringLiteral("Сову"));
    // ... and saved at once.
    QCOMPARE(f.storedString(OwlKey, QStringLiteral("Имя-в-винительном")), QStringLiteral("Сову"));
}

void BehaviourTest::startupEndsOnTheFirstTick()
{
    BehaviourFixture f;
    QSignalSpy ended(&f.assistant, &Assistant::startupFinished);
    startWithOwl(f);
    // One ms short of StartupMs the start-up has not ended; the next ms ends it.
    f.clock->advance(Assistant::StartupMs - 1);
    QVERIFY(!f.assistant.startupEnded());
    f.clock->advance(1);
    QVERIFY(f.assistant.startupEnded());
    f.clock->advance(10'000);
    // Ten more seconds of ticks emit startupFinished only once.
    QCOMPARE(ended.size(), 1); // once only
}

void BehaviourTest::usersCharactersJoinTheProgramFolders()
{
    BehaviourFixture f;
    QSignalSpy listed(&f.assistant, &Assistant::catalogueChanged);
    // The user's own owl loses to the program folder's; the user's cat joins the list, which
    // goes by the names shown, and comes first.
    const QDir user(f.env.userCharacterFolder());
    QVERIFY(QDir().mkpath(user.path()));
    // The user's "a-owl" has the same English name as the program folder's owl. The program folder
    // wins even though this file name sorts first.
    testsupport::writeTestCharacter(user.filePath(QStringLiteral("a-owl.acs")), owl());
    testsupport::writeBytes(user.filePath(QStringLiteral("a-owl.txt")), "Чужая сова|Чужую сову\n");
    testsupport::writeTestCharacter(user.filePath(QStringLiteral("cat.acs")), cat());
    testsupport::writeBytes(user.filePath(QStringLiteral("cat.txt")), CatDescription);
    startWithOwl(f);
    // The list is ordered by shown names, so the user's cat takes index 0 and start() picks it.
    QCOMPARE(listed.last().at(0).toStringList(), (QStringList{"Кошка", "Сова"}));
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Cat"));
    QCOMPARE(f.assistant.names().nominative, QStringLiteral("Кошка")); // its description beside it
    f.clock->advance(Assistant::StartupMs);

    // Index 1 is the program folder's owl, with its own description's names, not the hidden "Чужая
    // сова".
    f.assistant.switchTo(1);
    f.clock->advance(20'000);
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Owl"));
    QCOMPARE(f.assistant.names().nominative, QStringLiteral("Сова"));
}

void BehaviourTest::chooserTellsRenamedTwinsApart()
{
    BehaviourFixture f;
    QSignalSpy listed(&f.assistant, &Assistant::catalogueChanged);
    QSignalSpy selected(&f.assistant, &Assistant::currentChanged);
    startWithCatAndOwl(f);
    QCOMPARE(listed.last().at(0).toStringList(), (QStringList{"Кошка", "Сова"}));
    // The cat takes the owl's name: both show their file's name, and the cat stays chosen.
    f.assistant.rename({QStringLiteral("Сова"), QStringLiteral("Сову")});
    QCOMPARE(listed.last().at(0).toStringList(), (QStringList{"Сова (cat)", "Сова (owl)"}));
    // The rename must not move the selection away from the cat at index 0.
    QCOMPARE(selected.last().at(0).toInt(), 0);
    f.assistant.rename({QStringLiteral("Мурка"), QStringLiteral("Мурку")});
    // Once the names differ again, the file-name suffixes go away.
    QCOMPARE(listed.last().at(0).toStringList(), (QStringList{"Мурка", "Сова"}));
}

void BehaviourTest::editsAreNotSavedBeforeStartupEnds()
{
    BehaviourFixture f;
    startWithOwl(f);
    // Deleting the settings file shows whether anything is written before start-up ends.
    QFile::remove(f.store.filePath());
    f.assistant.setGreeting(QStringLiteral("Привет"));
    f.assistant.setStartAtLogin(true);
    QVERIFY(!QFile::exists(f.store.filePath()));
    // The start-at-login switch is not applied before start-up ends either.
    QVERIFY(!f.autostart.isEnabled());

    f.clock->advance(Assistant::StartupMs);
    f.assistant.setGreeting(QStringLiteral("Привет, %ИМЯ-И%"));
    QCOMPARE(f.storedString(ProgramKey, QStringLiteral("Текст-приветствия")),
             QStringLiteral("Привет, %ИМЯ-И%"));
    // Autostart is on although setStartAtLogin was called only before start-up ended, so that
    // earlier edit is applied once start-up ends.
    QVERIFY(f.autostart.isEnabled());
    // The idle period is saved at once, also before start-up has ended (see the watchdog).
}

void BehaviourTest::departurePlaysHideAnimationAndUnloads()
{
    BehaviourFixture f;
    startWithOwl(f);
    f.clock->advance(1000);
    f.requests.clear();
    agent::CharacterPtr character = f.assistant.character();

    f.assistant.dismiss();
    // Departure first plays the named Hide animation, then hides without the built-in transition.
    QCOMPARE(f.requests, (QStringList{QStringLiteral("Play:Hide"), QStringLiteral("Hide:fast")}));
    QCOMPARE(f.finished, 0); // waits for the departure
    f.clock->advance(2000);
    // finished follows only once the departure's 2 s have passed.
    QCOMPARE(f.finished, 1);
    // The character is unloaded, so both the agent lookup and the kept pointer throw AgentError.
    QVERIFY_THROWS_EXCEPTION(agent::AgentError, f.agent.Characters().Character(core::CharacterId));
    QVERIFY_THROWS_EXCEPTION(agent::AgentError, character->Visible());
}

void BehaviourTest::departureIsBoundedWhenTheCharacterNeverHides()
{
    BehaviourFixture f;
    TestCharacterRecipe recipe = owl();
    // With frames this long the departure cannot finish by itself, so only Departure::TimeoutMs
    // can end it.
    recipe.frameDuration = 6000; // each frame of the departure lasts a minute
    f.addCharacter(QStringLiteral("owl"), recipe, OwlDescription);
    f.start();
    f.assistant.dismiss();
    // Just before the timeout the character is still there and finished has not fired; at the
    // timeout both change.
    f.clock->advance(behaviour::Departure::TimeoutMs - 10);
    QCOMPARE(f.finished, 0);
    QVERIFY(f.assistant.hasCharacter());
    f.clock->advance(10);
    QCOMPARE(f.finished, 1);
    QVERIFY_THROWS_EXCEPTION(agent::AgentError, f.agent.Characters().Character(core::CharacterId));
}

void BehaviourTest::missingLine2ClearsPreviousAnimationNames()
{
    BehaviourFixture f;
    // The cat's description has only the names line, so it names no animations.
    f.addCharacter(QStringLiteral("cat"), cat(), utf8("Кошка|Кошку\n"));
    TestCharacterRecipe recipe = owl();
    recipe.animations << QStringLiteral("Appear") << QStringLiteral("Sleep");
    f.addCharacter(QStringLiteral("owl"), recipe, utf8("Сова|Сову\nAppear|Hide|Sleep\n"));
    // Storing Owl as the current character makes start() bring the owl rather than the first
    // catalogue entry.
    f.store.writeString(ProgramKey, QStringLiteral("Текущий-персонаж"), QStringLiteral("Owl"));
    f.start();
    QCOMPARE(f.assistant.animations().show, QStringLiteral("Appear"));
    f.clock->advance(1000);
    // Switching must drop the owl's animation names, otherwise the cat would be asked to play
    // "Appear" on arrival.
    f.assistant.switchTo(0); // the cat would fail on "Appear", which it lacks
    f.clock->advance(5000);
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Cat"));
    QVERIFY(f.assistant.animations().show.isEmpty());
    QVERIFY(f.assistant.animations().hide.isEmpty());
    QVERIFY(f.assistant.animations().rest.isEmpty());
    // No message also means no failed load and no missing-animation report.
    QVERIFY(f.messages.isEmpty());
}

void BehaviourTest::scripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("requests");
    // On failure the whole script text, not just the faulty token, fills %1.
    const QString failure = QStringLiteral("Speak:Мне не удалось выполнить \"%1\"!");

    QTest::newRow("one animation")
        << QStringLiteral("Wave") << QStringList{QStringLiteral("Play:Wave")};
    QTest::newRow("same animation twice")
        << QStringLiteral("Wave+Wave")
        << QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:Wave")};
    // Wave is played before the fault is found, so the steps before a malformed part still run,
    // followed by the failure speech.
    QTest::newRow("trailing plus")
        << QStringLiteral("Wave+")
        << QStringList{QStringLiteral("Play:Wave"), failure.arg(QStringLiteral("Wave+"))};
    // An empty token between two plus signs is a fault like the trailing plus, and Greet after it
    // never plays.
    QTest::newRow("two plus signs in a row")
        << QStringLiteral("Wave++Greet")
        << QStringList{QStringLiteral("Play:Wave"), failure.arg(QStringLiteral("Wave++Greet"))};
    // A script starting with $stop queues nothing at all, not even for the $STOP that follows.
    QTest::newRow("stop first does nothing more") << QStringLiteral("$stop+$STOP") << QStringList{};
    QTest::newRow("rest token") << QStringLiteral("Wave+$Rest")
                                << QStringList{QStringLiteral("Play:Wave"),
                                               QStringLiteral("Play:RestPose")};
    // Unlike a wrong animation name, a negative wait and a non-numeric $ token are skipped without
    // a failure speech.
    QTest::newRow("negative and letters ignored")
        << QStringLiteral("Wave+$-5+$abc+Greet")
        << QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:Greet")};
    // An unknown animation fails the script after the known one before it has played.
    QTest::newRow("unknown animation after a good one")
        << QStringLiteral("Wave+Dance")
        << QStringList{QStringLiteral("Play:Wave"), failure.arg(QStringLiteral("Wave+Dance"))};
    // Without a plus the script is a single animation name, so "$stop" is looked up as one and
    // fails.
    QTest::newRow("without plus a dollar name is an animation")
        << QStringLiteral("$stop") << QStringList{failure.arg(QStringLiteral("$stop"))};
    // The space makes the token " Greet", which names no animation.
    QTest::newRow("tokens are not trimmed")
        << QStringLiteral("Wave+ Greet")
        << QStringList{QStringLiteral("Play:Wave"), failure.arg(QStringLiteral("Wave+ Greet"))};
}

void BehaviourTest::scripts()
{
    QFETCH(QString, script);
    BehaviourFixture f;
    startWithOwl(f);
    // Five seconds let the appearance finish before the list is cleared, so only the script's
    // requests are compared.
    f.clock->advance(5000);
    f.requests.clear();

    f.assistant.runCommand(script);
    // 100 ms is enough for every row, since none contains a wait.
    f.clock->advance(100);
    QTEST(f.requests, "requests");
}

void BehaviourTest::waitTokenDelaysTheRestOfTheScript()
{
    BehaviourFixture f;
    startWithOwl(f);
    f.requests.clear();

    f.assistant.runCommand(QStringLiteral("Wave+$1000+Greet"));
    // Wave is queued at once; the rest waits for the $1000 token.
    QCOMPARE(f.requests, QStringList{QStringLiteral("Play:Wave")});
    f.clock->advance(999);
    QCOMPARE(f.requests, QStringList{QStringLiteral("Play:Wave")});
    // Greet comes exactly when 1000 ms have passed since runCommand.
    f.clock->advance(1);
    QCOMPARE(f.requests, (QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:Greet")}));
}

void BehaviourTest::newCommandCancelsAWaitingScript()
{
    BehaviourFixture f;
    startWithOwl(f);
    f.requests.clear();

    f.assistant.runCommand(QStringLiteral("Wave+$1000+Greet"));
    // A new command drops the pending Greet of the waiting script; only its own RestPose follows.
    f.assistant.runCommand(QStringLiteral("RestPose"));
    f.clock->advance(5000);
    QCOMPARE(f.requests,
             (QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:RestPose")}));
}

// The watchdog's turn during a script's wait comes when the script has ended, so "$stop"
// stops the script's own animation, not the rest animation.
void BehaviourTest::watchdogWaitsForTheScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("stopped"); // the animation "$stop" interrupted

    // Wave runs for a minute, so after the 3000 ms wait $stop interrupts Wave, Greet follows, and
    // the rest animation comes only after the script has ended.
    QTest::newRow("stop after a wait")
        << QStringLiteral("Wave+$3000+$stop+Greet")
        << QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:Greet"),
                       QStringLiteral("Play:RestPose")}
        << QStringLiteral("Wave");
    // $rest plays RestPose, then $stop ends that RestPose after 2500 ms, and the watchdog later
    // queues RestPose again.
    QTest::newRow("stop after a rest token and a wait")
        << QStringLiteral("$rest+$2500+$stop")
        << QStringList{QStringLiteral("Play:RestPose"), QStringLiteral("Play:RestPose")}
        << QStringLiteral("RestPose");
}

void BehaviourTest::watchdogWaitsForTheScript()
{
    QFETCH(QString, script);
    QFETCH(QString, stopped);
    BehaviourFixture f;
    TestCharacterRecipe recipe = owl();
    recipe.frameDuration = 6000; // every animation runs a minute: only a Stop ends it early
    f.addCharacter(QStringLiteral("owl"), recipe, OwlDescription);
    f.start();
    // The idle count only runs once start-up has ended (see the watchdog rows).
    f.clock->advance(Assistant::StartupMs);
    f.assistant.setIdlePeriod(1); // the rest animation is due every 2 s
    f.requests.clear();
    QList<agent::RequestPtr> queued;
    // A separate list keeps the request objects, since the fixture records only their text.
    QObject::connect(f.assistant.character().get(), &agent::Character::requestQueued,
                     [&](const agent::RequestPtr& r) { queued << r; });

    f.assistant.runCommand(script);
    // 3100 ms covers the longest wait (3000 ms) plus one watchdog tick.
    f.clock->advance(3100);
    QTEST(f.requests, "requests");
    // The first request the script queued is the one $stop interrupted.
    QCOMPARE(queued.front()->argument(), stopped);
    QCOMPARE(queued.front()->status(), agent::RequestStatus::Interrupted);
}

void BehaviourTest::captionsSubstituteNames()
{
    BehaviourFixture f;
    // The blank line and the line with an empty script give no item. "Greet|  " has a blank
    // caption, which falls back to the script, and "Wave+Greet" has no caption at all: three
    // items.
    f.addCharacter(QStringLiteral("owl"), owl(),
                   utf8("Сова|Сову\nShow|Hide|RestPose\n"
                        "Wave|Разбудить %ИМЯ-В%\n"
                        "   \n"
                        "|пустой сценарий\n"
                        "Greet|  \n"
                        "Wave+Greet\n"));
    f.start();
    const auto& items = f.assistant.character()->Commands().items();
    QCOMPARE(items.size(), size_t(3));
    QCOMPARE(items[0]->Name, QStringLiteral("Wave"));
    QCOMPARE(items[0]->Caption, QStringLiteral("Разбудить Сову"));
    QCOMPARE(items[1]->Caption, QStringLiteral("Greet"));
    QCOMPARE(items[2]->Caption, QStringLiteral("Wave+Greet"));
    // Items from a description are not voice commands and start enabled and visible.
    QVERIFY(!items[0]->Voice && items[0]->Enabled && items[0]->Visible);

    // After a rename the captions follow, and the names are saved.
    QSignalSpy names(&f.assistant, &Assistant::namesChanged);
    // Renaming rebuilds the captions with the new accusative, emits namesChanged once, stores the
    // names, and makes the owl answer aloud.
    f.assistant.rename({QStringLiteral("Филин"), QStringLiteral("Филина")});
    QCOMPARE(f.assistant.character()->Commands().items()[0]->Caption,
             QStringLiteral("Разбудить Филина"));
    QCOMPARE(names.size(), 1);
    QCOMPARE(f.storedString(OwlKey, QStringLiteral("Имя-в-винительном")), QStringLiteral("Филина"));
    QCOMPARE(f.assistant.lastRequest()->argument(),
             QStringLiteral("Я тоже хочу тебя переименовать!"));
}

void BehaviourTest::captionsWithNamesOfAnyKind_data()
{
    QTest::addColumn<QString>("nominative");
    QTest::addColumn<QString>("accusative");
    QTest::addColumn<QString>("caption"); // "Разбудить %ИМЯ-В%"
    QTest::addColumn<QString>("both");    // "%ИМЯ-И% и %ИМЯ-В%"
    // Slash and backslash characters in names reach the captions unchanged.
    QTest::newRow("slashes and backslashes") << "А/Б\\В"
                                             << "\\А/"
                                             << "Разбудить \\А/"
                                             << "А/Б\\В и \\А/";
    // Each placeholder is replaced once, in order: the accusative one that the nominative name
    // brings is replaced too, nothing that the accusative name brings is.
    QTest::newRow("names holding placeholders") << "%ИМЯ-В%-%ИМЯ-И%"
                                                << "%имя-и%/%ИМЯ-В%"
                                                << "Разбудить %имя-и%/%ИМЯ-В%"
                                                << "%имя-и%/%ИМЯ-В%-%ИМЯ-И% и %имя-и%/%ИМЯ-В%";
    // 10,000 characters make the caption wider than any menu limit, so the menu must shorten it.
    const QString longName(10000, u'Ж');
    QTest::newRow("10,000 characters")
        << longName << longName << "Разбудить " + longName << longName + " и " + longName;
}

// Whatever the names hold, the captions take them once and the menu shows each caption whole
// or shortened in the middle, whole in its tooltip.
void BehaviourTest::captionsWithNamesOfAnyKind()
{
    QFETCH(QString, nominative);
    QFETCH(QString, accusative);
    QFETCH(QString, caption);
    QFETCH(QString, both);
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(),
                   utf8("Сова|Сову\nShow|Hide|RestPose\n"
                        "Wave|Разбудить %ИМЯ-В%\n"
                        "Greet|%ИМЯ-И% и %ИМЯ-В%\n"));
    f.start();
    f.assistant.rename({nominative, accusative});
    const auto& items = f.assistant.character()->Commands().items();
    QCOMPARE(items.size(), size_t(2));
    QCOMPARE(items[0]->Caption, caption);
    // Tracing "%ИМЯ-И% и %ИМЯ-В%": the nominative first gives "%ИМЯ-В%-%ИМЯ-И% и %ИМЯ-В%". Then
    // both %ИМЯ-В% become the accusative, while the %ИМЯ-И% the nominative brought stays.
    QCOMPARE(items[1]->Caption, both);

    QMenu* menu = f.assistant.character()->engine().openMenu(QPoint(10, 10));
    QVERIFY(menu);
    const QFontMetrics metrics = menu->fontMetrics();
    // core::captionLimit gives the widest caption allowed for this font and screen; every shown
    // text must fit within it.
    const int limit = core::captionLimit(metrics, menu->screen());
    for (int i = 0; i < 2; ++i) {
        const QString full = items[i]->Caption;
        const QAction* action = menu->actions().at(i);
        QString shown = action->text();
        // The menu doubles each & so it is not taken as a shortcut marker. Undoubling lets the
        // width and text compare with the caption itself.
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        QVERIFY(metrics.horizontalAdvance(shown) <= limit);
        if (shown != full) {
            // A shortened caption keeps its start and end, with the cut in the middle, so its
            // first and last three characters survive.
            QVERIFY(shown.startsWith(full.left(3)) && shown.endsWith(full.right(3)));
            // The tooltip may be rich text; converting it to plain text must give the whole
            // caption back.
            QCOMPARE(QTextDocumentFragment::fromHtml(action->toolTip()).toPlainText(), full);
            QVERIFY(menu->toolTipsVisible());
        }
    }
    // The menu as a whole stays within the caption limit plus 200 pixels for its frame, margins
    // and icons.
    QVERIFY(menu->sizeHint().width() <= limit + 200);
    // Hides the menu that openMenu left open.
    menu->hide();
}

void BehaviourTest::switchingToCurrentEntryDoesNothing()
{
    BehaviourFixture f;
    startWithOwl(f);
    f.clock->advance(1000);
    f.window.calls.clear();
    // The current entry, a negative index and an index past the two-entry catalogue all leave the
    // window untouched.
    f.assistant.switchTo(0);
    f.assistant.switchTo(-1);
    f.assistant.switchTo(7);
    QVERIFY(f.window.calls.isEmpty());
    QVERIFY(f.assistant.character()->Visible());
}

void BehaviourTest::switchingLoadsTheOtherCharacter()
{
    BehaviourFixture f;
    startWithCatAndOwl(f);
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Cat"));

    // The transition seen while Agent::Hide is emitted shows that the departure belongs to a
    // switch, not to a close that would end the program.
    std::optional<Assistant::Transition> seenByHide;
    QObject::connect(&f.agent, &agent::Agent::Hide, [&] { seenByHide = f.assistant.transition(); });
    QSignalSpy states(&f.assistant, &Assistant::stateEntered);
    f.window.calls.clear();
    f.assistant.switchTo(1);
    f.clock->advance(5000);

    QCOMPARE(seenByHide, std::optional(Assistant::Transition::Switching));
    QCOMPARE(f.assistant.transition(), Assistant::Transition::None);
    QCOMPARE(f.assistant.currentIndex(), 1);
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Owl"));
    QCOMPARE(f.assistant.names().nominative, QStringLiteral("Сова"));
    QCOMPARE(f.assistant.animations().show, QStringLiteral("Show"));
    // Input is disabled for the whole switch and the new character fades in before input is
    // enabled again.
    QCOMPARE(f.window.calls, (QStringList{QStringLiteral("Disable"), QStringLiteral("FadeOut"),
                                          QStringLiteral("FadeIn"), QStringLiteral("Enable")}));
    // Three entered states: switching, departing, then running with the new character.
    QCOMPARE(states.size(), 3); // switching, departing, running
    QCOMPARE(f.storedString(ProgramKey, QStringLiteral("Текущий-персонаж")), QStringLiteral("Owl"));
    // A switch must not end the program the way a departure does.
    QCOMPARE(f.finished, 0);
    QVERIFY(f.assistant.character()->Visible());
}

void BehaviourTest::failedSwitchBringsThePreviousCharacterBack()
{
    BehaviourFixture f;
    startWithCatAndOwl(f);
    // The owl's file goes while the program runs.
    QVERIFY(QFile::remove(QDir(f.env.programFolder()).filePath(QStringLiteral("owl.acs"))));
    // The spy shows whether the chooser is told to select the cat again after the failure.
    QSignalSpy current(&f.assistant, &Assistant::currentChanged);
    f.window.calls.clear();

    f.assistant.switchTo(1);
    f.clock->advance(5000);
    // The failed load is reported once, naming the missing file.
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(QStringLiteral("owl.acs")));
    QCOMPARE(f.assistant.currentIndex(), 0);
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Cat"));
    QCOMPARE(current.last().at(0).toInt(), 0); // the chooser shows the cat again
    QVERIFY(f.assistant.character()->Visible());
    // The last two window calls show the previous character coming back with input enabled again.
    QCOMPARE(f.window.calls.mid(f.window.calls.size() - 2),
             (QStringList{QStringLiteral("FadeIn"), QStringLiteral("Enable")}));
    QCOMPARE(f.assistant.transition(), Assistant::Transition::None);
    // The stored current character stays the cat, so the next start does not try the missing file.
    QCOMPARE(f.storedString(ProgramKey, QStringLiteral("Текущий-персонаж")), QStringLiteral("Cat"));

    // Nothing is stuck: commands run and the owl comes once its file is back.
    f.requests.clear();
    // Commands run at once after a failed switch, so no transition was left open.
    f.assistant.runCommand(QStringLiteral("Wave"));
    QCOMPARE(f.requests, QStringList{QStringLiteral("Play:Wave")});
    // With the file back, index 1 still names the owl, and the switch succeeds without a new
    // message.
    f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
    f.assistant.switchTo(1);
    f.clock->advance(5000);
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Owl"));
    QCOMPARE(f.messages.size(), 1);
}

void BehaviourTest::failedSwitchWithNothingLeftKeepsTheChooserWorking()
{
    BehaviourFixture f;
    startWithCatAndOwl(f);
    const QDir folder(f.env.programFolder());
    QVERIFY(QFile::remove(folder.filePath(QStringLiteral("owl.acs"))));
    QVERIFY(QFile::remove(folder.filePath(QStringLiteral("cat.acs"))));
    f.assistant.switchTo(1);
    f.clock->advance(5000);
    // The owl fails first, then the fallback to the cat fails too: two messages, one for each
    // file.
    QCOMPARE(f.messages.size(), 2); // the owl, then the cat
    // Index -1 means no entry is current while the chooser keeps its two entries.
    QCOMPARE(f.assistant.currentIndex(), -1);
    QVERIFY(!f.assistant.hasCharacter());
    QVERIFY(f.agent.Characters().ids().isEmpty());

    // The catalogue has not been reread, so index 1 still refers to the owl's file, now back in
    // place.
    f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
    f.assistant.switchTo(1);
    f.clock->advance(5000);
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Owl"));
    QVERIFY(f.assistant.character()->Visible());
    QCOMPARE(f.messages.size(), 2);
}

// What input does while the assistant is between two states. Each row holds the switch or
// the close at a step (its fade-out, or its departure), sends one input, and lets it finish.
void BehaviourTest::inputDuringATransition_data()
{
    // "switch fade" holds the switch while the window fades out; the two departure cases let it
    // reach the character's departure.
    QTest::addColumn<QString>("during");  // "switch fade", "switch departure", "close departure"
    QTest::addColumn<QString>("input");   // "switch", "dismiss", "hidden", "command", "rename"
    QTest::addColumn<QString>("outcome"); // "cat", "owl", "ended"

    // A second switch (back to the cat) during a switch is ignored, and the owl still arrives.
    QTest::newRow("switch during a switch: ignored") << "switch departure"
                                                     << "switch"
                                                     << "owl";
    // Dismissing while the fade-out is held ends the program without loading the owl.
    QTest::newRow("dismiss during a switch's fade: ends, no new character") << "switch fade"
                                                                            << "dismiss"
                                                                            << "ended";
    QTest::newRow("dismiss during a switch's departure: ends, no new character")
        << "switch departure"
        << "dismiss"
        << "ended";
    // A user hide during a switch's departure does not turn the switch into a close.
    QTest::newRow("hidden during a switch: ignored") << "switch departure"
                                                     << "hidden"
                                                     << "owl";
    QTest::newRow("command during a switch: ignored") << "switch departure"
                                                      << "command"
                                                      << "owl";
    // The new names outlive the switch: the owl still arrives, and no message is reported.
    QTest::newRow("rename during a switch: names kept by the new character") << "switch departure"
                                                                             << "rename"
                                                                             << "owl";
    // Once closing has begun, the switch is ignored and the program still ends.
    QTest::newRow("switch while closing: ignored") << "close departure"
                                                   << "switch"
                                                   << "ended";
    QTest::newRow("dismiss while closing: ignored") << "close departure"
                                                    << "dismiss"
                                                    << "ended";
    QTest::newRow("hidden while closing: ignored") << "close departure"
                                                   << "hidden"
                                                   << "ended";
    QTest::newRow("command while closing: ignored") << "close departure"
                                                    << "command"
                                                    << "ended";
}

void BehaviourTest::inputDuringATransition()
{
    QFETCH(QString, during);
    QFETCH(QString, input);
    QFETCH(QString, outcome);
    BehaviourFixture f;
    startWithCatAndOwl(f);

    // Only the fade row holds fades; the others run them at once and reach the departure.
    f.window.holdFades = during == u"switch fade";
    if (during.startsWith(u"switch"))
        f.assistant.switchTo(1);
    else
        f.assistant.dismiss();
    // 100 ms puts the switch or close past its fade into the departure, except for the held fade.
    f.clock->advance(100); // the departure is under way (or the fade-out holds)
    f.requests.clear();

    // During a switch the switch input targets the cat it is leaving; during a close it targets
    // the owl.
    if (input == u"switch")
        f.assistant.switchTo(during.startsWith(u"switch") ? 0 : 1);
    else if (input == u"dismiss")
        f.assistant.dismiss();
    else if (input == u"hidden")
        emit f.agent.Hide(core::CharacterId, agent::HideCause::User);
    else if (input == u"command")
        f.assistant.runCommand(QStringLiteral("Wave"));
    else if (input == u"rename")
        f.assistant.rename({QStringLiteral("Филин"), QStringLiteral("Филина")});

    f.window.holdFades = false;
    // The held fade, if any, completes now so the transition can go on.
    f.window.release();
    f.clock->advance(15'000);
    // No row may run the command that arrived during the transition, not even after it ends.
    QVERIFY(!f.requests.contains(QStringLiteral("Play:Wave")));
    if (outcome == u"ended") {
        QCOMPARE(f.finished, 1);
        QVERIFY(f.agent.Characters().ids().isEmpty());
        // When the program ends mid-switch the stored current character stays the cat, not the owl
        // that never arrived.
        QCOMPARE(f.storedString(ProgramKey, QStringLiteral("Текущий-персонаж")),
                 QStringLiteral("Cat"));
    } else {
        QCOMPARE(f.finished, 0);
        QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Owl"));
        QVERIFY(f.assistant.character()->Visible());
        // A finished switch leaves no transition open, whatever input came during it.
        QCOMPARE(f.assistant.transition(), Assistant::Transition::None);
    }
    QVERIFY(f.messages.isEmpty());
}

void BehaviourTest::hiddenByTheUserCloses()
{
    BehaviourFixture f;
    startWithOwl(f);
    f.clock->advance(1000);
    emit f.agent.Hide(core::CharacterId, agent::HideCause::User);
    // A hide by the user starts closing at once, just as dismiss does.
    QCOMPARE(f.assistant.transition(), Assistant::Transition::Closing);
    f.clock->advance(3000);
    QCOMPARE(f.finished, 1);
}

// Settings that cannot be written or read, and description files that cannot be used, are
// said once; the character comes all the same.
void BehaviourTest::refusedFilesInOneMessage_data()
{
    // Empty files cannot load as characters, so each one is refused.
    QTest::addColumn<QStringList>("files"); // empty character files beside the owl
    QTest::addColumn<QString>("message");   // %1: the program folder
    QTest::addColumn<int>("detailLines");
    // One refused file is named in the sentence itself, and no details are given.
    QTest::newRow("one: named in the sentence")
        << QStringList{"Empty.acs"}
        << QStringLiteral("Не удалось загрузить персонажа из файла «%1/Empty.acs»: ") << 0;
    // From two files on, the sentence gives a count and the details list one file per line.
    QTest::newRow("three: counted, listed in the details")
        << QStringList{"a.acs", "b.acs", "c.acs"}
        << QStringLiteral("Не удалось использовать 3 файла персонажей из папки «%1».") << 3;
    // Forty uses the other Russian plural form of "файл" than three does, so both forms are
    // covered.
    QTest::newRow("forty") <<
        [] {
            QStringList files;
            for (int i = 0; i < 40; ++i)
                files << QStringLiteral("empty%1.acs").arg(i);
            return files;
        }() << QStringLiteral("Не удалось использовать 40 файлов персонажей из папки «%1».")
                           << 40;
}

void BehaviourTest::refusedFilesInOneMessage()
{
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    QFETCH(int, detailLines);
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
    for (const QString& file : files)
        QVERIFY(testsupport::writeBytes(QDir(f.env.programFolder()).filePath(file), ""));
    QSignalSpy refused(&f.assistant, &Assistant::fileRefused);
    f.start();
    // Refused files beside it do not keep the usable owl from loading.
    QVERIFY(f.assistant.character()); // the owl comes all the same
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].startsWith(message.arg(f.env.programFolder())),
             qPrintable(f.messages[0]));
    // In Russian: the library's English cause goes to the trace, not to the user.
    const QString shown = f.messages[0] + f.details.join(u'\n');
    // Two lower-case Latin words of three or more letters in a row would reveal an English library
    // message shown to the user.
    QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("[a-z]{3,} [a-z]{3,}"))),
             qPrintable(shown));
    if (detailLines == 0)
        QVERIFY(f.details.isEmpty()); // the sentence says it all
    else
        QCOMPARE(f.details.value(0).split(u'\n').size(), detailLines);
    // fileRefused fires for each refused file, whichever way the message words them.
    QCOMPARE(refused.size(), files.size());
    // The second argument carries the refusal's cause, which must not be empty.
    QVERIFY(!refused[0][1].toString().isEmpty());
}

void BehaviourTest::storedCharacterComesBeforeTheCatalogue_data()
{
    QTest::addColumn<bool>("frameComes"); // else the first tick comes before any frame
    QTest::newRow("read after the first frame") << true;
    QTest::newRow("read at the first tick") << false;
}

void BehaviourTest::storedCharacterComesBeforeTheCatalogue()
{
    QFETCH(bool, frameComes);
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("cat"), cat(), CatDescription);
    f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
    // An unusable file that only the full catalogue read would meet.
    QVERIFY(testsupport::writeBytes(programFile(f, "broken.acs"), "not a character"));
    // The stored owl file lets start() load the owl straight away without reading the folders.
    storeCurrent(f, QStringLiteral("Owl"), programFile(f, "owl.acs"));
    QSignalSpy listed(&f.assistant, &Assistant::catalogueChanged);
    QSignalSpy refused(&f.assistant, &Assistant::fileRefused);
    f.start();
    // The owl is on its way with its names before any other file has been read.
    QVERIFY(f.assistant.hasCharacter());
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Owl"));
    QCOMPARE(f.assistant.names().nominative, QStringLiteral("Сова"));
    QCOMPARE(f.requests, (QStringList{QStringLiteral("Show:fast"), QStringLiteral("Play:Show")}));
    // Until the full read, the catalogue holds only the stored owl.
    QCOMPARE(f.assistant.catalogue().size(), 1);
    // Nothing is listed, refused or reported before the full read, so broken.acs is not yet known.
    QVERIFY(listed.isEmpty());
    QVERIFY(refused.isEmpty());
    QVERIFY(f.messages.isEmpty());

    // Either trigger, the first frame or the start-up tick, starts the full catalogue read.
    if (frameComes)
        firstFrame(f);
    else
        f.clock->advance(Assistant::StartupMs);
    QCOMPARE(sortedItems(f), (QStringList{QStringLiteral("Кошка"), QStringLiteral("Сова")}));
    QCOMPARE(listed.size(), 1);
    // The list sent to the chooser matches the catalogue's own display names, in the same order.
    QCOMPARE(listed[0][0].toStringList(), characters::displayNames(f.assistant.catalogue()));
    // After the full read the current index points to the owl's entry, even if the order shifted.
    QCOMPARE(characters::displayNames(f.assistant.catalogue()).value(f.assistant.currentIndex()),
             QStringLiteral("Сова"));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("broken.acs")), qPrintable(f.messages[0]));
    // Read once: a later frame and the tick add nothing.
    firstFrame(f);
    // A later frame and the start-up tick read nothing again: one list, one refusal.
    f.clock->advance(Assistant::StartupMs);
    QVERIFY(f.assistant.startupEnded());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(refused.size(), 1);
    // The folders are followed from then on.
    TestCharacterRecipe dog = cat();
    // Once start-up has ended, folder changes are followed, so the new dog appears.
    dog.englishName = QStringLiteral("Dog");
    f.addCharacter(QStringLiteral("dog"), dog);
    followFolders(f);
    QCOMPARE(sortedItems(f), (QStringList{"Dog", "Кошка", "Сова"}));
}

void BehaviourTest::catalogueReadAfterTheFrameIsTheSame()
{
    // The same folders and settings, read before the character comes (no file stored, as an
    // earlier version left the settings) and after the stored file's first frame.
    struct Outcome
    {
        QStringList items;
        int current = -1;
        QString file;
        QStringList messages;
        QStringList details;
        QStringList refused;
    };
    // Each run builds its own fixture with fresh temporary folders, so the two runs share no
    // state.
    const auto run = [](bool fileStored) {
        BehaviourFixture f;
        const QDir user(f.env.userCharacterFolder());
        // QVERIFY returns from the function it is in, so the setup goes in a void lambda that can
        // stop there while run still returns an Outcome.
        [&] {
            QVERIFY(QDir().mkpath(user.path()));
            // The same character twice, told apart by file names; one without a description.
            f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
            // owl2 has the same English name and description as owl, so the chooser tells them
            // apart by file name.
            f.addCharacter(QStringLiteral("owl2"), owl(), OwlDescription);
            f.addCharacter(QStringLiteral("cat"), cat());
            QVERIFY(testsupport::writeBytes(programFile(f, "a.acs"), ""));
            // Two unusable program files, one empty and one of plain text, and the empty.acs in
            // the user's folder make three refusals.
            QVERIFY(testsupport::writeBytes(programFile(f, "b.acs"), "not a character"));
            // The user's owl is hidden by the program folder's; the user's dog joins.
            QVERIFY(
                testsupport::writeTestCharacter(user.filePath(QStringLiteral("owl.acs")), owl()));
            // This user owl is hidden by the program folder's owls of the same English name.
            QVERIFY(testsupport::writeBytes(user.filePath(QStringLiteral("owl.txt")),
                                            "Чужая сова|Чужую сову\n"));
            TestCharacterRecipe dog = cat();
            dog.englishName = QStringLiteral("Dog");
            QVERIFY(testsupport::writeTestCharacter(user.filePath(QStringLiteral("dog.acs")), dog));
            QVERIFY(testsupport::writeBytes(user.filePath(QStringLiteral("empty.acs")), ""));
        }();
        // The last entry of the stored name is the one a stored name alone chooses.
        storeCurrent(f, QStringLiteral("Owl"), fileStored ? programFile(f, "owl2.acs") : QString());
        // Spies are connected before start() so that the full read's one list and its refusals are
        // caught.
        QSignalSpy listed(&f.assistant, &Assistant::catalogueChanged);
        QSignalSpy refused(&f.assistant, &Assistant::fileRefused);
        f.start();
        firstFrame(f);
        f.clock->advance(1000);
        // Paths differ between runs, so the folder paths are replaced by fixed words before
        // comparing.
        const auto local = [&f, &user](QString text) {
            return text.replace(f.env.programFolder(), QStringLiteral("PROGRAM"))
                .replace(user.path(), QStringLiteral("USER"));
        };
        Outcome outcome;
        // An empty spy means no full list was sent; the empty list then makes the items check
        // fail.
        outcome.items = listed.isEmpty() ? QStringList() : listed.last().at(0).toStringList();
        outcome.current = f.assistant.currentIndex();
        outcome.file = local(f.assistant.catalogue().value(outcome.current).characterFile);
        for (const QString& message : f.messages)
            outcome.messages << local(message);
        for (const QString& text : f.details)
            outcome.details << local(text);
        for (const QList<QVariant>& file : refused)
            outcome.refused << local(file.at(0).toString());
        return outcome;
    };
    const Outcome first = run(false);
    const Outcome later = run(true);
    // With no stored file, the stored name Owl picks the last Owl entry, owl2.
    QCOMPARE(first.file, QStringLiteral("PROGRAM/owl2.acs"));
    // owl, owl2, the cat and the user's dog: four entries; the user's owl is hidden.
    QCOMPARE(first.items.size(), 4);
    QVERIFY(first.items.contains(QStringLiteral("Сова (owl2)")));
    QCOMPARE(first.refused.size(), 3);
    // Reading before the character came and reading after its first frame must give the same list,
    // choice, messages and refusals.
    QCOMPARE(later.items, first.items);
    QCOMPARE(later.current, first.current);
    QCOMPARE(later.file, first.file);
    QCOMPARE(later.messages, first.messages);
    QCOMPARE(later.details, first.details);
    QCOMPARE(later.refused, first.refused);
}

void BehaviourTest::storedCharacterFallbacks_data()
{
    QTest::addColumn<QString>("stored"); // the file stored with the owl's name
    QTest::addColumn<bool>("first");     // it comes before the catalogue is read
    QTest::addColumn<QString>("comes");  // the character's file once the catalogue is read
    // Without a usable stored file the catalogue is read first and chooses by the stored name:
    // the last entry of that name.
    QTest::newRow("its file gone") << "PROGRAM/gone.acs" << false << "PROGRAM/owl2.acs";
    // A stored file that cannot load is no better than a missing one.
    QTest::newRow("its file refused") << "PROGRAM/broken.acs" << false << "PROGRAM/owl2.acs";
    // The stored file holds the cat, not the stored name, so the file is not trusted.
    QTest::newRow("another character in its file")
        << "PROGRAM/cat.acs" << false << "PROGRAM/owl2.acs";
    // A file outside both character folders is not used even though it holds an owl.
    QTest::newRow("outside the character folders")
        << "CONFIG/owl.acs" << false << "PROGRAM/owl2.acs";
    // A dot-file in the program folder is treated as hidden and not used.
    QTest::newRow("hidden file") << "PROGRAM/.owl.acs" << false << "PROGRAM/owl2.acs";
    // The user's owl.acs is hidden by the program folder's owls, so it cannot be the stored
    // choice.
    QTest::newRow("hidden by the program folder's owls")
        << "USER/owl.acs" << false << "PROGRAM/owl2.acs";
    // An owl-shaped character named Bird in the user's folder is hidden by nothing, so its stored
    // file comes first.
    QTest::newRow("in the user's folder") << "USER/bird.acs" << true << "USER/bird.acs";
    // Of several files of the same character, the one chosen last time stays chosen.
    QTest::newRow("one of two files of the character")
        << "PROGRAM/owl.acs" << true << "PROGRAM/owl.acs";
}

void BehaviourTest::storedCharacterFallbacks()
{
    QFETCH(QString, stored);
    QFETCH(bool, first);
    QFETCH(QString, comes);
    BehaviourFixture f;
    const QDir user(f.env.userCharacterFolder());
    QVERIFY(QDir().mkpath(user.path()));
    // Maps the row's placeholder prefixes to this fixture's real folders.
    const auto path = [&f, &user](QString local) {
        return local.replace(QStringLiteral("PROGRAM"), f.env.programFolder())
            .replace(QStringLiteral("USER"), user.path())
            .replace(QStringLiteral("CONFIG"), f.env.configHome());
    };
    f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
    f.addCharacter(QStringLiteral("owl2"), owl(), OwlDescription);
    f.addCharacter(QStringLiteral("cat"), cat(), CatDescription);
    QVERIFY(testsupport::writeBytes(programFile(f, "broken.acs"), "not a character"));
    // Owls a size apart from the program folder's, to tell which one comes; and an owl of the
    // user's that nothing hides, by another file name.
    TestCharacterRecipe otherOwl = owl();
    // The check at the end expects width 16, so a 24-wide owl arriving shows the wrong file was
    // chosen.
    otherOwl.width = 24;
    // The same wider owl is written to the user folder, the configuration folder and a hidden
    // program file, covering three of the refused rows.
    QVERIFY(testsupport::writeTestCharacter(user.filePath(QStringLiteral("owl.acs")), otherOwl));
    QVERIFY(testsupport::writeTestCharacter(path(QStringLiteral("CONFIG/owl.acs")), otherOwl));
    QVERIFY(testsupport::writeTestCharacter(programFile(f, ".owl.acs"), otherOwl));
    TestCharacterRecipe bird = owl();
    bird.englishName = QStringLiteral("Bird");
    QVERIFY(testsupport::writeTestCharacter(user.filePath(QStringLiteral("bird.acs")), bird));
    // Only the bird row stores the bird's name; every other row stores the owl's.
    const QString name =
        stored.contains(QStringLiteral("bird")) ? bird.englishName : owl().englishName;
    storeCurrent(f, name, path(stored));

    f.start();
    QVERIFY(f.assistant.hasCharacter());
    QCOMPARE(f.assistant.currentCharacterName(), name);
    // A catalogue of just one entry right after start() shows that the stored file came before the
    // folders were read.
    QCOMPARE(f.assistant.catalogue().size() == 1, first);
    if (first)
        QCOMPARE(f.assistant.catalogue().value(0).characterFile, path(stored));
    firstFrame(f);
    f.clock->advance(Assistant::StartupMs);

    // owl, owl2, cat and bird. broken.acs is refused, .owl.acs is hidden, the user's owl is hidden
    // by name, and the configuration folder is not searched.
    QCOMPARE(f.assistant.catalogue().size(), 4);
    QCOMPARE(f.assistant.catalogue().value(f.assistant.currentIndex()).characterFile, path(comes));
    QVERIFY(f.assistant.hasCharacter());
    QVERIFY(f.assistant.character()->Visible());
    // Width 16 rules out every wider owl, so the file that came is one of the expected ones.
    QCOMPARE(int(f.assistant.character()->engine().file().info().width), 16);
    // The stored file is updated to the one that came, so the fallback is not repeated on the next
    // start.
    QCOMPARE(f.assistant.currentCharacterName(), name);
    // The next start brings the file that came.
    QCOMPARE(f.storedString(ProgramKey, QStringLiteral("Файл-персонажа")), path(comes));
}

void BehaviourTest::unusableFilesDoNotKeepTheCharacterAway_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named"); // what the one message names
    // A folder in place of the settings file makes both reading and writing fail.
    QTest::newRow("settings file is a folder") << "settings folder"
                                               << "settings.reg";
    // Without write permission on the configuration folder no save can succeed.
    QTest::newRow("read-only configuration folder") << "read-only config"
                                                    << "settings.reg";
    // A damaged settings file is copied aside under ".damaged", and the one message names that
    // copy.
    QTest::newRow("damaged settings file: copied, said once") << "damaged settings"
                                                              << "settings.reg.damaged";
    // One byte over characters::MaxDescriptionBytes.
    QTest::newRow("description too large") << "large description"
                                           << "owl.txt";
    // Bytes that are not valid text, in place of the description.
    QTest::newRow("description of binary garbage") << "binary description"
                                                   << "owl.txt";
    // A folder named like the description is treated as no description, without a message.
    QTest::newRow("description is a folder: no description, no message") << "description folder"
                                                                         << "";
}

void BehaviourTest::unusableFilesDoNotKeepTheCharacterAway()
{
    QFETCH(QString, fault);
    QFETCH(QString, named);
    BehaviourFixture f;
    const QDir program(f.env.programFolder());
    const QString configFolder = QFileInfo(f.store.filePath()).absolutePath();
    f.addCharacter(QStringLiteral("owl"), owl());
    if (fault == u"settings folder") {
        // mkpath makes the settings file path itself a directory.
        QVERIFY(QDir().mkpath(f.store.filePath()));
    } else if (fault == u"read-only config") {
        QVERIFY(QDir().mkpath(configFolder));
        // Read and search only, no write, for the owner.
        QFile::setPermissions(configFolder, QFile::ReadOwner | QFile::ExeOwner);
        // A root user ignores the permission bits, so the case cannot be shown here.
        if (QFileInfo(configFolder).isWritable())
            QSKIP("the user can write anywhere (root): covered by the end-to-end test");
    } else if (fault == u"damaged settings") {
        QVERIFY(QDir().mkpath(configFolder));
        QVERIFY(testsupport::writeBytes(f.store.filePath(),
                                        "[Software\\Velmora v2]\ngarbage\n\"X\"=\"сто\"\n"));
    } else if (fault == u"large description") {
        QFile file(program.filePath(QStringLiteral("owl.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() fills the file to one byte over the limit without writing any content.
        QVERIFY(file.resize(characters::MaxDescriptionBytes + 1));
    } else if (fault == u"description folder") {
        QVERIFY(program.mkdir(QStringLiteral("owl.txt")));
    } else if (fault == u"binary description") {
        // Bytes no text holds where the names should be, then more of them.
        QByteArray garbage = QByteArray("\x00\x01\xff\x9c\x1b|x\n", 8);
        // More bytes appended after the eight-byte start, which keeps its zero byte through the
        // explicit length.
        for (int i = 0; i < 256; ++i)
            garbage += static_cast<char>(i * 37 % 256);
        QVERIFY(testsupport::writeBytes(program.filePath(QStringLiteral("owl.txt")), garbage));
    }

    f.start();
    // Saved before start-up ends and again after: each failed save after the first must stay
    // silent.
    f.assistant.setGreeting(QStringLiteral("Привет")); // a second failed save says nothing more
    f.clock->advance(1000);
    f.assistant.setGreeting(QStringLiteral("Привет!"));
    // Restores write permission so that the temporary folder can be removed afterwards.
    QFile::setPermissions(configFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(f.assistant.hasCharacter());
    QVERIFY(f.assistant.character()->Visible());
    QVERIFY(f.assistant.startupEnded());
    // An empty expected name means no message at all; otherwise exactly one, naming the file.
    if (named.isEmpty()) {
        QVERIFY(f.messages.isEmpty());
    } else {
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(named), qPrintable(f.messages[0]));
    }
    // Without a usable description the character's own name serves and it asks for the file.
    QCOMPARE(f.assistant.names().nominative, QStringLiteral("Owl"));
}

// A description file with a fault: what is text is used, the user is told about the rest
// once, names standing in for unreadable ones are not stored, and the advice to create the
// file is given only when there is none.
void BehaviourTest::faultyDescriptions_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("message"); // its start; empty: no message
    QTest::addColumn<QString>("nominative");
    QTest::addColumn<bool>("namesStored");
    QTest::addColumn<QStringList>("requests");

    // The expected requests when the owl comes normally: fast show, its own appearance animation,
    // then the greeting.
    const QStringList owlCame{QStringLiteral("Show:fast"), QStringLiteral("Play:Show"),
                              QStringLiteral("Speak:Привет")};
    // A trailing 0x1A byte is tolerated silently, and the description is used in full.
    QTest::newRow("DOS end-of-file byte after the last line") << "" << OwlDescription + "\x1A"
                                                              << ""
                                                              << "Сова" << true << owlCame;
    // The literal is split after "\x01" because a hex escape absorbs every hex digit after it, and
    // the 'e' of "eet" would otherwise join the escape.
    QTest::newRow("one line of garbage among commands") << ""
                                                        << OwlDescription +
                                                               "Gr\x01"
                                                               "eet|Поздороваться\n" +
                                                               "Greet\n"
                                                        << "В файле «"
                                                        << "Сова" << true << owlCame;
    QTest::newRow("names line refused: names stand in, not stored")
        << "" << QByteArray("Со\x02ва|Сову\nShow|Hide|RestPose\nWave\n") << "В файле «"
        << "Owl" << false << owlCame;
    // A description too large to read gives a message. The show uses an empty argument and no
    // speech follows, neither advice nor greeting.
    QTest::newRow("unreadable: a message, no advice, no names stored")
        << "too large" << QByteArray() << "Не удалось прочитать файл «"
        << "Owl" << false << QStringList{QStringLiteral("Show:")};
    // Only a missing file brings the advice, and the English names it falls back to are stored.
    QTest::newRow("missing: the advice, names stored")
        << "missing" << QByteArray() << ""
        << "Owl" << true
        << QStringList{
               QStringLiteral("Show:"),
               QStringLiteral(
                   "Speak:Рекомендую создать для меня файл \"owl.txt\" с описанием команд!")};
}

void BehaviourTest::faultyDescriptions()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, description);
    QFETCH(QString, message);
    QFETCH(bool, namesStored);
    BehaviourFixture f;
    // The file is written only in rows without a named fault; the too-large file is made
    // separately below.
    f.addCharacter(QStringLiteral("owl"), owl(), description, fault.isEmpty());
    if (fault == u"too large") {
        QFile file(QDir(f.env.programFolder()).filePath(QStringLiteral("owl.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(characters::MaxDescriptionBytes + 1));
    }
    f.assistant.setGreeting(QStringLiteral("Привет"));
    f.start();
    f.clock->advance(1000);

    if (message.isEmpty()) {
        QCOMPARE(f.messages, QStringList());
    } else {
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(message), qPrintable(f.messages[0]));
    }
    QTEST(f.assistant.names().nominative, "nominative");
    QCOMPARE(f.store.readString(OwlKey, QStringLiteral("Имя-в-именительном")).has_value(),
             namesStored);
    QTEST(f.requests, "requests");
    QVERIFY(f.assistant.character()->Visible());
}

void BehaviourTest::soundSwitchesPersist()
{
    {
        BehaviourFixture f;
        startWithOwl(f);
        QVERIFY(f.agent.SpeechAloud() && f.agent.SoundEffects()); // on by default
        // Arguments false, true: speech aloud off, sound effects on.
        emit f.agent.AudioSwitched(false, true); // the user switched speech off in the menu
        // The sound switches sit under their own key beside the program key, not under a
        // character's key, so no character is named "Звук".
        QCOMPARE(f.store.readInteger(QStringLiteral("Software\\Velmora\\Звук"),
                                     QStringLiteral("Озвучивать-речь")),
                 std::optional<qint32>(0));
        // Not mistaken for a character's settings.
        QVERIFY(!f.store.keyExists(QStringLiteral("Software\\Velmora v2\\Звук")));
    }
    BehaviourFixture f;
    // A stored effects switch of 0 is read at start while speech stays on by default.
    f.store.writeInteger(QStringLiteral("Software\\Velmora\\Звук"),
                         QStringLiteral("Звуковые-эффекты"), 0);
    startWithOwl(f);
    QVERIFY(f.agent.SpeechAloud());
    QVERIFY(!f.agent.SoundEffects());
}

void BehaviourTest::emptyFolderSaysSoAndEnds()
{
    BehaviourFixture f;
    f.start();
    // With no character files in the program folder, the message says so.
    QCOMPARE(f.messages,
             QStringList{QStringLiteral("Файлы помощников не найдены в папке с программой!")});
    // The fixture's reporter runs the after-close step at once, so finished follows the message
    // immediately.
    QCOMPARE(f.finished, 1); // once the message is closed
    QVERIFY(!f.assistant.hasCharacter());
}

void BehaviourTest::watchdog_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("expectedPlays");

    // Period 0 turns the watchdog off.
    QTest::newRow("period 0 never plays") << 0 << true << QStringLiteral("RestPose") << 10 << 0;
    // With period p the rest animation plays every p + 1 seconds: 6 ticks at period 1 give 3
    // plays.
    QTest::newRow("period 1 plays every 2 ticks")
        << 1 << true << QStringLiteral("RestPose") << 6 << 3;
    // Period 3 plays every 4 s: ticks 4 and 8 within 9.
    QTest::newRow("period 3 plays on tick 4 and 8")
        << 3 << true << QStringLiteral("RestPose") << 9 << 2;
    // Set 400 ms before start-up ends: the count begins only then (plays at 2.5 s and 4.5 s of
    // the 6 s, not at 2.1, 4.1 and 6.1 s).
    QTest::newRow("counting begins when start-up ends")
        << 1 << false << QStringLiteral("RestPose") << 6 << 2;
    QTest::newRow("no rest animation") << 1 << true << QString() << 6 << 0;
}

void BehaviourTest::watchdog()
{
    QFETCH(int, period);
    QFETCH(bool, started);
    QFETCH(QString, rest);
    QFETCH(int, ticks);

    BehaviourFixture f;
    f.addCharacter(
        QStringLiteral("owl"), owl(),
        (QStringLiteral("Сова|Сову\nShow|Hide|") + rest + QStringLiteral("\nWave\n")).toUtf8());
    f.start();
    // The started rows let start-up end before the period is set; the others set it 400 ms before
    // it ends.
    if (started)
        f.clock->advance(Assistant::StartupMs);
    f.clock->advance(100);
    f.requests.clear();
    f.assistant.setIdlePeriod(period);
    // The period set is read back unchanged.
    QCOMPARE(f.assistant.idlePeriod(), period);

    f.clock->advance(ticks * 1000);
    QTEST(int(f.requests.count(QStringLiteral("Play:RestPose"))), "expectedPlays");
    if (period > 0 && started && !rest.isEmpty()) {
        // A change of the period restarts the count from zero.
        f.clock->advance(1000);
        // After a further second the count has moved off zero; setting the same period again
        // resets it.
        QVERIFY(f.assistant.idleCounter() > 0);
        f.assistant.setIdlePeriod(period);
        QCOMPARE(f.assistant.idleCounter(), 0);
    }
}

void BehaviourTest::watchdogNeverAddressesAGoneCharacter()
{
    BehaviourFixture f;
    startWithCatAndOwl(f);
    f.assistant.setIdlePeriod(1);
    const QDir folder(f.env.programFolder());
    // With both files gone the switch fails twice and leaves no character.
    QVERIFY(QFile::remove(folder.filePath(QStringLiteral("owl.acs"))));
    QVERIFY(QFile::remove(folder.filePath(QStringLiteral("cat.acs"))));
    f.assistant.switchTo(1);
    // A minute of ticks at period 1 would trigger the watchdog many times, yet no message may come
    // from it.
    f.clock->advance(60'000);
    QCOMPARE(f.messages.size(), 2); // the two failed loads, nothing from the watchdog
}

void BehaviourTest::newCharacterInheritsThePeriod()
{
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("cat"), cat(), CatDescription);
    f.addCharacter(QStringLiteral("owl"), owl(), OwlDescription);
    // The cat's own stored idle period, read when the cat comes first.
    f.store.writeInteger(QStringLiteral("Software\\Velmora v2\\Cat"), QStringLiteral("Без-простоя"),
                         42);
    QSignalSpy periods(&f.assistant, &Assistant::idlePeriodChanged);
    f.start();
    // The cat's stored period is announced once at start.
    QCOMPARE(periods.size(), 1);
    f.clock->advance(1000);
    // The owl has no stored period, so it takes the current one instead of a default.
    f.assistant.switchTo(1); // the owl has no settings of its own yet
    f.clock->advance(5000);
    QCOMPARE(f.assistant.idlePeriod(), 42);
    // The inherited period equals the current one, so no second change is announced.
    QCOMPARE(periods.size(), 1);
    // The inherited period is also written under the owl's key for later runs.
    QCOMPARE(f.store.readInteger(OwlKey, QStringLiteral("Без-простоя")), std::optional<qint32>(42));
}

void BehaviourTest::descriptionCheck_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("problems"); // "LINE: start of message"

    // $500, $stop and $rest in a script are accepted by the check, as is a script line without a
    // caption.
    QTest::newRow("clean") << QStringList{"Сова|Сову", "Show|Hide|RestPose",
                                          "Wave+$500+$stop+$rest|Помахать", "Wave"}
                           << QStringList{};
    QTest::newRow("unknown animations in line 2")
        << QStringList{"Сова|Сову", "Appear|Hide|Sleep"}
        << QStringList{"2: appearance animation \"Appear\"", "2: rest animation \"Sleep\""};
    // Each faulty line gets one problem, in line order; the blank last line gives none.
    QTest::newRow("script problems")
        << QStringList{"Сова|Сову",        "Show|Hide|RestPose",
                       "Wave+|Плохо",      "Dance|Танец",
                       "Wave+$soon|Потом", "Wave|  ",
                       "|Пусто",           "  "}
        << QStringList{"3: malformed script", "4: unknown animation \"Dance\"",
                       "5: token \"$soon\"", "6: empty caption", "7: empty script"};
    QTest::newRow("one line only") << QStringList{"Сова"} << QStringList{"1: no line 2"};
    QTest::newRow("a dollar name without plus is an animation")
        << QStringList{"Сова|Сову", "Show|Hide|RestPose", "$stop|Стоп"}
        << QStringList{"3: unknown animation \"$stop\""};
}

void BehaviourTest::descriptionCheck()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, problems);
    const QStringList animations{"Show", "Hide", "RestPose", "Wave"};
    const auto found = characters::checkDescription(
        lines, [&](const QString& name) { return animations.contains(name, Qt::CaseInsensitive); });
    QStringList got;
    for (const auto& p : found)
        got << QString::number(p.line) + QStringLiteral(": ") + p.message;
    QCOMPARE(got.size(), problems.size());
    // Only each message's start is compared, so the rest of its wording may change.
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(got[i].startsWith(problems[i]), qPrintable(got[i]));
}

void BehaviourTest::folderChangesWhileIdle_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("items"); // sorted
    QTest::addColumn<QString>("told");      // the file the one message names; empty: none

    // The two shown names of the cat and the owl, reused by the rows.
    const QString both[] = {QStringLiteral("Кошка"), QStringLiteral("Сова")};
    QTest::newRow("character added") << "add" << QStringList{"Dog", both[0], both[1]} << "";
    // The user folder does not exist at start; a folder made later is still followed.
    QTest::newRow("character added to a user folder made meanwhile")
        << "add to user folder" << QStringList{"Dog", both[0], both[1]} << "";
    QTest::newRow("other character removed") << "remove owl" << QStringList{both[0]} << "";
    // Removing the current character's file keeps its entry while it is on the desktop.
    QTest::newRow("current character's file removed: it stays")
        << "remove cat" << QStringList{both[0], both[1]} << "";
    // Only an unusable file brings a message, naming that file.
    QTest::newRow("unusable file added")
        << "add unusable" << QStringList{both[0], both[1]} << "broken.acs";
    // The owl's entry disappears, and its spoiled file is reported.
    QTest::newRow("other replaced by an unusable file")
        << "spoil owl" << QStringList{both[0]} << "owl.acs";
}

void BehaviourTest::folderChangesWhileIdle()
{
    QFETCH(QString, change);
    BehaviourFixture f;
    startWithCatAndOwl(f);
    const QStringList before = sortedItems(f);
    QSignalSpy refused(&f.assistant, &Assistant::fileRefused);

    if (change == QLatin1String("add")) {
        TestCharacterRecipe dog = cat();
        dog.englishName = QStringLiteral("Dog");
        f.addCharacter(QStringLiteral("dog"), dog);
    } else if (change == QLatin1String("add to user folder")) {
        TestCharacterRecipe dog = cat();
        dog.englishName = QStringLiteral("Dog");
        QVERIFY(QDir().mkpath(f.env.userCharacterFolder()));
        testsupport::writeTestCharacter(
            QDir(f.env.userCharacterFolder()).filePath(QStringLiteral("dog.acs")), dog);
    } else if (change == QLatin1String("remove owl")) {
        QVERIFY(QFile::remove(programFile(f, "owl.acs")));
    } else if (change == QLatin1String("remove cat")) {
        QVERIFY(QFile::remove(programFile(f, "cat.acs")));
    } else if (change == QLatin1String("add unusable")) {
        QVERIFY(testsupport::writeBytes(programFile(f, "broken.acs"), "not a character"));
    } else {
        QVERIFY(QFile::remove(programFile(f, "owl.acs")));
        QVERIFY(testsupport::writeBytes(programFile(f, "owl.acs"), "not a character"));
    }

    // A burst of changes is followed once, when it has settled.
    f.assistant.noticeFolderChange();
    // The second notice comes 1 ms before the first would apply and restarts the quiet time.
    f.clock->advance(characters::FolderWatch::QuietMs - 1);
    f.assistant.noticeFolderChange();
    f.clock->advance(characters::FolderWatch::QuietMs - 1);
    // 2 × QuietMs − 2 after the first notice, and still nothing is applied.
    QCOMPARE(sortedItems(f), before);
    // Exactly QuietMs after the second notice, the change applies once.
    f.clock->advance(1);
    QTEST(sortedItems(f), "items");

    // The character on the desktop is not disturbed and is still the one chosen.
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Cat"));
    // The current character stays loaded, whatever happened to the files.
    QVERIFY(f.assistant.hasCharacter());
    QCOMPARE(characters::displayNames(f.assistant.catalogue()).value(f.assistant.currentIndex()),
             QStringLiteral("Кошка"));
    QFETCH(QString, told);
    QCOMPARE(f.messages.size(), told.isEmpty() ? 0 : 1);
    QCOMPARE(refused.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty())
        QVERIFY2(f.messages[0].contains(told), qPrintable(f.messages[0]));
    // Another change, the same files refused: nothing new to tell.
    QVERIFY(testsupport::writeBytes(programFile(f, "notes.txt"), "a note"));
    // A harmless new file triggers a new reading, which refuses the same files again without a new
    // message.
    followFolders(f);
    QCOMPARE(f.messages.size(), told.isEmpty() ? 0 : 1);
    QTEST(sortedItems(f), "items");
}

void BehaviourTest::currentFileRemovedStaysUntilSwitchedAway()
{
    BehaviourFixture f;
    startWithCatAndOwl(f);
    QVERIFY(QFile::remove(programFile(f, "cat.acs")));
    // After the change applies the cat's entry stays, because the cat is still on the desktop.
    followFolders(f);
    QCOMPARE(sortedItems(f), (QStringList{QStringLiteral("Кошка"), QStringLiteral("Сова")}));

    // The owl's index is looked up by name, since the list's order depends on the locale.
    f.assistant.switchTo(characters::displayNames(f.assistant.catalogue()).indexOf("Сова"));
    f.clock->advance(5000);
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Owl"));
    // Once the cat has left, its missing file drops out of the list and the owl becomes index 0.
    QCOMPARE(sortedItems(f), QStringList{QStringLiteral("Сова")});
    QCOMPARE(f.assistant.currentIndex(), 0);
    QVERIFY(f.messages.isEmpty());
}

void BehaviourTest::folderChangeDuringASwitchWaitsForItsEnd()
{
    BehaviourFixture f;
    startWithCatAndOwl(f);
    // Holding fades keeps the switch open until release() is called.
    f.window.holdFades = true;
    f.assistant.switchTo(1);
    TestCharacterRecipe dog = cat();
    dog.englishName = QStringLiteral("Dog");
    f.addCharacter(QStringLiteral("dog"), dog);
    // The folder change is noticed during the switch but is not applied, so index 1 keeps pointing
    // at the owl.
    followFolders(f);
    QCOMPARE(f.assistant.catalogue().size(), 2); // the switch's target keeps its index

    // The first release finishes the fade-out; the departure and the load then run on the clock.
    f.window.release(); // faded out: the departure and the load follow
    f.clock->advance(5000);
    // Still two entries: the change waits for the whole switch, not just its load.
    QCOMPARE(f.assistant.catalogue().size(), 2);
    // The second release finishes the fade-in, ending the switch and applying the waiting folder
    // change.
    f.window.release(); // faded in: the switch has ended
    QCOMPARE(f.assistant.transition(), Assistant::Transition::None);
    QCOMPARE(sortedItems(f),
             (QStringList{QStringLiteral("Dog"), QStringLiteral("Кошка"), QStringLiteral("Сова")}));
    QCOMPARE(f.assistant.currentCharacterName(), QStringLiteral("Owl"));
    // With the dog added, the current index is updated to keep pointing at the owl.
    QCOMPARE(characters::displayNames(f.assistant.catalogue()).value(f.assistant.currentIndex()),
             QStringLiteral("Сова"));
}

void BehaviourTest::descriptionEdited_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QByteArray>("edited"); // null: the file removed
    QTest::addColumn<QString>("nominative");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("commands and animations follow")
        << OwlDescription << QByteArray("Сова|Сову\nGreet|Hide|RestPose\nWave\nGreet|Привет\n")
        << "Сова"
        << "Greet" << QStringList{"Wave", "Привет"};
    // Names already stored for the owl are not replaced by an edited names line.
    QTest::newRow("stored names stay")
        << OwlDescription << QByteArray("Филин|Филина\nShow|Hide|RestPose\nWave\n") << "Сова"
        << "Show" << QStringList{"Wave"};
    // Names that stood in for a faulty line give way to the mended names, which are then stored.
    QTest::newRow("names standing in come once the line is mended")
        << QByteArray("Со\x02ва|Сову\nShow|Hide|RestPose\nWave\n") << OwlDescription << "Сова"
        << "Show" << QStringList{"Wave"};
    // A removed description leaves no appearance animation and no commands, but the stored names
    // stay.
    QTest::newRow("description removed") << OwlDescription << QByteArray() << "Сова"
                                         << "" << QStringList{};
}

void BehaviourTest::descriptionEdited()
{
    QFETCH(QByteArray, initial);
    QFETCH(QByteArray, edited);
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), initial);
    f.start();
    f.clock->advance(1000);
    f.messages.clear();

    // Only the removal row has a null edited value: QByteArray() is null, unlike the non-empty
    // texts of the other rows.
    if (edited.isNull())
        QVERIFY(QFile::remove(programFile(f, "owl.txt")));
    else
        QVERIFY(testsupport::writeBytes(programFile(f, "owl.txt"), edited));
    followFolders(f);

    QTEST(f.assistant.names().nominative, "nominative");
    QTEST(f.assistant.animations().show, "show");
    QStringList captions;
    for (const auto& item : f.assistant.character()->Commands().items())
        captions << item->Caption;
    QTEST(captions, "commands");
    // The edit updates the existing entry rather than adding one.
    QCOMPARE(characters::displayNames(f.assistant.catalogue()), QStringList{"Сова"});
    QCOMPARE(f.storedString(OwlKey, QStringLiteral("Имя-в-именительном")), QStringLiteral("Сова"));
    // No row reports a message for the edit, since messages were cleared after start.
    QVERIFY(f.messages.isEmpty());
}

QTEST_MAIN(BehaviourTest)
#include "BehaviourTest.moc"
