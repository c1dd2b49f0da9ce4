// The Agent control and its engine, driven by a manual clock and a fixed random source.

#include "agent/Agent.h"

#include "CharacterFixture.h"
#include "agent/CharacterEngine.h"
#include "agent/CharacterWindow.h"
#include "agent/EngineOptions.h"
#include "agent/SoundPlayer.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace agent;

namespace {

// The single ID under which every Rig loads its character; the error rows also refer to it.
const QString Id = QStringLiteral("Tavrix");

// One control with the fixture character loaded under Id.
struct Rig
{
    using Tune = std::function<void(EngineOptions&)>;
    // Order matters: the options are built first, then the Agent, then the character is loaded,
    // and only then is frameShown connected to an engine that now exists.
    explicit Rig(const fixture::Options& characterOptions = {}, uint16_t language = 0x0409,
                 const QString& file = {}, const Tune& tune = {})
    {
        EngineOptions options;
        // The same ManualClock drives every timer, so nothing runs until the test calls runDue or
        // advance.
        options.clock = clock;
        // The lambda holds its own shared_ptr copy, and each call takes the next value from the
        // FixedRandom that tests fill through `random`.
        options.random = [r = random](int lo, int hi) { return (*r)(lo, hi); };
        options.sound = false;
        options.languageId = language;
        // Idling only where a test asks for it.
        options.idleFirstDelayMs = options.idleIntervalMs = 1'000'000'000;
        if (tune)
            tune(options);
        agent = std::make_unique<Agent>(options);
        // With no file given, the fixture character is written into the temporary directory that
        // this Rig owns.
        path = file.isEmpty()
                   ? fixture::writeCharacter(dir, fixture::makeCharacter(characterOptions))
                   : file;
        agent->Characters().Load(Id, path);
        character = agent->Characters().Character(Id);
        // Each shown frame is recorded as the file's animation name and the frame index. Names
        // come from the file, so "branchy" is recorded as "Branchy".
        QObject::connect(&engine(), &CharacterEngine::frameShown, [this](size_t a, size_t f) {
            frames << QStringLiteral("%1:%2")
                          .arg(QString::fromStdU16String(engine().file().animations()[a].name))
                          .arg(f);
        });
    }

    CharacterEngine& engine() { return character->engine(); }

    // Moves time on in small steps until `request` has finished (or `limitMs` passed).
    void runUntilFinished(const RequestPtr& request, int64_t limitMs = 20'000)
    {
        // Work already due runs first. After that, time moves in 10 ms steps; the request may
        // still be unfinished when limitMs is reached, so callers check its status.
        clock->runDue();
        for (int64_t t = 0; t < limitMs && !request->finished(); t += 10)
            clock->advance(10);
    }

    // Members are destroyed in reverse order, so the agent and character go before the temporary
    // directory, the random source and the clock they use.
    std::shared_ptr<core::ManualClock> clock = std::make_shared<core::ManualClock>();
    std::shared_ptr<fixture::FixedRandom> random = std::make_shared<fixture::FixedRandom>();
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Agent> agent;
    CharacterPtr character;
    QStringList frames; // "Animation:frame" as frames show
};

struct IdleRig : Rig
{
    // With these timings, the first idle step comes 1 s after the queue empties and the next every
    // 2 s; level 2 starts after 5 s idle.
    explicit IdleRig(const fixture::Options& o = {})
        : Rig(o, 0x0409, {}, [](EngineOptions& options) {
              options.idleFirstDelayMs = 1000;
              options.idleIntervalMs = 2000;
              options.idleLevel2AfterMs = 5000;
              options.idleLevel3AfterMs = 60000;
          })
    {
    }
};

// The event is delivered at once. Local and global points are given separately so tests can make
// them disagree.
void mouse(QWidget* window, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
           Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

} // namespace

class AgentTest : public QObject
{
    Q_OBJECT

private slots:
    void playback_data();
    void playback();
    void stopIgnoresPendingFinishedAndForeignRequests();
    void statusesFollowTheQueue();
    void showAndHide_data();
    void showAndHide();
    void idlingLevels();
    void noIdleStateSchedulesNothing();
    void newRequestInterruptsIdling();
    void speakPacesWordsAndMovesTheMouth();
    void nextSpeechKeepsTheBalloon();
    void speakWithoutBalloon();
    void speakWhileHiddenShowsNoBalloon();
    void endlessZeroLengthLoopLeavesThroughExits();
    void errors_data();
    void errors();
    void callsAfterUnloadThrow();
    void localizedName_data();
    void localizedName();
    void loadingForTheNameIsCheap();
    void menuFromCommands();
    void menuOfThousandsOfCommands_data();
    void menuOfThousandsOfCommands();
    void dragAndDoubleClick();
    void dragFollowsPointer_data();
    void dragFollowsPointer();
    void maskMatchesOpaquePixels();
    void positionIsSigned16Bit();
    void realCharacterPlays();
    void decodesWaveSounds_data();
    void decodesWaveSounds();
};

// Each row plays the animations queued at once and checks the frames shown, in order.
void AgentTest::playback_data()
{
    QTest::addColumn<QStringList>("animations");
    QTest::addColumn<QList<int>>("randoms");
    QTest::addColumn<int>("stopFirstAtMs"); // -1: no Stop
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("firstStatus");

    const int done = int(RequestStatus::Done);
    // Type 1 holds its last frame; the second row shows that the held frame is left through exit
    // branches only when another request waits.
    QTest::newRow("type 1 ends holding its last pose")
        << QStringList{"Wave"} << QList<int>{} << -1 << QStringList{"Wave:0", "Wave:1", "Wave:2"}
        << done;
    QTest::newRow("held pose leaves through exit branches before the next")
        << QStringList{"Wave", "RestPose"} << QList<int>{} << -1
        << QStringList{"Wave:0", "Wave:1", "Wave:2", "Wave:1", "Wave:0", "RestPose:0"} << done;
    // The randoms show the branch choice: 20 falls in the first branch's 30, 60 in the next 50 (30
    // + 50), and 81 lies past both, so no branch is taken.
    QTest::newRow("first branch (r=20 of 30)")
        << QStringList{"Branchy"} << QList<int>{20} << -1
        << QStringList{"Branchy:0", "Branchy:2", "Branchy:3"} << done;
    QTest::newRow("second branch (r=60: 30 + 50)") << QStringList{"Branchy"} << QList<int>{60} << -1
                                                   << QStringList{"Branchy:0", "Branchy:3"} << done;
    // The lowercase name still plays Branchy, so requested names are matched without regard to
    // case.
    QTest::newRow("no branch (r=81)")
        << QStringList{"branchy"} << QList<int>{81} << -1
        << QStringList{"Branchy:0", "Branchy:1", "Branchy:2", "Branchy:3"} << done;
    QTest::newRow("empty zero-length frames skipped")
        << QStringList{"Skip"} << QList<int>{} << -1 << QStringList{"Skip:2"} << done;
    QTest::newRow("type 0 plays its return animation")
        << QStringList{"Gesture"} << QList<int>{} << -1
        << QStringList{"Gesture:0", "GestureReturn:0"} << done;
    QTest::newRow("no return when the next request is the return animation")
        << QStringList{"Gesture", "GestureReturn"} << QList<int>{} << -1
        << QStringList{"Gesture:0", "GestureReturn:0"} << done;
    QTest::newRow("a loop leaves through exits when the next request waits")
        << QStringList{"Loop", "RestPose"} << QList<int>{} << -1
        << QStringList{"Loop:0", "Loop:1", "Loop:2", "RestPose:0"} << done;
    // Stop comes at 450 ms, while Loop is repeating frame 1. The loop then leaves through frame 2
    // and the request ends Interrupted.
    QTest::newRow("Stop ends a loop through its exit branches")
        << QStringList{"Loop"} << QList<int>{} << 450
        << QStringList{"Loop:0", "Loop:1", "Loop:1", "Loop:1", "Loop:1", "Loop:2"}
        << int(RequestStatus::Interrupted);
}

void AgentTest::playback()
{
    QFETCH(QStringList, animations);
    QFETCH(QList<int>, randoms);
    QFETCH(int, stopFirstAtMs);
    QFETCH(QStringList, expected);
    QFETCH(int, firstStatus);

    Rig rig;
    rig.character->Show(true);
    // The fast show runs before the randoms are set, so only the rows' animations take them.
    rig.clock->runDue();
    rig.random->values.assign(randoms.begin(), randoms.end());
    std::vector<RequestPtr> requests;
    for (const QString& name : animations)
        requests.push_back(rig.character->Play(name));
    rig.clock->runDue();
    // The stop fires only when t equals stopFirstAtMs exactly, which needs a multiple of 10 such
    // as 450; −1 never matches.
    for (int t = 0; t < 10'000 && !requests.back()->finished(); t += 10) {
        if (t == stopFirstAtMs)
            rig.character->Stop(requests.front());
        rig.clock->advance(10);
    }
    QCOMPARE(rig.frames, expected);
    QCOMPARE(int(requests.front()->status()), firstStatus);
    for (const RequestPtr& r : requests)
        QVERIFY(r->finished());
}

void AgentTest::stopIgnoresPendingFinishedAndForeignRequests()
{
    Rig rig;
    Rig other;
    rig.character->Show(true);
    const RequestPtr wave = rig.character->Play("Wave");
    const RequestPtr gesture = rig.character->Play("Gesture");
    const RequestPtr foreign = other.character->Play("Gesture");
    // A request that has not started is interrupted at once.
    rig.character->Stop(gesture);
    QCOMPARE(gesture->status(), RequestStatus::Interrupted);
    // A null request and a request from another character are ignored. The other Rig's clock never
    // moves, so its request stays Pending.
    rig.character->Stop(nullptr);
    rig.character->Stop(foreign);
    QCOMPARE(foreign->status(), RequestStatus::Pending);
    rig.runUntilFinished(wave);
    rig.character->Stop(wave); // finished: ignored
    QCOMPARE(wave->status(), RequestStatus::Done);
    rig.clock->advance(1000);
    // The interrupted Gesture never plays, even after time passes.
    QVERIFY(!rig.frames.contains("Gesture:0"));
}

void AgentTest::statusesFollowTheQueue()
{
    Rig rig;
    QSignalSpy queued(rig.character.get(), &Character::requestQueued);
    const RequestPtr show = rig.character->Show(true);
    const RequestPtr first = rig.character->Play("Branchy");
    const RequestPtr second = rig.character->Play("RestPose");
    // Show counts as a queued request too, so three are queued.
    QCOMPARE(queued.count(), 3);
    QCOMPARE(first->status(), RequestStatus::Pending);
    // The fast show finishes on the first run, and Branchy starts at once.
    rig.clock->runDue();
    QCOMPARE(show->status(), RequestStatus::Done);
    QCOMPARE(first->status(), RequestStatus::InProgress);
    QCOMPARE(second->status(), RequestStatus::Pending);
    rig.runUntilFinished(first);
    QCOMPARE(first->status(), RequestStatus::Done);
    rig.runUntilFinished(second);
    QCOMPARE(second->status(), RequestStatus::Done);
    // Nothing runs while nothing animates, except the one timer for the next idle step.
    QCOMPARE(rig.clock->pendingCount(), size_t(1));
    QVERIFY(rig.engine().idleScheduled());
}

void AgentTest::showAndHide_data()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QStringList>("showFrames");
    QTest::addColumn<QStringList>("hideFrames");
    QTest::newRow("fast") << true << QStringList{} << QStringList{};
    QTest::newRow("with state animations")
        << false << QStringList{"Appear:0", "Appear:1"} << QStringList{"Vanish:0"};
}

void AgentTest::showAndHide()
{
    QFETCH(bool, fast);
    QFETCH(QStringList, showFrames);
    QFETCH(QStringList, hideFrames);

    Rig rig;
    QSignalSpy hides(rig.agent.get(), &Agent::Hide);
    const RequestPtr show = rig.character->Show(fast);
    QVERIFY(!rig.character->Visible()); // takes effect when its turn comes
    rig.runUntilFinished(show);
    QVERIFY(rig.character->Visible());
    QVERIFY(rig.engine().window() && rig.engine().window()->isVisible());
    QCOMPARE(rig.frames, showFrames);

    rig.frames.clear();
    const RequestPtr hide = rig.character->Hide(fast);
    QVERIFY(rig.character->Visible());
    rig.runUntilFinished(hide);
    QVERIFY(!rig.character->Visible());
    QVERIFY(!rig.engine().window()->isVisible());
    QCOMPARE(rig.frames, hideFrames);
    // A Hide by the program raises one signal carrying the ID and the Program cause.
    QCOMPARE(hides.count(), 1);
    QCOMPARE(hides.at(0).at(0).toString(), Id);
    QCOMPARE(hides.at(0).at(1).value<HideCause>(), HideCause::Program);

    // Hiding a hidden character raises nothing.
    rig.runUntilFinished(rig.character->Hide(true));
    // The second hide ran on an already hidden character and left the count at one.
    QCOMPARE(hides.count(), 1);
}

void AgentTest::idlingLevels()
{
    IdleRig rig;
    rig.runUntilFinished(rig.character->Show(true));
    QVERIFY(rig.engine().idleScheduled());
    QCOMPARE(rig.clock->pendingCount(), size_t(1)); // the single idle timer, nothing else
    rig.clock->advance(1000);
    QCOMPARE(rig.frames, QStringList{"Idle1:0"});
    rig.clock->advance(100); // the idle animation ends; the next idle step waits
    QCOMPARE(rig.clock->pendingCount(), size_t(1));
    rig.clock->advance(2000);
    QCOMPARE(rig.frames.last(), "Idle1:0");
    // About 7.6 s have passed since the show (1000 + 100 + 2000 + 4500 ms), more than the 5 s that
    // level 2 needs.
    rig.clock->advance(4500); // idle for more than 5 s now: level 2
    QCOMPARE(rig.frames.last(), "Idle2:0");
    // Level 2 never appears among the first two frames; Idle1 plays before it.
    QVERIFY(!rig.frames.contains("Idle2:0") || rig.frames.indexOf("Idle2:0") > 1);
}

void AgentTest::noIdleStateSchedulesNothing()
{
    fixture::Options options;
    options.idleStates = false;
    IdleRig rig(options);
    rig.runUntilFinished(rig.character->Show(true));
    rig.clock->runDue();
    QVERIFY(!rig.engine().idleScheduled());
    // Without idle states, not even the idle timer is pending.
    QCOMPARE(rig.clock->pendingCount(), size_t(0));
}

void AgentTest::newRequestInterruptsIdling()
{
    IdleRig rig;
    rig.runUntilFinished(rig.character->Show(true));
    rig.clock->advance(1000);
    QCOMPARE(rig.engine().playingAnimation(), QStringLiteral("Idle1"));
    const RequestPtr wave = rig.character->Play("Wave");
    rig.clock->advance(10); // Idle1 leaves at once instead of finishing its 100 ms frame
    QCOMPARE(rig.frames.last(), "Wave:0");
    rig.runUntilFinished(wave);
    QCOMPARE(wave->status(), RequestStatus::Done);
}

void AgentTest::speakPacesWordsAndMovesTheMouth()
{
    Rig rig;
    rig.runUntilFinished(rig.character->Show(true));
    // Three words, each revealed on its own timer: 365 ms for "Hello", 275 for "big" and 365 for
    // "world".
    const RequestPtr speak = rig.character->Speak("Hello big world");
    rig.clock->runDue();
    QVERIFY(rig.engine().balloonVisible());
    QCOMPARE(rig.engine().balloonText(), "Hello");
    QCOMPARE(rig.frames.last(), "Talk:0"); // RestPose has no mouth: SPEAKING plays
    QCOMPARE(rig.engine().mouth(), std::optional(acs::Mouth::Wide3)); // "Hello": first vowel e
    // The overlay shows in the window: white mouth at (3,5) while open.
    QCOMPARE(rig.engine().window()->frame()->image.pixel(3, 5), qRgb(255, 255, 255));
    // 183 ms into the first word the mouth has closed, and the overlay pixel at (6,6) shows the
    // frame beneath.
    rig.clock->advance(365 / 2 + 1);
    QCOMPARE(rig.engine().mouth(), std::optional(acs::Mouth::Closed));
    QCOMPARE(rig.engine().window()->frame()->image.pixel(6, 6), qRgb(0, 255, 0));
    rig.clock->advance(365 - 365 / 2 - 1);
    QCOMPARE(rig.engine().balloonText(), "Hello big");
    // 640 ms (365 + 275) brings in the third word.
    rig.clock->advance(275);
    QCOMPARE(rig.engine().balloonText(), "Hello big world");
    QVERIFY(!speak->finished());
    // After 1005 ms, the sum of the three words' times, the request is done and the mouth overlay
    // is gone.
    rig.clock->advance(365);
    QCOMPARE(speak->status(), RequestStatus::Done);
    QVERIFY(!rig.engine().mouth());
    QVERIFY(rig.engine().balloonVisible()); // stays a moment
    // The balloon hides 2 s after the speech ends.
    rig.clock->advance(2000);
    QVERIFY(!rig.engine().balloonVisible());
}

// A speech that ended hides its balloon a moment later, unless the next speech shows in it.
void AgentTest::nextSpeechKeepsTheBalloon()
{
    Rig rig;
    rig.runUntilFinished(rig.character->Show(true));
    const RequestPtr first = rig.character->Speak("Hello");
    const RequestPtr second =
        rig.character->Speak("one two three four five six seven eight nine ten eleven twelve");
    rig.runUntilFinished(first);
    rig.clock->advance(2'000 + 1); // the first balloon's hiding time has passed
    QVERIFY(!second->finished());
    QVERIFY(rig.engine().balloonVisible());
    rig.runUntilFinished(second);
    QVERIFY(rig.engine().balloonVisible());
    rig.clock->advance(2'000);
    QVERIFY(!rig.engine().balloonVisible());
}

void AgentTest::speakWithoutBalloon()
{
    fixture::Options options;
    options.balloon = false;
    Rig rig(options);
    rig.runUntilFinished(rig.character->Show(true));
    const RequestPtr speak = rig.character->Speak("Hello big world");
    rig.clock->runDue();
    QCOMPARE(rig.engine().balloon(), nullptr);
    // 940 ms is short of the 1005 ms the words take. The next 100 ms passes it, so speech keeps
    // its pacing without a balloon.
    rig.clock->advance(365 + 275 + 300);
    QVERIFY(!speak->finished()); // the words still take their time
    rig.clock->advance(100);
    QCOMPARE(speak->status(), RequestStatus::Done);
    QCOMPARE(rig.engine().balloon(), nullptr);
}

void AgentTest::speakWhileHiddenShowsNoBalloon()
{
    Rig rig;
    const RequestPtr speak = rig.character->Speak("Hello big world");
    rig.clock->runDue();
    QVERIFY(!rig.engine().balloonVisible());
    // The hidden character also takes the full 1005 ms: 1004 is not enough and one more
    // millisecond ends it.
    rig.clock->advance(1004);
    QVERIFY(!rig.engine().balloonVisible());
    QVERIFY(!speak->finished()); // the words still take their time
    rig.clock->advance(1);
    QCOMPARE(speak->status(), RequestStatus::Done);
    QVERIFY(!rig.engine().window() || !rig.engine().window()->isVisible());
}

// A frame of no duration that keeps branching to itself cannot spin forever; the animation
// then leaves through its exit branches, as a stop would, instead of freezing mid-way.
void AgentTest::endlessZeroLengthLoopLeavesThroughExits()
{
    Rig rig;
    rig.runUntilFinished(rig.character->Show(true));
    rig.random->fallback = 1; // every branch is taken
    const RequestPtr glance = rig.character->Play("Glance");
    rig.runUntilFinished(glance);
    QCOMPARE(glance->status(), RequestStatus::Done);
    QCOMPARE(rig.frames.first(), "Glance:0");
    QCOMPARE(rig.frames.last(), "Glance:2");
    QCOMPARE(rig.engine().shownFrame(), (std::optional<std::pair<size_t, size_t>>({13, 2})));
}

void AgentTest::errors_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<int>("fileError"); // the refused file's acs::ErrorCode, -1 for none
    // The messages are in Russian. Each row checks only the start, and file errors also carry the
    // acs::ErrorCode.
    const QString cannotLoad = QStringLiteral("Не удалось загрузить персонажа из файла «");
    QTest::newRow("unknown animation")
        << "play" << QStringLiteral("У персонажа «Tester» нет анимации «Nope»") << -1;
    QTest::newRow("missing file") << "missing" << cannotLoad << int(acs::ErrorCode::CannotRead);
    QTest::newRow("corrupt file") << "corrupt" << cannotLoad << int(acs::ErrorCode::Truncated);
    QTest::newRow("older format") << "older" << cannotLoad << int(acs::ErrorCode::OlderFormat);
    QTest::newRow("ID in use") << "twice"
                               << QStringLiteral("Персонаж с идентификатором «Tavrix» уже загружен")
                               << -1;
    QTest::newRow("ID not loaded")
        << "unknown" << QStringLiteral("Персонаж с идентификатором «Other» не загружен") << -1;
}

void AgentTest::errors()
{
    QFETCH(QString, what);
    QFETCH(QString, messageStart);
    QFETCH(int, fileError);
    Rig rig;
    const QString missing = rig.dir.filePath("Missing.acs");
    const QString corrupt = rig.dir.filePath("Corrupt.acs");
    const QString older = rig.dir.filePath("Older.acs");
    {
        QFile file(corrupt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 29 bytes that are not a complete character file; reading them ends in Truncated.
        file.write(QByteArray("\xC3\xAB\xCD\xAB this is not a character", 29));
        QFile document(older);
        QVERIFY(document.open(QIODevice::WriteOnly));
        // An 8-byte header padded with zeros to 512 bytes, which loading refuses as OlderFormat.
        document.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, 0));
    }
    const QMap<QString, QString> files = {
        {"missing", missing}, {"corrupt", corrupt}, {"older", older}};
    try {
        if (what == "play")
            rig.character->Play("Nope");
        else if (files.contains(what))
            rig.agent->Characters().Load("Other", files[what]);
        else if (what == "twice")
            rig.agent->Characters().Load(Id, rig.path);
        else
            rig.agent->Characters().Character("Other");
        QFAIL("no error");
    } catch (const AgentError& error) {
        QVERIFY2(error.message().startsWith(messageStart), qPrintable(error.message()));
        // Only the file rows carry an acs::ErrorCode; the others report none.
        QCOMPARE(error.fileError() ? int(*error.fileError()) : -1, fileError);
        if (files.contains(what)) {
            const QString path = files[what];
            // The path appears once and more than 20 characters follow it, so the reason for the
            // refusal is included.
            QCOMPARE(error.message().count(path), 1); // named once, then the reason
            QVERIFY(error.message().size() > messageStart.size() + path.size() + 20);
        }
    }
}

void AgentTest::callsAfterUnloadThrow()
{
    Rig rig;
    rig.runUntilFinished(rig.character->Show(true));
    const RequestPtr pending = rig.character->Play("Loop");
    rig.agent->Characters().Unload(Id);
    // Unloading interrupts the pending Loop. Afterwards the old Character pointer throws on every
    // call.
    QCOMPARE(pending->status(), RequestStatus::Interrupted);
    QVERIFY_THROWS_EXCEPTION(AgentError, rig.character->Play("Wave"));
    QVERIFY_THROWS_EXCEPTION(AgentError, rig.character->Visible());
    QVERIFY_THROWS_EXCEPTION(AgentError, rig.character->Name());
    QVERIFY_THROWS_EXCEPTION(AgentError, rig.agent->Characters().Character(Id));
    rig.clock->advance(5000); // nothing left to run
    // Unloading leaves no timer behind.
    QCOMPARE(rig.clock->pendingCount(), size_t(0));
    // The ID is free again.
    rig.agent->Characters().Load(Id, rig.path);
    QCOMPARE(rig.agent->Characters().Character(Id)->Name(), "Tester");
}

void AgentTest::localizedName_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("English") << 0x0409 << "Tester";
    QTest::newRow("Russian") << 0x0419 << "Тестер";
    // A language the file lacks falls back to English, as Zulu falls back to 0x0409 in
    // windowsLanguageId.
    QTest::newRow("German falls back to English") << 0x0407 << "Tester";
}

void AgentTest::localizedName()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    Rig rig({}, uint16_t(language));
    QCOMPARE(rig.character->Name(), name);
    QCOMPARE(windowsLanguageId(QLocale(QLocale::Russian)), uint16_t(0x0419));
    QCOMPARE(windowsLanguageId(QLocale(QLocale::Zulu)), uint16_t(0x0409));
}

void AgentTest::loadingForTheNameIsCheap()
{
    Rig rig;
    CharacterEngine& engine = rig.engine();
    QCOMPARE(rig.character->Name(), "Tester");
    // Reading the name decodes no image and creates no window.
    QCOMPARE(engine.frames().decodedImages(), size_t(0));
    QCOMPARE(engine.window(), nullptr);
    rig.agent->Characters().Unload(Id);
    QCOMPARE(rig.clock->pendingCount(), size_t(0));
}

void AgentTest::menuFromCommands()
{
    Rig rig;
    rig.runUntilFinished(rig.character->Show(true));
    Commands& commands = rig.character->Commands();
    // The expected menu shows how the flags act: the fourth flag false leaves "Закрытая" disabled,
    // and the fifth false keeps "Невидимая" out of the menu.
    commands.Add("Wave+$500+Gesture", "Помахать", false, true, true);
    commands.Add("Loop", "Закрытая", false, false, true);
    commands.Add("Skip", "Невидимая", false, true, false);
    QCOMPARE(commands.Count(), 3);

    QMenu* menu = rig.engine().openMenu(QPoint(10, 10));
    QStringList texts;
    QList<bool> enabled;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        enabled << action->isEnabled();
    }
    // Visible commands come first, then a separator, the two switches and "Скрыть".
    QCOMPARE(texts, (QStringList{"Помахать", "Закрытая", "---", "Озвучивать речь",
                                 "Звуковые эффекты", "Скрыть"}));
    QCOMPARE(enabled.mid(0, 2), (QList<bool>{true, false}));

    QSignalSpy chosen(rig.agent.get(), &Agent::Command);
    menu->actions().at(0)->trigger();
    QCOMPARE(chosen.count(), 1);
    const auto input = chosen.at(0).at(0).value<UserInputPtr>();
    // The Command signal carries the command's name, not its caption.
    QCOMPARE(input->Name, "Wave+$500+Gesture");

    QSignalSpy hides(rig.agent.get(), &Agent::Hide);
    rig.character->Play("Loop"); // pending work is dropped by the user's hide
    menu->actions().last()->trigger();
    rig.clock->advance(1000);
    QVERIFY(!rig.character->Visible());
    QCOMPARE(rig.frames.last(), "Vanish:0");
    QVERIFY(!rig.frames.contains("Loop:0"));
    QCOMPARE(hides.count(), 1);
    QCOMPARE(hides.at(0).at(1).value<HideCause>(), HideCause::User);
}

// A description with more commands than a screen holds: each level of the menu shows 30 of
// them and a "Ещё" that opens the next 30, built only when it opens; the switches and "Скрыть"
// stay on the first level, and every command is reached and chosen.
void AgentTest::menuOfThousandsOfCommands_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("levels");

    QTest::newRow("as many as a level holds") << 30 << 1;
    QTest::newRow("one more") << 31 << 2;
    // Levels are count / 30 rounded up: 30 → 1, 31 → 2, 10,000 → 334.
    QTest::newRow("10,000") << 10'000 << 334;
}

void AgentTest::menuOfThousandsOfCommands()
{
    QFETCH(int, count);
    QFETCH(int, levels);

    Rig rig;
    rig.runUntilFinished(rig.character->Show(true));
    Commands& commands = rig.character->Commands();
    // An invisible command takes no place among the 30 on a level.
    commands.Add("Hidden", "Невидимая", false, true, false);
    for (int i = 0; i < count; ++i)
        commands.Add(QString::number(i), u"Команда %1"_qs.arg(i), false, true, true);
    QSignalSpy chosen(rig.agent.get(), &Agent::Command);

    QMenu* const top = rig.engine().openMenu(QPoint(10, 10));
    QVERIFY(top->isVisible());
    // Even with thousands of commands, the top menu must fit within the screen's available area.
    QVERIFY(top->screen()->availableGeometry().contains(top->geometry()));
    const QStringList tail{u"Озвучивать речь"_qs, u"Звуковые эффекты"_qs, u"Скрыть"_qs};
    QStringList topTexts;
    for (const QAction* action : top->actions())
        topTexts << action->text();
    QCOMPARE(topTexts.mid(topTexts.size() - 3), tail);

    QMenu* menu = top;
    int shown = 0;
    for (int level = 1; level <= levels; ++level) {
        QStringList expected;
        for (int i = shown; i < std::min(count, shown + 30); ++i)
            expected << u"Команда %1"_qs.arg(i);
        QList<QAction*> actions = menu->actions();
        // Only the top level ends with the separator, the two switches and "Скрыть"; they are cut
        // off before comparing the command texts.
        if (menu == top)
            actions = actions.mid(0, actions.size() - 4); // the separator, switches, "Скрыть"
        QMenu* more = nullptr;
        if (level < levels) {
            // On every level but the last, the last remaining action opens the "Ещё" submenu.
            more = actions.takeLast()->menu();
            QVERIFY(more);
            QCOMPARE(more->title(), u"Ещё"_qs);
            QVERIFY2(more->isEmpty(), "a level is built when it opens");
        }
        QStringList texts;
        for (const QAction* action : std::as_const(actions))
            texts << action->text();
        QCOMPARE(texts, expected);
        shown += int(expected.size());
        if (!more)
            break;
        // The first "Ещё" opens as the user opens it from the keyboard; deeper ones are only
        // asked to fill.
        if (level == 1) {
            top->setActiveAction(more->menuAction());
            QTest::keyClick(top, Qt::Key_Right);
            QVERIFY(more->isVisible());
        } else {
            emit more->aboutToShow();
        }
        menu = more;
    }
    QCOMPARE(shown, count);
    menu->actions().first()->trigger(); // the first command of the last level
    QCOMPARE(chosen.count(), 1);
    // The last level starts at (count − 1) / 30 × 30: 0 for 30, 30 for 31 and 9990 for 10,000.
    QCOMPARE(chosen.at(0).at(0).value<UserInputPtr>()->Name,
             QString::number((count - 1) / 30 * 30));
}

void AgentTest::dragAndDoubleClick()
{
    Rig rig;
    rig.character->SetLeft(100);
    rig.character->SetTop(50);
    rig.runUntilFinished(rig.character->Show(true));
    CharacterWindow* window = rig.engine().window();
    QSignalSpy drags(rig.agent.get(), &Agent::DragComplete);
    QSignalSpy clicks(rig.agent.get(), &Agent::DblClick);

    // A press on a transparent pixel (the red frame's top-left corner) does nothing.
    mouse(window, QEvent::MouseButtonPress, {0, 0}, {100, 50}, Qt::LeftButton, Qt::LeftButton);
    // The press hit a transparent pixel, so this move and release start no drag.
    mouse(window, QEvent::MouseMove, {10, 5}, {110, 55}, Qt::NoButton, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, {10, 5}, {110, 55}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(drags.count(), 0);

    // A press and release without moving is no drag either.
    mouse(window, QEvent::MouseButtonPress, {4, 4}, {104, 54}, Qt::LeftButton, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, {4, 4}, {104, 54}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(drags.count(), 0);

    mouse(window, QEvent::MouseButtonPress, {4, 4}, {104, 54}, Qt::LeftButton, Qt::LeftButton);
    mouse(window, QEvent::MouseMove, {14, 9}, {114, 59}, Qt::NoButton, Qt::LeftButton);
    // The pointer moved (10, 5) on the screen from (104, 54), so the character lands at (110, 55).
    mouse(window, QEvent::MouseButtonRelease, {4, 4}, {114, 59}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(drags.count(), 1);
    QCOMPARE(drags.at(0).at(0).toString(), Id);
    QCOMPARE(rig.character->Left(), int16_t(110));
    QCOMPARE(rig.character->Top(), int16_t(55));

    mouse(window, QEvent::MouseButtonDblClick, {4, 4}, {114, 59}, Qt::LeftButton, Qt::LeftButton);
    // (1,1) lies in the frame's transparent 2×2 corner, so only the first double-click counts.
    mouse(window, QEvent::MouseButtonDblClick, {1, 1}, {111, 56}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(1).toInt(), 1);
}

// A window manager that reparents the window may report its position relative to its frame,
// or late: the drag goes by where the pointer is in the window and on the screen, whatever
// position the window was last told.
void AgentTest::dragFollowsPointer_data()
{
    QTest::addColumn<QPoint>("pressLocal");
    QTest::addColumn<QPoint>("pressGlobal");
    QTest::addColumn<QPoint>("moveGlobal");
    QTest::addColumn<QPoint>("landed");

    // Each landing point is the final global point minus the press's local point, for example (154
    // − 4, 84 − 4) = (150, 80). The press's global point does not change where the character
    // lands.
    QTest::newRow("where the window was put")
        << QPoint(4, 4) << QPoint(104, 54) << QPoint(154, 84) << QPoint(150, 80);
    QTest::newRow("shifted by a frame")
        << QPoint(4, 4) << QPoint(105, 77) << QPoint(155, 107) << QPoint(151, 103);
    QTest::newRow("reported relative to its frame, far away")
        << QPoint(5, 6) << QPoint(705, 406) << QPoint(600, 300) << QPoint(595, 294);
}

void AgentTest::dragFollowsPointer()
{
    QFETCH(QPoint, pressLocal);
    QFETCH(QPoint, pressGlobal);
    QFETCH(QPoint, moveGlobal);
    QFETCH(QPoint, landed);

    Rig rig;
    rig.character->SetLeft(100);
    rig.character->SetTop(50);
    rig.runUntilFinished(rig.character->Show(true));
    CharacterWindow* window = rig.engine().window();
    QSignalSpy drags(rig.agent.get(), &Agent::DragComplete);

    mouse(window, QEvent::MouseButtonPress, pressLocal, pressGlobal, Qt::LeftButton,
          Qt::LeftButton);
    mouse(window, QEvent::MouseMove, pressLocal, moveGlobal, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(QPoint(rig.character->Left(), rig.character->Top()), landed);
    mouse(window, QEvent::MouseButtonRelease, pressLocal, moveGlobal, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(drags.count(), 1);
    QCOMPARE(QPoint(rig.character->Left(), rig.character->Top()), landed);
}

void AgentTest::maskMatchesOpaquePixels()
{
    Rig rig;
    rig.runUntilFinished(rig.character->Show(true));
    const CharacterWindow* window = rig.engine().window();
    const QImage image = window->frame()->image;
    const QRegion mask = window->frame()->mask; // also the window's shape where shapes exist
    // The 8×8 frame has 64 pixels. Four form the transparent corner, leaving the 60 counted below.
    QCOMPARE(image.size(), QSize(8, 8));
    int opaque = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool isOpaque = qAlpha(image.pixel(x, y)) != 0;
            opaque += isOpaque;
            QCOMPARE(mask.contains(QPoint(x, y)), isOpaque);
        }
    }
    QCOMPARE(opaque, 60); // the red frame without its 2×2 corner
}

void AgentTest::positionIsSigned16Bit()
{
    Rig rig;
    rig.character->SetLeft(-300);
    // Both values lie inside int16_t: the negative one keeps its sign and 32767 is the largest
    // allowed.
    rig.character->SetTop(32767);
    QCOMPARE(rig.character->Left(), int16_t(-300));
    QCOMPARE(rig.character->Top(), int16_t(32767));
    rig.runUntilFinished(rig.character->Show(true));
    QCOMPARE(rig.engine().window()->pos(), QPoint(-300, 32767));
}

void AgentTest::realCharacterPlays()
{
    const QString genie = testsupport::sharedCharacter("Genie.acs");
    if (genie.isEmpty())
        QSKIP(qPrintable(testsupport::characterSkipMessage("Genie.acs")));
    Rig rig({}, 0x0419, genie);
    QCOMPARE(rig.character->Name(), QStringLiteral("Джинн"));
    const RequestPtr show = rig.character->Show(false);
    rig.runUntilFinished(show);
    QCOMPARE(rig.frames.first(), "Show:0");
    // The name's case differs from the file's, and the request still plays "Wave" in full.
    const RequestPtr wave = rig.character->Play("wAVE");
    const RequestPtr speak = rig.character->Speak("Привет!");
    rig.runUntilFinished(speak);
    QCOMPARE(wave->status(), RequestStatus::Done);
    QCOMPARE(speak->status(), RequestStatus::Done);
    QVERIFY(rig.frames.contains("Wave:13"));
    const RequestPtr hide = rig.character->Hide(false);
    rig.runUntilFinished(hide);
    QVERIFY(!rig.character->Visible());
    QVERIFY(rig.frames.contains("Hide:11"));
}

// Microsoft ADPCM is checked sample by sample against hand-worked values in the decoder's
// own tests; here the engine's side: PCM in, 16-bit samples of the file's rate out.
void AgentTest::decodesWaveSounds_data()
{
    QTest::addColumn<int>("bits");
    QTest::newRow("PCM 16-bit") << 16;
    QTest::newRow("PCM 8-bit") << 8;
}

void AgentTest::decodesWaveSounds()
{
    QFETCH(int, bits);
    constexpr int Frames = 2205;
    constexpr int Rate = 11025; // odd rates occur in real files
    std::vector<uint8_t> riff = fixture::pcmWave(Frames, Rate, bits);
    const DecodedSoundPtr sound = decodeWave(riff);
    QVERIFY(sound);
    QCOMPARE(sound->sampleRate, Rate);
    QCOMPARE(sound->channels, 1);
    // 2205 frames of one channel as 16-bit samples take 4410 bytes, for both 8-bit and 16-bit
    // input.
    QCOMPARE(sound->pcm.size(), qsizetype(Frames) * 2); // 16-bit samples, also from 8-bit ones

    // Damaged bytes decode to nothing, without a crash.
    riff.resize(30);
    QVERIFY(!decodeWave(riff));
    QVERIFY(!decodeWave({}));
}

// A full application object is needed because the tests create windows, menus and mouse events.
QTEST_MAIN(AgentTest)
#include "AgentTest.moc"
