// Frame sounds as the engine hands them to the audio output: each new sound goes to the same
// output, which cuts the one playing; a stopped request cuts its sound at once, a finished
// one leaves it to play to its end.

#include "agent/Agent.h"
#include "agent/AudioModule.h"
#include "support/QuietEngine.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace agent;

namespace {

struct SoundLog
{
    std::vector<qsizetype> played; // bytes of each sound
    int stops = 0;
};

class FakeSounds final : public SoundOutput
{
public:
    explicit FakeSounds(SoundLog& log) : m_log(log) {}
    void play(const DecodedSound& sound) override { m_log.played.push_back(sound.pcm.size()); }
    void stop() override { ++m_log.stops; }
    int playing() const override { return 0; }

private:
    SoundLog& m_log;
};

class FakeModule final : public AudioModule, public AudioSource
{
public:
    explicit FakeModule(SoundLog& log) : m_log(log) {}
    std::unique_ptr<SoundOutput> makeSoundOutput() override
    {
        return std::make_unique<FakeSounds>(m_log);
    }
    std::unique_ptr<SpeechOutput> makeSpeechOutput() override { return nullptr; }
    void prepare() override {}
    void whenReady(QObject*, std::function<void(AudioModule*)> then) override { then(this); }
    AudioModule* module() override { return this; }
    void whenSynthesisReady(QObject*, std::function<void(SynthesisModule*)> then) override
    {
        then(nullptr);
    }

private:
    SoundLog& m_log;
};

} // namespace

class SoundCutTest : public QObject
{
    Q_OBJECT
private slots:
    void stopCutsTheSound_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("stopped while its sound plays") << true;
        QTest::newRow("played to its end") << false;
    }
    void stopCutsTheSound()
    {
        QFETCH(bool, stopped);
        SoundLog log;
        auto clock = std::make_shared<core::ManualClock>();
        EngineOptions options = testsupport::quietEngine(clock, 0x0419);
        options.sound = true;
        options.audio = std::make_shared<FakeModule>(log);
        Agent agent(options);
        agent.Characters().Load(QStringLiteral("Owl"),
                                testsupport::sourceDir() + "/resources/characters/Owl.acs");
        const CharacterPtr owl = agent.Characters().Character(QStringLiteral("Owl"));
        owl->Show(false); // its first frame pops
        clock->advance(5'000);
        QCOMPARE(log.played.size(), size_t(1));
        const RequestPtr greeting = owl->Play(QStringLiteral("Greet")); // hoots as it waves
        for (int ms = 0; ms < 5'000 && log.played.size() < 2; ms += 10)
            clock->advance(10);
        QCOMPARE(log.played.size(), size_t(2));
        QCOMPARE(log.stops, 0); // the next sound cuts the pop in the output, not a stop
        if (stopped)
            owl->Stop(greeting);
        clock->advance(5'000);
        QCOMPARE(greeting->status(), stopped ? RequestStatus::Interrupted : RequestStatus::Done);
        QCOMPARE(log.stops, stopped ? 1 : 0);
    }
};

QTEST_MAIN(SoundCutTest)
#include "SoundCutTest.moc"
