// The character's behaviour on the real engine and a manual clock: appearance and greeting,
// departure and switching, command scripts, and the idle watchdog.

#include "BehaviourFixture.h"
#include "behaviour/DescriptionCheck.h"

#include <QTest>

using testsupport::BehaviourFixture;
using testsupport::TestCharacterRecipe;

namespace {

TestCharacterRecipe owl()
{
    TestCharacterRecipe recipe;
    recipe.englishName = QStringLiteral("Owl");
    recipe.animations = {QStringLiteral("Show"), QStringLiteral("Hide"), QStringLiteral("RestPose"),
                       QStringLiteral("Wave"), QStringLiteral("Greet")};
    return recipe;
}

QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

// The owl with names, animations and one command, loaded and on its way onto the desktop.
void loadOwl(BehaviourFixture& f)
{
    f.addCharacter(QStringLiteral("owl"), owl(), utf8("Сова|Сову\nShow|Hide|RestPose\nWave\n"));
    f.state.CurrentCharacter = QStringLiteral("Owl");
    f.appearance.loadCharacter();
}

// Waits on the manual clock, but first runs `nested` once, as the event loop runs a handler
// that arrives while a character departs (the tray's exit during a switch, for example).
class ReentrantWaiter : public behaviour::Waiter
{
public:
    explicit ReentrantWaiter(agent::ManualClock& clock) : m_inner(clock) {}
    bool waitUntil(const std::function<bool()>& done, int timeoutMs) override
    {
        if (auto run = std::exchange(nested, {}))
            run();
        return m_inner.waitUntil(done, timeoutMs);
    }
    std::function<void()> nested;

private:
    behaviour::ManualClockWaiter m_inner;
};

} // namespace

class BehaviourTest : public QObject
{
    Q_OBJECT
private slots:
    void appearance_data();
    void appearance();
    void descriptionNamesReplaceStoredOnes();
    void departurePlaysHideAnimationAndUnloads();
    void departureIsBoundedWhenTheCharacterNeverHides();
    void missingLine2ClearsPreviousAnimationNames();

    void scripts_data();
    void scripts();
    void waitTokenDelaysTheRestOfTheScript();
    void newCommandCancelsAWaitingScript();
    void captionsSubstituteNames();

    void switchingToCurrentEntryDoesNothing();
    void switchingLoadsTheOtherCharacter();
    void failedSwitchRestoresTheWindow();
    void closingDuringADeparture_data();
    void closingDuringADeparture();

    void descriptionCheck_data();
    void descriptionCheck();

    void watchdog_data();
    void watchdog();
    void periodFieldRejectsNonNumbers();
};

void BehaviourTest::appearance_data()
{
    QTest::addColumn<bool>("hasDescription");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("nominative");
    QTest::addColumn<QString>("accusative");
    QTest::addColumn<QStringList>("requests");

    QTest::newRow("no description file")
        << false << QByteArray() << QStringLiteral("Привет")
        << QStringLiteral("Owl") << QStringLiteral("Owl")
        << QStringList{QStringLiteral("Show:fast"), QStringLiteral("Show:"),
                       QStringLiteral("Speak:Рекомендую создать для меня файл \"owl.txt\" с описанием команд!")};
    QTest::newRow("names but no commands")
        << true << utf8("Сова|Сову\r\nShow|Hide|RestPose\r\n") << QStringLiteral("Привет")
        << QStringLiteral("Сова") << QStringLiteral("Сову")
        << QStringList{QStringLiteral("Show:fast"), QStringLiteral("Play:Show"),
                       QStringLiteral("Speak:Рекомендую добавить для меня команды в файл \"owl.txt\"!")};
    QTest::newRow("commands and an empty greeting")
        << true << utf8("Сова|Сову\r\nShow|Hide|RestPose\r\nWave|Помахать\r\n") << QStringLiteral("  ")
        << QStringLiteral("Сова") << QStringLiteral("Сову")
        << QStringList{QStringLiteral("Show:fast"), QStringLiteral("Play:Show")};
    QTest::newRow("greeting with placeholders")
        << true << utf8("Сова|Сову\r\nShow|Hide|RestPose\r\nWave|Помахать\r\n")
        << QStringLiteral("Я %имя-и%, зовите %ИМЯ-В%!") << QStringLiteral("Сова") << QStringLiteral("Сову")
        << QStringList{QStringLiteral("Show:fast"), QStringLiteral("Play:Show"),
                       QStringLiteral("Speak:Я Сова, зовите Сову!")};
    QTest::newRow("empty names become the character's own")
        << true << utf8("|\nWave\nWave|Помахать\n") << QString()
        << QStringLiteral("Owl") << QStringLiteral("Owl")
        << QStringList{QStringLiteral("Show:fast"), QStringLiteral("Play:Wave")};
}

void BehaviourTest::appearance()
{
    QFETCH(bool, hasDescription);
    QFETCH(QByteArray, description);
    QFETCH(QString, greeting);

    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), description, hasDescription);
    f.state.CurrentCharacter = QStringLiteral("Owl");
    f.window.greeting = greeting;
    f.appearance.loadCharacter();

    QTEST(f.state.NominativeName, "nominative");
    QTEST(f.state.AccusativeName, "accusative");
    QTEST(f.requests, "requests");
    QFETCH(QStringList, requests);
    QCOMPARE(BehaviourFixture::describe(*f.state.LastRequest), requests.last());
    f.clock->advance(100);
    QVERIFY(f.state.Character->Visible());
}

void BehaviourTest::descriptionNamesReplaceStoredOnes()
{
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), utf8("Сова|Сову\nShow|Hide|RestPose\n"));
    f.state.CurrentCharacter = QStringLiteral("Owl");
    // Only the nominative name is stored: both are taken from the description file.
    f.store.writeString(QStringLiteral("Software\\Velmora v2\\Owl"), QStringLiteral("Имя-в-именительном"),
                        QStringLiteral("Филин"));
    f.appearance.loadCharacter();
    QCOMPARE(f.state.NominativeName, QStringLiteral("Сова"));
    QCOMPARE(f.state.AccusativeName, QStringLiteral("Сову"));
    // ... and saved at once.
    QCOMPARE(f.store.readString(QStringLiteral("Software\\Velmora v2\\Owl"), QStringLiteral("Имя-в-винительном")),
             std::optional<QString>(QStringLiteral("Сову")));
}

void BehaviourTest::departurePlaysHideAnimationAndUnloads()
{
    BehaviourFixture f;
    loadOwl(f);
    f.requests.clear();
    agent::CharacterPtr character = f.state.Character;

    f.appearance.sendAway();
    QCOMPARE(f.requests, (QStringList{QStringLiteral("Play:Hide"), QStringLiteral("Hide:fast")}));
    QVERIFY_THROWS_EXCEPTION(agent::AgentError, f.agent.Characters().Character(app::CharacterId));
    QVERIFY_THROWS_EXCEPTION(agent::AgentError, character->Visible());
}

void BehaviourTest::departureIsBoundedWhenTheCharacterNeverHides()
{
    BehaviourFixture f;
    TestCharacterRecipe recipe = owl();
    recipe.frameDuration = 6000; // each frame of the departure lasts a minute
    f.addCharacter(QStringLiteral("owl"), recipe, utf8("Сова|Сову\nShow|Hide|RestPose\nWave\n"));
    f.state.CurrentCharacter = QStringLiteral("Owl");
    f.appearance.loadCharacter();
    const int64_t before = f.clock->now();
    f.appearance.sendAway();
    QVERIFY(f.clock->now() - before <= behaviour::Appearance::DepartureTimeoutMs + 100);
    QVERIFY_THROWS_EXCEPTION(agent::AgentError, f.agent.Characters().Character(app::CharacterId));
}

void BehaviourTest::missingLine2ClearsPreviousAnimationNames()
{
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), utf8("Сова|Сову\n"));
    f.state.CurrentCharacter = QStringLiteral("Owl");
    f.state.ShowAnimation = QStringLiteral("Appear");
    f.state.HideAnimation = QStringLiteral("Vanish");
    f.state.RestAnimation = QStringLiteral("Sleep");
    f.appearance.loadCharacter(); // would throw on "Appear", which this character lacks
    QVERIFY(f.state.ShowAnimation.isEmpty());
    QVERIFY(f.state.HideAnimation.isEmpty());
    QVERIFY(f.state.RestAnimation.isEmpty());
}

void BehaviourTest::scripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("requests");
    const QString failure = QStringLiteral("Speak:Мне не удалось выполнить \"%1\"!");

    QTest::newRow("one animation") << QStringLiteral("Wave") << QStringList{QStringLiteral("Play:Wave")};
    QTest::newRow("same animation twice")
        << QStringLiteral("Wave+Wave") << QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:Wave")};
    QTest::newRow("trailing plus")
        << QStringLiteral("Wave+") << QStringList{QStringLiteral("Play:Wave"), failure.arg(QStringLiteral("Wave+"))};
    QTest::newRow("two plus signs in a row")
        << QStringLiteral("Wave++Greet") << QStringList{QStringLiteral("Play:Wave"), failure.arg(QStringLiteral("Wave++Greet"))};
    QTest::newRow("stop first does nothing more") << QStringLiteral("$stop+$STOP") << QStringList{};
    QTest::newRow("rest token") << QStringLiteral("Wave+$Rest")
                                << QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:RestPose")};
    QTest::newRow("negative and letters ignored")
        << QStringLiteral("Wave+$-5+$abc+Greet") << QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:Greet")};
    QTest::newRow("unknown animation after a good one")
        << QStringLiteral("Wave+Dance") << QStringList{QStringLiteral("Play:Wave"), failure.arg(QStringLiteral("Wave+Dance"))};
    QTest::newRow("without plus a dollar name is an animation")
        << QStringLiteral("$stop") << QStringList{failure.arg(QStringLiteral("$stop"))};
    QTest::newRow("tokens are not trimmed")
        << QStringLiteral("Wave+ Greet") << QStringList{QStringLiteral("Play:Wave"), failure.arg(QStringLiteral("Wave+ Greet"))};
}

void BehaviourTest::scripts()
{
    QFETCH(QString, script);
    BehaviourFixture f;
    loadOwl(f);
    f.clock->advance(5000);
    f.requests.clear();

    f.commandMenu.runCommand(std::make_shared<agent::UserInput>(agent::UserInput{script, app::CharacterId}));
    f.clock->advance(100);
    QTEST(f.requests, "requests");
}

void BehaviourTest::waitTokenDelaysTheRestOfTheScript()
{
    BehaviourFixture f;
    loadOwl(f);
    f.requests.clear();

    f.commandMenu.runCommand(std::make_shared<agent::UserInput>(
        agent::UserInput{QStringLiteral("Wave+$1000+Greet"), app::CharacterId}));
    QCOMPARE(f.requests, QStringList{QStringLiteral("Play:Wave")});
    f.clock->advance(999);
    QCOMPARE(f.requests, QStringList{QStringLiteral("Play:Wave")});
    f.clock->advance(1);
    QCOMPARE(f.requests, (QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:Greet")}));
}

void BehaviourTest::newCommandCancelsAWaitingScript()
{
    BehaviourFixture f;
    loadOwl(f);
    f.requests.clear();

    f.commandMenu.runCommand(std::make_shared<agent::UserInput>(
        agent::UserInput{QStringLiteral("Wave+$1000+Greet"), app::CharacterId}));
    f.commandMenu.runCommand(std::make_shared<agent::UserInput>(
        agent::UserInput{QStringLiteral("RestPose"), app::CharacterId}));
    f.clock->advance(5000);
    QCOMPARE(f.requests, (QStringList{QStringLiteral("Play:Wave"), QStringLiteral("Play:RestPose")}));
}

void BehaviourTest::captionsSubstituteNames()
{
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(),
                   utf8("Сова|Сову\nShow|Hide|RestPose\n"
                        "Wave|Разбудить %ИМЯ-В%\n"
                        "   \n"
                        "|пустой сценарий\n"
                        "Greet|  \n"
                        "Wave+Greet\n"));
    f.state.CurrentCharacter = QStringLiteral("Owl");
    f.appearance.loadCharacter();
    const auto& items = f.state.Character->Commands().items();
    QCOMPARE(items.size(), size_t(3));
    QCOMPARE(items[0]->Name, QStringLiteral("Wave"));
    QCOMPARE(items[0]->Caption, QStringLiteral("Разбудить Сову"));
    QCOMPARE(items[1]->Caption, QStringLiteral("Greet"));
    QCOMPARE(items[2]->Caption, QStringLiteral("Wave+Greet"));
    QVERIFY(!items[0]->Voice && items[0]->Enabled && items[0]->Visible);

    // After a rename the captions follow.
    f.state.AccusativeName = QStringLiteral("Филина");
    f.window.updateCaptions();
    QCOMPARE(f.state.Character->Commands().items()[0]->Caption, QStringLiteral("Разбудить Филина"));
}

void BehaviourTest::switchingToCurrentEntryDoesNothing()
{
    BehaviourFixture f;
    loadOwl(f);
    f.clock->advance(1000);
    f.window.calls.clear();
    f.appearance.switchTo(0);
    f.appearance.switchTo(-1);
    QVERIFY(f.window.calls.isEmpty());
    QVERIFY(f.state.Character->Visible());
}

void BehaviourTest::switchingLoadsTheOtherCharacter()
{
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), utf8("Сова|Сову\nShow|Hide|RestPose\nWave\n"));
    TestCharacterRecipe cat = owl();
    cat.englishName = QStringLiteral("Cat");
    f.addCharacter(QStringLiteral("cat"), cat, utf8("Кошка|Кошку\nGreet|Hide|RestPose\nWave\n"));
    f.state.CurrentCharacter = QStringLiteral("Owl");
    f.appearance.loadCharacter();

    bool switchingSeenByHide = false;
    QObject::connect(&f.agent, &agent::Agent::Hide, [&] { switchingSeenByHide = f.state.Switching; });
    f.window.calls.clear();
    f.appearance.switchTo(1);

    QVERIFY(switchingSeenByHide);
    QVERIFY(!f.state.Switching);
    QCOMPARE(f.state.CurrentIndex, 1);
    QCOMPARE(f.state.CurrentCharacter, QStringLiteral("Cat"));
    QCOMPARE(f.state.NominativeName, QStringLiteral("Кошка"));
    QCOMPARE(f.state.ShowAnimation, QStringLiteral("Greet"));
    QCOMPARE(f.window.calls, (QStringList{QStringLiteral("Disable"), QStringLiteral("FadeOut"),
                                          QStringLiteral("updateCaptions"), QStringLiteral("FadeIn"),
                                          QStringLiteral("Enable")}));
    QCOMPARE(f.store.readString(QStringLiteral("Software\\Velmora v2"), QStringLiteral("Текущий-персонаж")),
             std::optional<QString>(QStringLiteral("Cat")));
}

void BehaviourTest::failedSwitchRestoresTheWindow()
{
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), utf8("Сова|Сову\nShow|Hide|RestPose\nWave\n"));
    // The second entry's file is corrupt.
    f.catalogue.DisplayName << QStringLiteral("Broken");
    f.catalogue.CharacterName << QStringLiteral("Broken");
    f.catalogue.FileBase << QStringLiteral("broken");
    testsupport::writeBytes(QDir(f.env.programFolder()).filePath(QStringLiteral("broken.acs")),
                            QByteArray("not a character file"));
    f.state.CurrentCharacter = QStringLiteral("Owl");
    f.appearance.loadCharacter();
    f.window.calls.clear();

    QVERIFY_THROWS_EXCEPTION(agent::AgentError, f.appearance.switchTo(1));
    QVERIFY(!f.state.Switching);
    QCOMPARE(f.window.calls.mid(f.window.calls.size() - 2),
             (QStringList{QStringLiteral("FadeIn"), QStringLiteral("Enable")}));
}

void BehaviourTest::closingDuringADeparture_data()
{
    QTest::addColumn<bool>("closeDuringSwitch"); // else: a switch chosen while closing
    QTest::newRow("the program closes during a switch") << true;
    QTest::newRow("a switch is chosen while the program closes") << false;
}

void BehaviourTest::closingDuringADeparture()
{
    QFETCH(bool, closeDuringSwitch);
    BehaviourFixture f;
    f.addCharacter(QStringLiteral("owl"), owl(), utf8("Сова|Сову\nShow|Hide|RestPose\nWave\n"));
    TestCharacterRecipe cat = owl();
    cat.englishName = QStringLiteral("Cat");
    f.addCharacter(QStringLiteral("cat"), cat, utf8("Кошка|Кошку\nShow|Hide|RestPose\nWave\n"));
    ReentrantWaiter waiter(*f.clock);
    behaviour::Appearance appearance(f.state, f.agent, f.catalogue, f.options, f.commandMenu,
                                     f.window, waiter);
    f.state.CurrentCharacter = QStringLiteral("Owl");
    appearance.loadCharacter();
    f.clock->advance(1000);

    // What closing does with the character: closing is allowed, the character is sent away.
    auto close = [&] {
        f.state.CloseAllowed = true;
        appearance.sendAway();
    };
    auto switchToCat = [&] { appearance.switchTo(1); };
    waiter.nested = closeDuringSwitch ? std::function<void()>(close) : switchToCat;
    if (closeDuringSwitch)
        switchToCat();
    else
        close();

    // Nothing is left loaded, no new character came, and the window is usable again.
    QVERIFY(f.agent.Characters().ids().isEmpty());
    QCOMPARE(f.state.CurrentIndex, 0);
    QVERIFY(!f.state.Switching);
    if (closeDuringSwitch)
        QCOMPARE(f.window.calls.mid(f.window.calls.size() - 2),
                 (QStringList{QStringLiteral("FadeIn"), QStringLiteral("Enable")}));
}

void BehaviourTest::watchdog_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("expectedPlays");

    QTest::newRow("period 0 never plays") << 0 << true << QStringLiteral("RestPose") << 10 << 0;
    QTest::newRow("period 1 plays every 2 ticks") << 1 << true << QStringLiteral("RestPose") << 6 << 3;
    QTest::newRow("period 3 plays on tick 4 and 8") << 3 << true << QStringLiteral("RestPose") << 9 << 2;
    QTest::newRow("not before start-up has finished") << 1 << false << QStringLiteral("RestPose") << 6 << 0;
    QTest::newRow("no rest animation") << 1 << true << QString() << 6 << 0;
}

void BehaviourTest::watchdog()
{
    QFETCH(int, period);
    QFETCH(bool, started);
    QFETCH(QString, rest);
    QFETCH(int, ticks);

    BehaviourFixture f;
    loadOwl(f);
    f.requests.clear();
    f.state.RestAnimation = rest;
    f.state.Started = started;
    f.watchdog.idlePeriodEdited(period == 0 ? QString() : QString::number(period));
    QCOMPARE(f.state.IdlePeriod, period);

    for (int i = 0; i < ticks; ++i)
        f.watchdog.tick();
    QTEST(int(f.requests.count(QStringLiteral("Play:RestPose"))), "expectedPlays");
    if (period > 0 && started && !rest.isEmpty()) {
        // A change of the period restarts the count from zero.
        f.watchdog.tick();
        f.watchdog.idlePeriodEdited(QString::number(period));
        QCOMPARE(f.state.IdleCounter, 0);
    }
}

void BehaviourTest::periodFieldRejectsNonNumbers()
{
    BehaviourFixture f;
    QVERIFY(behaviour::IdleWatchdog::acceptsPeriodKey(u'7'));
    QVERIFY(behaviour::IdleWatchdog::acceptsPeriodKey(QChar(8)));
    QVERIFY(!behaviour::IdleWatchdog::acceptsPeriodKey(u'a'));
    QVERIFY(!behaviour::IdleWatchdog::acceptsPeriodKey(u'-'));
    f.state.IdlePeriod = 5;
    QCOMPARE(f.watchdog.idlePeriodEdited(QStringLiteral("1x")), QString());
    QCOMPARE(f.state.IdlePeriod, 0);
    QCOMPARE(f.watchdog.idlePeriodEdited(QStringLiteral("42")), QStringLiteral("42"));
    QCOMPARE(f.state.IdlePeriod, 42);
}

void BehaviourTest::descriptionCheck_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("problems"); // "LINE: start of message"

    QTest::newRow("clean") << QStringList{"Сова|Сову", "Show|Hide|RestPose", "Wave+$500+$stop+$rest|Помахать", "Wave"}
                           << QStringList{};
    QTest::newRow("unknown animations in line 2")
        << QStringList{"Сова|Сову", "Appear|Hide|Sleep"}
        << QStringList{"2: appearance animation \"Appear\"", "2: rest animation \"Sleep\""};
    QTest::newRow("script problems")
        << QStringList{"Сова|Сову", "Show|Hide|RestPose", "Wave+|Плохо", "Dance|Танец", "Wave+$soon|Потом", "Wave|  ", "|Пусто", "  "}
        << QStringList{"3: malformed script", "4: unknown animation \"Dance\"", "5: token \"$soon\"",
                       "6: empty caption", "7: empty script"};
    QTest::newRow("one line only") << QStringList{"Сова"} << QStringList{"1: no line 2"};
    QTest::newRow("a dollar name without plus is an animation")
        << QStringList{"Сова|Сову", "Show|Hide|RestPose", "$stop|Стоп"} << QStringList{"3: unknown animation \"$stop\""};
}

void BehaviourTest::descriptionCheck()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, problems);
    const QStringList animations{"Show", "Hide", "RestPose", "Wave"};
    const auto found = behaviour::checkDescription(lines, [&](const QString& name) {
        return animations.contains(name, Qt::CaseInsensitive);
    });
    QStringList got;
    for (const auto& p : found)
        got << QString::number(p.line) + QStringLiteral(": ") + p.message;
    QCOMPARE(got.size(), problems.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(got[i].startsWith(problems[i]), qPrintable(got[i]));
}

QTEST_MAIN(BehaviourTest)
#include "BehaviourTest.moc"
