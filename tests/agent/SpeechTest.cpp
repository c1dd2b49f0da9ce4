// The speech session as a function of time, with the word pacing and with a driver that
// reports late, as a synthesizer does.

#include "agent/EngineOptions.h"
#include "agent/SpeechSession.h"
#include "agent/WordPacing.h"

#include <QTest>

using namespace agent;
using acs::Mouth;

Q_DECLARE_METATYPE(std::optional<acs::Mouth>)

namespace {

// A driver that reports nothing by itself: the test reports through events().
class LateDriver final : public SpeechDriver
{
public:
    void start(const QString&, SpeechEvents& events) override { m_events = &events; }
    void stop() override { stopped = true; }
    SpeechEvents& events() { return *m_events; }
    bool stopped = false;

private:
    SpeechEvents* m_events = nullptr;
};

} // namespace

class SpeechTest : public QObject
{
    Q_OBJECT

private slots:
    void wordPacing_data();
    void wordPacing();
    void nextChangeWalksEveryMark();
    void lateEventsAndStop();
    void followShowsEachChangeOnTime_data();
    void followShowsEachChangeOnTime();
};

// "Hello big world" with the default pacing: 365 ms, 275 ms, 365 ms; the mouth opens with each
// word (by its first vowel) and closes halfway through it.
void SpeechTest::wordPacing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("atMs");
    QTest::addColumn<int>("shownChars");
    QTest::addColumn<std::optional<Mouth>>("mouth");
    QTest::addColumn<bool>("ended");

    const QString hello = QStringLiteral("Hello big world");
    QTest::newRow("first word at once") << hello << 0 << 5 << std::optional(Mouth::Wide3) << false;
    QTest::newRow("still open before half")
        << hello << 181 << 5 << std::optional(Mouth::Wide3) << false;
    QTest::newRow("closed at half") << hello << 182 << 5 << std::optional(Mouth::Closed) << false;
    QTest::newRow("second word") << hello << 365 << 9 << std::optional(Mouth::Wide3) << false;
    QTest::newRow("third word, round vowel")
        << hello << 640 << 15 << std::optional(Mouth::Narrow) << false;
    QTest::newRow("last moment") << hello << 1004 << 15 << std::optional(Mouth::Closed) << false;
    QTest::newRow("ended: no overlay, all text")
        << hello << 1005 << 15 << std::optional<Mouth>() << true;
    QTest::newRow("long word clamps to the maximum")
        << QStringLiteral("Pneumonoultramicroscopic") << 899 << 24 << std::optional(Mouth::Closed)
        << false;
    QTest::newRow("white space only ends at once")
        << QStringLiteral(" \t\n ") << 0 << 0 << std::optional<Mouth>() << true;
    QTest::newRow("cyrillic wide vowel")
        << QStringLiteral("  мама  ") << 0 << 6 << std::optional(Mouth::Wide1) << false;
}

void SpeechTest::wordPacing()
{
    QFETCH(QString, text);
    QFETCH(int, atMs);
    QFETCH(int, shownChars);
    QFETCH(std::optional<Mouth>, mouth);
    QFETCH(bool, ended);

    const EngineOptions options;
    SpeechSession session(text, std::make_unique<WordPacing>(options));
    session.start();
    const SpeechMoment moment = session.at(atMs);
    QCOMPARE(moment.shownChars, shownChars);
    QCOMPARE(moment.mouth, mouth);
    QCOMPARE(moment.ended, ended);
}

void SpeechTest::nextChangeWalksEveryMark()
{
    const EngineOptions options;
    SpeechSession session(QStringLiteral("Hello big world"), std::make_unique<WordPacing>(options));
    session.start();
    QList<int64_t> changes;
    for (auto t = session.nextChangeAfter(0); t; t = session.nextChangeAfter(*t))
        changes << *t;
    QCOMPARE(changes, (QList<int64_t>{182, 365, 502, 640, 822, 1005}));
}

void SpeechTest::lateEventsAndStop()
{
    auto owned = std::make_unique<LateDriver>();
    LateDriver& driver = *owned;
    int news = 0;
    SpeechSession session(QStringLiteral("one two"), std::move(owned), [&] { ++news; });
    session.start();
    QCOMPARE(session.at(5000), SpeechMoment{}); // nothing known yet: not ended
    QVERIFY(!session.nextChangeAfter(0));

    driver.events().word(100, 3);
    driver.events().mouth(100, Mouth::Wide2);
    driver.events().mouth(150, Mouth::Closed);
    driver.events().word(200, 7);
    driver.events().mouth(90, Mouth::Wide4); // a time gone back counts as the latest one
    QCOMPARE(news, 5);
    QCOMPARE(session.at(99), SpeechMoment{});
    QCOMPARE(session.at(120), (SpeechMoment{3, Mouth::Wide2, false}));
    QCOMPARE(session.at(160), (SpeechMoment{3, Mouth::Wide4, false}));
    QCOMPARE(session.nextChangeAfter(120), std::optional<int64_t>(150));

    driver.events().end(180); // before the last word: the end waits for it
    QCOMPARE(session.at(199).ended, false);
    QCOMPARE(session.at(200), (SpeechMoment{7, std::nullopt, true}));
    driver.events().word(300, 1); // after the end: ignored
    QCOMPARE(session.at(400).shownChars, 7);

    session.stop();
    QVERIFY(driver.stopped);
}

// A followed session waits on the clock for each change itself, counts from follow(), and may
// be ended by its owner from inside the last moment it shows.
// Times count from start(), however long the owner took between follow() and start() (the
// balloon's window made and laid out, a pose begun).
void SpeechTest::followShowsEachChangeOnTime_data()
{
    QTest::addColumn<int>("startedAfterMs");
    QTest::newRow("started at once") << 0;
    QTest::newRow("started after the balloon was shown") << 40;
}

void SpeechTest::followShowsEachChangeOnTime()
{
    QFETCH(int, startedAfterMs);
    core::ManualClock clock;
    clock.advance(1'000);
    auto owned = std::make_unique<LateDriver>();
    LateDriver& driver = *owned;
    auto session = std::make_unique<SpeechSession>(QStringLiteral("one two"), std::move(owned));
    std::vector<std::pair<int64_t, SpeechMoment>> shown;
    const int64_t startedAt = 1'000 + startedAfterMs;
    session->follow(clock, [&](const SpeechMoment& moment) {
        shown.emplace_back(clock.now() - startedAt, moment);
        if (moment.ended)
            session.reset();
    });
    clock.advance(startedAfterMs);
    session->start();
    clock.advance(50);
    QVERIFY(shown.empty()); // nothing reported, nothing to show

    driver.events().word(100, 3);
    driver.events().mouth(100, Mouth::Wide2);
    driver.events().end(200);
    clock.advance(1'000);
    const std::vector<std::pair<int64_t, SpeechMoment>> expected{
        {50, {}}, {100, {3, Mouth::Wide2, false}}, {200, {3, std::nullopt, true}}};
    QCOMPARE(shown, expected);
    QVERIFY(!session);
    QCOMPARE(clock.pendingCount(), size_t(0));
}

QTEST_GUILESS_MAIN(SpeechTest)
#include "SpeechTest.moc"
