// Which frame shows at which time: one animation's timeline (branches, exits, stops, loops
// that spin for no time) and a performance's phases (held poses, return animations).

#include "CharacterFixture.h"
#include "acs/CharacterFile.h"
#include "agent/FrameCache.h"
#include "agent/FrameTimeline.h"
#include "agent/Performance.h"

#include <QTest>
#include <map>

using namespace agent;

namespace {

// Builds a frame with one image at zero. Its duration counts tens of milliseconds: the default of
// 10 shows for 100 ms, as the rows' times step by 100 per frame.
acs::Frame frame(uint16_t duration = 10, int16_t exit = acs::ExitNone,
                 std::vector<acs::Branch> branches = {})
{
    acs::Frame f;
    f.images.push_back({0, 0, 0});
    f.duration = duration;
    f.exit = exit;
    f.branches = std::move(branches);
    return f;
}

// Animations of frames lasting 100 ms unless said otherwise.
const std::map<QString, acs::Animation>& animations()
{
    // Built once on the first call. Rows look animations up by name with at(), which throws on an
    // unknown name.
    static const std::map<QString, acs::Animation> all = [] {
        std::map<QString, acs::Animation> a;
        // Frame 0 branches 30 % to frame 2 and 50 % to frame 3.
        a[QStringLiteral("branches")].frames = {frame(10, acs::ExitNone, {{2, 30}, {3, 50}}),
                                                frame(), frame(), frame()};
        // Exits lead back: 2 → 1 → 0 → end; frame 3 shows nothing for no time.
        a[QStringLiteral("exits")].frames = {frame(10, 3), frame(10, 0), frame(10, 1), {}};
        // The fourth frame, made by {}, has no image; setting its duration to 0 means reaching it
        // through frame 0's exit ends playback without adding time.
        a[QStringLiteral("exits")].frames[3].duration = 0;
        // Frame 1 loops on itself for good; its exit goes to frame 2, which ends.
        a[QStringLiteral("loop")].frames = {frame(), frame(10, 2, {{1, 100}}), frame(10, -1)};
        // Frame 1 lasts no time and branches to itself 91 % of the time.
        a[QStringLiteral("glance")].frames = {frame(), frame(0, 2, {{1, 91}}), frame(10, -1)};
        // An animation with no frames at all: the timeline must report it ended from time 0.
        a[QStringLiteral("empty")] = {};
        return a;
    }();
    return all;
}

} // namespace

class TimelineTest : public QObject
{
    Q_OBJECT

private slots:
    void frameAt_data();
    void frameAt();
    void phases_data();
    void phases();
};

void TimelineTest::frameAt_data()
{
    QTest::addColumn<QString>("animation");
    QTest::addColumn<QList<int>>("randoms"); // then 100: a branch of 100 % only
    QTest::addColumn<int>("leaveFrom");      // -1: play from the start
    QTest::addColumn<int>("leave");          // the leave mode: 0 no, 1 at a loop, 2 now
    QTest::addColumn<int>("stopAtMs");       // -1: no stop
    QTest::addColumn<QList<int>>("timesMs");
    QTest::addColumn<QList<int>>("frames"); // -1: ended

    // Branch chances add up in order: r=20 falls within the first 30, so frame 0 jumps to frame 2,
    // then frame 3 plays, and playback ends at 300.
    QTest::newRow("first branch (r=20 of 30)")
        << "branches" << QList<int>{20} << -1 << 0 << -1 << QList<int>{0, 99, 100, 200, 300}
        << QList<int>{0, 0, 2, 3, -1};
    // r=60 lies past 30 but within 30 + 50 = 80, so the second branch to frame 3 is taken and
    // playback ends at 200.
    QTest::newRow("second branch (r=60: 30 + 50)")
        << "branches" << QList<int>{60} << -1 << 0 << -1 << QList<int>{0, 100, 199, 200}
        << QList<int>{0, 3, 3, -1};
    // r=81 lies past 80, so no branch is taken and frames 0 to 3 play in order, each for 100 ms.
    QTest::newRow("no branch (r=81)")
        << "branches" << QList<int>{81} << -1 << 0 << -1 << QList<int>{50, 150, 250, 350, 450}
        << QList<int>{0, 1, 2, 3, -1};
    // With no drawn numbers left, the fallback takes the 100 % branch, so frame 1 repeats without
    // end.
    QTest::newRow("a loop plays on") << "loop" << QList<int>{} << -1 << 0 << -1
                                     << QList<int>{0, 100, 5000, 100000} << QList<int>{0, 1, 1, 1};
    // In mode 1, frame 1's exit to frame 2 replaces its branch at the end of the frame; frame 2's
    // exit of -1 then ends playback at 300.
    QTest::newRow("a loop leaves at its end when something waits")
        << "loop" << QList<int>{} << -1 << 1 << -1 << QList<int>{0, 100, 200, 300}
        << QList<int>{0, 1, 2, -1};
    // The stop at 450 falls in a repeat of frame 1 that would run to 500; it is cut there, exit
    // frame 2 shows for 100 ms, and playback ends at 550.
    QTest::newRow("a stop cuts the frame short and leaves through exits")
        << "loop" << QList<int>{} << -1 << 0 << 450 << QList<int>{0, 449, 450, 549, 550}
        << QList<int>{0, 1, 2, 2, -1};
    // In mode 2 from the start, frame 0 shows and its exit leads to the empty, zero-length frame
    // 3, so playback ends at 100.
    QTest::newRow("leaving from start skips to the exits")
        << "exits" << QList<int>{} << -1 << 2 << -1 << QList<int>{0, 100} << QList<int>{0, -1};
    // Starting from held frame 2, the exits lead 1, then 0, then the empty frame 3, which ends
    // playback at 200.
    QTest::newRow("a held pose leaves through exits")
        << "exits" << QList<int>{} << 2 << 0 << -1 << QList<int>{0, 100, 200}
        << QList<int>{1, 0, -1};
    // Played without leaving, the exits are ignored: frames 0, 1 and 2 show in order, and the
    // zero-length frame 3 ends playback at 300.
    QTest::newRow("type 1 plays to its last picture")
        << "exits" << QList<int>{} << -1 << 0 << -1 << QList<int>{0, 100, 200, 300}
        << QList<int>{0, 1, 2, -1};
    // Every draw of 1 takes frame 1's self-branch, which lasts no time, so the timeline must leave
    // through the exit to frame 2 instead of spinning; frame 2 then shows for 100 ms.
    QTest::newRow("a glance spinning for no time leaves through its exit")
        << "glance" << QList<int>{1, 1, 1} << -1 << 0 << -1 << QList<int>{0, 100, 199, 200}
        << QList<int>{0, 2, 2, -1};
    QTest::newRow("no frames: ended at once")
        << "empty" << QList<int>{} << -1 << 0 << -1 << QList<int>{0} << QList<int>{-1};
}

void TimelineTest::frameAt()
{
    QFETCH(QString, animation);
    QFETCH(QList<int>, randoms);
    QFETCH(int, leaveFrom);
    QFETCH(int, leave);
    QFETCH(int, stopAtMs);
    QFETCH(QList<int>, timesMs);
    QFETCH(QList<int>, frames);

    // Draws the row's numbers in order, then the fallback.
    fixture::FixedRandom random{{randoms.begin(), randoms.end()}};
    // The glance row draws 1 for ever, so every branch is taken.
    if (animation == "glance")
        random.fallback = 1;
    // std::ref lets the timeline draw from this very object, including the fallback set above;
    // leaveFrom of -1 becomes no held frame.
    FrameTimeline timeline(animations().at(animation), std::ref(random),
                           leaveFrom >= 0 ? std::optional<size_t>(leaveFrom) : std::nullopt);
    auto mode = static_cast<Leave>(leave);
    for (qsizetype i = 0; i < timesMs.size(); ++i) {
        // Once a queried time reaches the stop, the timeline is cut once and queried in Leave::Now
        // from then on; the mode check keeps cutAt from running again.
        if (stopAtMs >= 0 && timesMs[i] >= stopAtMs && mode != Leave::Now) {
            timeline.cutAt(stopAtMs);
            mode = Leave::Now;
        }
        const auto shown = timeline.frameAt(timesMs[i], mode);
        // frameAt returns nothing once playback has ended, and that is mapped to -1 to match the
        // rows.
        QCOMPARE(shown ? int(*shown) : -1, frames[i]);
    }
}

// Phases of the fixture character, each frame written "Animation:frame@ms".
void TimelineTest::phases_data()
{
    QTest::addColumn<QStringList>("first");  // phases of a first performance
    QTest::addColumn<QStringList>("second"); // then these
    QTest::addColumn<bool>("wantsReturn");
    QTest::addColumn<QStringList>("expected");

    // Gesture's single frame lasts 100 ms, so its return animation shows at 100.
    QTest::newRow("return animation follows")
        << QStringList{"Gesture", "return Gesture"} << QStringList{} << true
        << QStringList{"Gesture:0@0", "GestureReturn:0@100"};
    // wantsReturn answering false drops the return phase, so only Gesture's frame shows.
    QTest::newRow("unwanted return left out")
        << QStringList{"Gesture", "return Gesture"} << QStringList{} << false
        << QStringList{"Gesture:0@0"};
    // Branchy has no return animation, so its return phase adds nothing and RestPose follows
    // Branchy's last frame at 400.
    QTest::newRow("an animation without return goes straight on")
        << QStringList{"Branchy", "return Branchy", "RestPose"} << QStringList{} << true
        << QStringList{"Branchy:0@0", "Branchy:1@100", "Branchy:2@200", "Branchy:3@300",
                       "RestPose:0@400"};
    // Wave stays on frame 2 after the first performance. The second performance, started at 1000,
    // leaves that pose through exits 1 and 0 before RestPose shows at 1200.
    QTest::newRow("type 1 holds its pose, the next performance leaves it")
        << QStringList{"Wave"} << QStringList{"held", "RestPose"} << true
        << QStringList{"Wave:0@0",    "Wave:1@100",  "Wave:2@200",
                       "Wave:1@1000", "Wave:0@1100", "RestPose:0@1200"};
    // Loop repeats frame 1 every 100 ms until the second performance replaces it at 1000. With no
    // pose held, the leave phase adds nothing and RestPose shows at once.
    QTest::newRow("nothing held: nothing to leave")
        << QStringList{"Loop"} << QStringList{"held", "RestPose"} << true
        << QStringList{"Loop:0@0",   "Loop:1@100", "Loop:1@200",  "Loop:1@300",
                       "Loop:1@400", "Loop:1@500", "Loop:1@600",  "Loop:1@700",
                       "Loop:1@800", "Loop:1@900", "Loop:1@1000", "RestPose:0@1000"};
}

void TimelineTest::phases()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, wantsReturn);
    QFETCH(QStringList, expected);

    // The fixture character is written into a temporary folder and opened from there.
    QTemporaryDir dir;
    const acs::CharacterFile file = acs::CharacterFile::open(
        fixture::writeCharacter(dir, fixture::makeCharacter()).toStdString());
    FrameCache frames(file);
    core::ManualClock clock;
    fixture::FixedRandom random;
    QStringList shown;
    Performance::Hooks hooks;
    // Never leaving means a loop ends only when the next performance replaces it.
    hooks.leaveMode = [] { return Leave::No; };
    // Records each shown frame as animation name, frame index and the manual clock's time.
    hooks.frameShown = [&](size_t a, size_t f) {
        shown << QStringLiteral("%1:%2@%3")
                     .arg(QString::fromStdU16String(file.animations()[a].name))
                     .arg(f)
                     .arg(clock.now());
    };
    // Returned for every animation, so one row either keeps or drops all return phases.
    hooks.wantsReturn = [&](size_t) { return wantsReturn; };
    Performance performance(frames, file, clock, std::ref(random), hooks);
    // Turns "held" into a leave-held-pose phase, "return X" into the return of X, and any other
    // name into a plain animation; value() throws if the character has no such animation.
    auto toPhases = [&](const QStringList& names) {
        std::vector<Performance::Phase> phases;
        for (const QString& name : names) {
            if (name == "held") {
                phases.push_back({Performance::Phase::Kind::LeaveHeldPose});
                continue;
            }
            const bool back = name.startsWith("return ");
            const auto index =
                file.findAnimation(QString(name).remove("return ").toStdU16String()).value();
            phases.push_back(
                {back ? Performance::Phase::Kind::ReturnOf : Performance::Phase::Kind::Animation,
                 index});
        }
        return phases;
    };

    bool done = false;
    // Time moves only through clock.advance, so every frame after the first is shown during these
    // advances.
    performance.perform(toPhases(first), [&] { done = true; });
    // A loop stops here: the second performance replaces it.
    clock.advance(1000);
    if (!second.isEmpty()) {
        // Of the first performances in the rows, only Wave leaves a pose held.
        QVERIFY(performance.heldPose().has_value() == first.contains("Wave"));
        performance.perform(toPhases(second), [&] { done = true; });
        clock.advance(1000);
    }
    // done is set by whichever performance completes last.
    QVERIFY(done);
    QVERIFY(!performance.active());
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TimelineTest)
#include "TimelineTest.moc"
