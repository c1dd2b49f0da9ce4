// Speak requests of the bundled owl through the engine with speech aloud: they reach the audio
// output, the balloon shows the text without its markup, every failure still completes the
// request, Stop silences, and the menu's two switches toggle and stay.

#include "FakeSpeech.h"
#include "agent/Agent.h"
#include "agent/CharacterEngine.h"
#include "agent/VoiceDriver.h"
#include "support/QuietEngine.h"
#include "support/TestSupport.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace agent;
using testsupport::FakeOutput;
using testsupport::FakeSynthesizer;
using testsupport::OutputLog;

namespace {

// Drives the bundled owl character end to end through an Agent whose speech driver comes from
// voiceDrivers. The driver uses a FakeSynthesizer that answers only when a test calls Rig::answer,
// and a FakeOutput that records what is played and how often it is stopped. Each test builds a
// fresh Rig, speaks through the character, then moves the manual clock and the fake output's
// finish by hand, so every timing is exact. The checks cover the synthesis job's language and
// gender, balloon text with its markup removed, completion after synthesis or output failures,
// Stop, and the menu's speech and sound-effects switches as seen through Agent signals and calls.
const QString Id = QStringLiteral("Owl");

// Holds everything one test needs. The Agent gets the clock, synthesizer and output through the
// options built in the constructor. Members are destroyed in reverse order, so owl goes first,
// then agent, and only then the objects the agent was handed.
struct Rig
{
    std::shared_ptr<core::ManualClock> clock = std::make_shared<core::ManualClock>();
    std::shared_ptr<FakeSynthesizer> synthesizer = std::make_shared<FakeSynthesizer>();
    OutputLog output;
    // Read each time the output factory runs; false makes the fake report that there is no audio
    // device.
    bool outputAvailable = true;
    std::unique_ptr<Agent> agent;
    CharacterPtr owl;

    explicit Rig(bool withOutput = true) : outputAvailable(withOutput)
    {
        EngineOptions options = testsupport::quietEngine(clock, 0x0419);
        // The factory captures this, so every FakeOutput logs into output and takes
        // outputAvailable as it then stands. The last argument makes the output report its own
        // start as soon as it plays, which is why these tests never call started themselves.
        options.speechDriver = voiceDrivers(
            options, [this] { return std::make_unique<FakeOutput>(output, outputAvailable, true); },
            synthesizer);
        agent = std::make_unique<Agent>(options);
        agent->Characters().Load(Id, testsupport::sourceDir() + "/resources/characters/Owl.acs");
        // The handle is taken only after Load has put the file under Id.
        owl = agent->Characters().Character(Id);
        owl->Show(true);
        clock->advance(100);
    }

    // Answers the last synthesis with `words` words of 300 ms each.
    void answer(int words, const QString& error = {})
    {
        voice::SynthesizedSpeech speech;
        speech.error = error;
        speech.sampleRate = 1000;
        // Worked example: answer(3) gives 900 samples at 1000 per second, which is 900 ms of
        // sound, with words starting at 0, 300 and 600 ms.
        speech.samples.assign(size_t(words) * 300, 500);
        for (int i = 0; i < words; ++i)
            speech.words.push_back({i * 300, 0, 0, 1});
        // Jobs are answered by number, counting from 1, so jobs.size() is always the latest
        // request.
        synthesizer->finish(synthesizer->jobs.size(), speech);
    }
};

} // namespace

class SpokenRequestsTest : public QObject
{
    Q_OBJECT
private slots:
    // Checks the character file itself: voice output is flagged on, and the voice info carries the
    // language id and gender the other tests rely on. File gender 1 becomes espeak gender 2 in the
    // synthesis job.
    void owlHasARussianFemaleVoice()
    {
        Rig rig;
        const acs::CharacterInfo& info = rig.owl->engine().file().info();
        QVERIFY(info.flags & acs::VoiceOn);
        QVERIFY(info.voice && info.voice->extra);
        QCOMPARE(info.voice->extra->languageId, uint16_t(0x0419));
        QCOMPARE(info.voice->extra->gender, uint16_t(1));
    }

    // The greeting and a command's failure both reach the audio output.
    void speechReachesTheOutput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("greeting") << u"Привет, я \\Emp\\Сова!"_qs << u"Привет, я Сова!"_qs;
        QTest::newRow("command failure") << u"Мне не удалось выполнить \"Танец\"!"_qs
                                         << u"Мне не удалось выполнить \"Танец\"!"_qs;
    }
    void speechReachesTheOutput()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Rig rig;
        const RequestPtr request = rig.owl->Speak(text);
        rig.clock->runDue();
        QCOMPARE(rig.synthesizer->jobs.size(), size_t(1));
        // The text's Cyrillic letters put "ru" first, and espeak gender 2 is the file's gender 1
        // mapped over.
        QCOMPARE(rig.synthesizer->jobs[0].languages.front(), QByteArray("ru"));
        QCOMPARE(rig.synthesizer->jobs[0].espeakGender, 2);
        rig.answer(3);
        // A single play call of 900 samples: three 300-sample words from answer(3).
        QCOMPARE(rig.output.played, std::vector<size_t>{900});
        rig.clock->advance(1000);
        QCOMPARE(rig.owl->engine().balloonText(), shown);
        // The request waits for the last sample to be heard.
        QCOMPARE(request->status(), RequestStatus::InProgress);
        // finished is the fake output reporting that its last sample was heard; the request turns
        // Done only after that and a clock step.
        rig.output.finished();
        rig.clock->advance(100);
        QCOMPARE(request->status(), RequestStatus::Done);
    }

    void failuresStillComplete_data()
    {
        QTest::addColumn<bool>("outputAvailable");
        QTest::addColumn<QString>("error");
        // The first row removes the audio device but leaves the synthesis result without an error;
        // the second keeps the output but returns a synthesis error.
        QTest::newRow("no audio device") << false << QString();
        QTest::newRow("no voice for the language") << true << u"espeak-ng has no voice for ru"_qs;
    }
    void failuresStillComplete()
    {
        QFETCH(bool, outputAvailable);
        QFETCH(QString, error);
        Rig rig(outputAvailable);
        // The pause markup is dropped from the balloon, leaving "Раз два".
        const RequestPtr request = rig.owl->Speak(u"Раз \\Pau=200\\два"_qs);
        rig.clock->runDue();
        rig.answer(2, error);
        // Neither failure plays anything, yet the balloon still fills and the request completes by
        // word pacing within the 6000 ms moved on below.
        QVERIFY(rig.output.played.empty());
        rig.clock->advance(1000);
        QCOMPARE(rig.owl->engine().balloonText(), u"Раз два"_qs);
        rig.clock->advance(5000);
        QCOMPARE(request->status(), RequestStatus::Done);
        // The next request runs.
        const RequestPtr next = rig.owl->Speak(u"Дальше"_qs);
        rig.clock->runDue();
        // A second job shows that the failed request released the character's queue.
        QCOMPARE(rig.synthesizer->jobs.size(), size_t(2));
    }

    void stopSilencesAtOnce()
    {
        Rig rig;
        const RequestPtr request = rig.owl->Speak(u"Длинная речь"_qs);
        rig.clock->runDue();
        rig.answer(10);
        QCOMPARE(rig.output.played.size(), size_t(1));
        const int stops = rig.output.stops;
        // stops counts stop calls on the fake output; Stop must add at least one at once, with no
        // clock step, and must leave the engine not speaking.
        rig.owl->Stop(request);
        QVERIFY(rig.output.stops > stops);
        QVERIFY(!rig.owl->engine().speaking());
    }

    // "Озвучивать речь" switched off in the menu: the voice stops at once, the words go on to
    // the end, and the call is made as at start, so it shows in the trace.
    void speechSwitchedOffSilencesTheSpeechUnderWay()
    {
        Rig rig;
        QStringList made;
        connect(rig.agent.get(), &Agent::callMade, this, [&made](const Call& call) {
            if (call.characterId.isEmpty()) // the control's own settings
                made << call.method + u' ' + call.arguments.value(0).toString();
        });
        const RequestPtr request = rig.owl->Speak(u"Раз два три"_qs);
        rig.clock->runDue();
        rig.answer(3);
        // The switch below is thrown 400 ms into the 900 ms of sound, so the voice is cut
        // mid-speech.
        rig.clock->advance(400);
        const int stops = rig.output.stops;
        QMenu* menu = rig.owl->engine().openMenu(QPoint(10, 10));
        const QList<QAction*> actions = menu->actions();
        // The last three actions are speech aloud, sound effects and hide, as
        // menuSwitchesToggleAndStay checks, so size minus 3 is the speech switch.
        actions[actions.size() - 3]->trigger(); // "Озвучивать речь"
        QCOMPARE(rig.output.stops, stops + 1);
        QCOMPARE(made, QStringList{u"SetSpeechAloud false"_qs});
        // The words keep their pacing after the cut. At 1000 ms they have all shown and the
        // request is Done, without finished ever being called on the output.
        QCOMPARE(request->status(), RequestStatus::InProgress);
        rig.clock->advance(600);
        QCOMPARE(rig.owl->engine().balloonText(), u"Раз два три"_qs);
        QCOMPARE(request->status(), RequestStatus::Done);
    }

    void menuSwitchesToggleAndStay()
    {
        Rig rig;
        // Each AudioSwitched emission carries the new speech-aloud and sound-effects values, in
        // that order.
        QSignalSpy switched(rig.agent.get(), &Agent::AudioSwitched);
        // The menu is opened anew for every look, so its check marks show the Agent's state at
        // that moment; only its last three actions are kept.
        const auto items = [&rig] {
            QMenu* menu = rig.owl->engine().openMenu(QPoint(10, 10));
            QList<QAction*> actions = menu->actions();
            return actions.mid(actions.size() - 3);
        };
        QList<QAction*> menu = items();
        QCOMPARE(menu[0]->text(), u"Озвучивать речь"_qs);
        QCOMPARE(menu[1]->text(), u"Звуковые эффекты"_qs);
        QCOMPARE(menu[2]->text(), u"Скрыть"_qs);
        QVERIFY(menu[0]->isCheckable() && menu[0]->isChecked() && menu[1]->isChecked());
        QCOMPARE(switched.count(), 0); // opening the menu reports nothing

        menu[0]->trigger();
        QCOMPARE(switched.count(), 1);
        // Only the speech value flips; sound effects stay true until the second switch below.
        QCOMPARE(switched.last(), (QList<QVariant>{false, true}));
        QVERIFY(!rig.agent->SpeechAloud());
        menu = items();
        QVERIFY(!menu[0]->isChecked() && menu[1]->isChecked());
        menu[1]->trigger();
        QCOMPARE(switched.last(), (QList<QVariant>{false, false}));
        QVERIFY(!rig.agent->SoundEffects());

        // Speech aloud off: the text is paced without asking the synthesizer.
        const RequestPtr request = rig.owl->Speak(u"Тихо"_qs);
        rig.clock->advance(5000);
        QVERIFY(rig.synthesizer->jobs.empty());
        QCOMPARE(request->status(), RequestStatus::Done);

        // The program restores the stored choice through the Agent.
        rig.agent->SetSpeechAloud(true);
        rig.agent->SetSoundEffects(true);
        menu = items();
        QVERIFY(menu[0]->isChecked() && menu[1]->isChecked());
    }
};

// QTEST_MAIN builds a full application object, which the QMenu used above needs.
QTEST_MAIN(SpokenRequestsTest)
#include "SpokenRequestsTest.moc"
