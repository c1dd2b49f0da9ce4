// The sound and speech modules as the program meets them: found and loaded from the program's
// folder, the synthesizer only when a voice is asked for, with a voice made through it; and when
// one is missing, what it gives is left out, the words still come one by one, and one line on
// stderr names the file.

#include "agent/AudioModule.h"

#include "agent/Agent.h"
#include "agent/AudioLibrary.h"
#include "agent/CharacterEngine.h"
#include "agent/VoiceDriver.h"
#include "support/QuietEngine.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace agent;

namespace {

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
    g_previousHandler(type, context, text);
}

// The warnings said while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        g_warnings.clear();
        g_previousHandler = qInstallMessageHandler(keepWarnings);
    }
    ~WarningLog() { qInstallMessageHandler(g_previousHandler); }
    QStringList containing(const QString& part) const { return g_warnings.filter(part); }
};

// Whether espeak-ng's library is mapped into this process.
bool synthesizerMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libespeak-ng");
}

// Speaks `text` with the owl, moving the clock and letting the modules' news in, and returns
// the balloon's texts in turn. With `library`, the clock waits until the speech module has been
// looked for: the worker thread that looks takes real time, which a slow build (sanitizers)
// could stretch past the synthesis time limit on the test's clock.
QStringList spokenWords(const CharacterPtr& owl, core::ManualClock& clock, const QString& text,
                        AudioLibrary* library = nullptr)
{
    const RequestPtr request = owl->Speak(text);
    if (library) {
        QObject context;
        bool lookedFor = false;
        library->whenSynthesisReady(&context, [&lookedFor](SynthesisModule*) { lookedFor = true; });
        if (!QTest::qWaitFor([&lookedFor] { return lookedFor; }, 10'000))
            return {};
    }
    QStringList shown;
    for (int ms = 0; ms < 10'000 && request->status() != RequestStatus::Done; ms += 20) {
        QCoreApplication::processEvents();
        clock.advance(20);
        const QString now = owl->engine().balloonText();
        if (!now.isEmpty() && (shown.isEmpty() || shown.last() != now))
            shown << now;
    }
    return shown;
}

} // namespace

class AudioModuleTest : public QObject
{
    Q_OBJECT
private slots:
    // First: the process has no synthesizer mapped before it.
    void synthesizerComesOnlyWithAVoice()
    {
        QVERIFY(!synthesizerMapped());
        AudioLibrary library(QStringLiteral(VELMORA_PROGRAM_DIR));
        QVERIFY(library.module());
        QVERIFY(library.module()->makeSoundOutput());
        QVERIFY2(!synthesizerMapped(), "the sound module brought espeak-ng");

        SynthesisModule* synthesis = nullptr;
        library.whenSynthesisReady(this,
                                   [&synthesis](SynthesisModule* ready) { synthesis = ready; });
        QVERIFY(!synthesis); // mapped off the UI thread
        QTRY_VERIFY_WITH_TIMEOUT(synthesis, 20'000);
        QVERIFY(synthesizerMapped());
    }

    void loadsFromTheProgramFolder_data()
    {
        QTest::addColumn<QString>("how");
        // The first row loads it into the process; the others find it there.
        QTest::newRow("waited for without blocking") << "whenReady";
        QTest::newRow("prepared on a worker thread") << "prepare";
        QTest::newRow("on first use") << "module";
    }
    void loadsFromTheProgramFolder()
    {
        QFETCH(QString, how);
        AudioLibrary library(QStringLiteral(VELMORA_PROGRAM_DIR));
        AudioModule* module = nullptr;
        if (how == "whenReady") {
            library.whenReady(this, [&module](AudioModule* ready) { module = ready; });
            QVERIFY(!module); // the UI thread went on
            QTRY_VERIFY_WITH_TIMEOUT(module, 20'000);
        } else {
            if (how == "prepare")
                library.prepare();
            module = library.module();
        }
        QVERIFY(module);
        QCOMPARE(library.module(), module); // loaded once, then reused
        QVERIFY(module->makeSoundOutput());
        QVERIFY(module->makeSpeechOutput());

        // espeak-ng inside its module answers through the program's own signal connection.
        SynthesisModule* synthesis = nullptr;
        library.whenSynthesisReady(this,
                                   [&synthesis](SynthesisModule* ready) { synthesis = ready; });
        QTRY_VERIFY_WITH_TIMEOUT(synthesis, 20'000);
        const std::unique_ptr<voice::Synthesizer> synthesizer = synthesis->makeSynthesizer();
        QVERIFY(synthesizer);
        std::optional<voice::SynthesizedSpeech> result;
        connect(synthesizer.get(), &voice::Synthesizer::finished, this,
                [&result](quint64, const voice::SynthesizedSpeech& speech) { result = speech; });
        voice::SynthesisJob job;
        job.languages = {"en"};
        job.pieces = {{QStringLiteral("Hello there"), 0, {}}};
        synthesizer->synthesize(job);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20'000);
        QVERIFY2(result->ok(), qPrintable(result->error));
        QVERIFY(result->durationMs() > 200);
        QCOMPARE(result->words.size(), size_t(2));
    }

    void missingModuleLeavesSoundAndVoiceOut()
    {
        const QTemporaryDir emptyFolder;
        const WarningLog warnings;
        auto library = std::make_shared<AudioLibrary>(emptyFolder.path());
        auto clock = std::make_shared<core::ManualClock>();
        EngineOptions options = testsupport::quietEngine(clock, 0x0419);
        options.sound = true;
        options.audio = library;
        options.speechDriver = voiceDrivers(options);
        Agent agent(options);
        agent.Characters().Load(QStringLiteral("Owl"),
                                testsupport::sourceDir() + "/resources/characters/Owl.acs");
        const CharacterPtr owl = agent.Characters().Character(QStringLiteral("Owl"));
        owl->Show(false); // its appearance plays the owl's sounds

        const QString text = u"Раз два три"_qs;
        const RequestPtr request = owl->Speak(text);
        QStringList shown;
        for (int ms = 0; ms < 10'000 && request->status() != RequestStatus::Done; ms += 20) {
            clock->advance(20);
            const QString now = owl->engine().balloonText();
            if (!now.isEmpty() && (shown.isEmpty() || shown.last() != now))
                shown << now;
        }
        QCOMPARE(request->status(), RequestStatus::Done);
        QCOMPARE(shown, (QStringList{u"Раз"_qs, u"Раз два"_qs, text}));

        // A second voiced speech and more sounds: still no second line.
        owl->Speak(text);
        owl->Show(false);
        clock->advance(10'000);
        const QString file = emptyFolder.path() + u'/' + QLatin1String(AudioLibrary::FileName);
        QCOMPARE(warnings.containing(file).size(), 1);
    }

    void missingSpeechModuleLeavesTheVoiceOut()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_PROGRAM_DIR "/") + AudioLibrary::FileName,
                            folder.filePath(QLatin1String(AudioLibrary::FileName))));
        const WarningLog warnings;
        auto clock = std::make_shared<core::ManualClock>();
        EngineOptions options = testsupport::quietEngine(clock, 0x0419);
        const auto library = std::make_shared<AudioLibrary>(folder.path());
        options.audio = library;
        options.speechDriver = voiceDrivers(options);
        Agent agent(options);
        agent.Characters().Load(QStringLiteral("Owl"),
                                testsupport::sourceDir() + "/resources/characters/Owl.acs");
        const CharacterPtr owl = agent.Characters().Character(QStringLiteral("Owl"));
        owl->Show(true);

        // The first voiced speech finds it missing, the second does not look again.
        const QString text = u"Раз два три"_qs;
        for (int speech = 0; speech < 2; ++speech)
            QCOMPARE(spokenWords(owl, *clock, text, library.get()),
                     (QStringList{u"Раз"_qs, u"Раз два"_qs, text}));
        QCOMPARE(
            warnings.containing(folder.filePath(QLatin1String(AudioLibrary::SynthesisFileName)))
                .size(),
            1);
        QCOMPARE(warnings.containing(u"speech:"_qs), QStringList());
    }
};

QTEST_MAIN(AudioModuleTest)
#include "AudioModuleTest.moc"
