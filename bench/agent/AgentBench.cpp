// The engine with a real character (Genie): CPU time per second of animation through the
// full path (player, image decoding, composing, window), time from Load to the first frame on
// screen, and peak memory. Runs on the offscreen Qt platform with a manual clock.

#include "agent/Agent.h"
#include "agent/CharacterEngine.h"
#include "agent/EngineOptions.h"
#include "agent/FrameCache.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString genie()
{
    const QString dir = qEnvironmentVariable("VELMORA_SHARED_CHARACTERS",
                                             QStringLiteral(VELMORA_SHARED_CHARACTERS_DEFAULT));
    const QString path = QDir(dir).filePath(QStringLiteral("Genie.acs"));
    return QFile::exists(path) ? path : QString();
}

// A memory figure of the process from /proc/self/status (kB): "VmHWM:" the peak resident
// memory, "VmRSS:" the resident memory now.
double statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

struct Rig
{
    Rig()
    {
        agent::EngineOptions options;
        options.clock = clock;
        options.sound = false;
        options.languageId = 0x0409;
        options.random = [](int lo, int hi) { return (lo + hi) / 2; };
        control = std::make_unique<agent::Agent>(options);
    }
    std::shared_ptr<core::ManualClock> clock = std::make_shared<core::ManualClock>();
    std::unique_ptr<agent::Agent> control;
};

// Genie's gestures one after another; each iteration is one second of animation, painted.
void BM_GenieSecondOfAnimation(benchmark::State& state)
{
    const QString path = genie();
    if (path.isEmpty()) {
        state.SkipWithError("Genie.acs not found (set VELMORA_SHARED_CHARACTERS)");
        return;
    }
    Rig rig;
    rig.control->Characters().Load(QStringLiteral("g"), path);
    const agent::CharacterPtr character = rig.control->Characters().Character(QStringLiteral("g"));
    // Counted so a run that shows nothing cannot pass for a fast one.
    int64_t framesShown = 0;
    QObject::connect(&character->engine(), &agent::CharacterEngine::frameShown,
                     [&framesShown] { ++framesShown; });
    character->Show(true);
    rig.clock->runDue();
    const QStringList animations{"Wave", "Greet", "Explain", "Congratulate", "GetAttention",
                                 "Read", "Write", "Pleased", "Surprised",    "DoMagic1"};
    qsizetype next = 0;
    for (auto _ : state) {
        if (character->engine().pendingRequests() == 0)
            character->Play(animations[next++ % animations.size()]);
        // In tenths, each followed by the window's painting, as the event loop would.
        for (int tenth = 0; tenth < 10; ++tenth) {
            rig.clock->advance(100);
            QCoreApplication::processEvents();
        }
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(framesShown), benchmark::Counter::kAvgIterations);
    state.counters["composed_frames"] = double(character->engine().frames().composedFrames());
    state.counters["cache_kB"] = double(character->engine().frames().memoryCost()) / 1024;
    state.counters["VmHWM_kB"] = statusKb("VmHWM:");
}
BENCHMARK(BM_GenieSecondOfAnimation)->Unit(benchmark::kMicrosecond);

// Load, Show(Fast) and the first frame composed and in the window.
void BM_GenieLoadToFirstFrame(benchmark::State& state)
{
    const QString path = genie();
    if (path.isEmpty()) {
        state.SkipWithError("Genie.acs not found (set VELMORA_SHARED_CHARACTERS)");
        return;
    }
    Rig rig;
    for (auto _ : state) {
        rig.control->Characters().Load(QStringLiteral("g"), path);
        rig.control->Characters().Character(QStringLiteral("g"))->Show(true);
        rig.clock->runDue();
        state.PauseTiming();
        rig.control->Characters().Unload(QStringLiteral("g"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenieLoadToFirstFrame)->Unit(benchmark::kMillisecond);

// Loading only for the name, as the program does for every character at start-up.
void BM_GenieLoadForName(benchmark::State& state)
{
    const QString path = genie();
    if (path.isEmpty()) {
        state.SkipWithError("Genie.acs not found (set VELMORA_SHARED_CHARACTERS)");
        return;
    }
    Rig rig;
    for (auto _ : state) {
        rig.control->Characters().Load(QStringLiteral("g"), path);
        benchmark::DoNotOptimize(rig.control->Characters().Character(QStringLiteral("g"))->Name());
        rig.control->Characters().Unload(QStringLiteral("g"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_GenieLoadForName)->Unit(benchmark::kMicrosecond);

// Genie speaking a text of range(0) characters (words of 2 to 9 letters), measured from
// range(1) per cent of it on: each iteration is 100 ms of the speech with its frames, words
// and balloon painted. "words" is words per second of processor time; the resident memory
// before the speech and now.
void BM_GenieSpeaking(benchmark::State& state)
{
    const QString path = genie();
    if (path.isEmpty()) {
        state.SkipWithError("Genie.acs not found (set VELMORA_SHARED_CHARACTERS)");
        return;
    }
    QString text;
    for (int i = 0; text.size() < state.range(0); ++i) {
        const QString word(2 + (i * 7) % 8, QChar(u'a' + (i * 13) % 26));
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    text.truncate(state.range(0));
    const qsizetype from = text.size() * state.range(1) / 100;

    Rig rig;
    rig.control->Characters().Load(QStringLiteral("g"), path);
    const agent::CharacterPtr character = rig.control->Characters().Character(QStringLiteral("g"));
    agent::CharacterEngine& engine = character->engine();
    character->Show(true);
    rig.clock->advance(5000);
    QCoreApplication::processEvents();
    const double idleKb = statusKb("VmRSS:");
    agent::RequestPtr speech;
    auto speakFrom = [&] {
        speech = character->Speak(text);
        rig.clock->runDue();
        while (engine.balloonText().size() < from) {
            rig.clock->advance(10'000);
            QCoreApplication::processEvents();
        }
    };
    speakFrom();
    int64_t words = 0;
    qsizetype shown = engine.balloonText().size();
    for (auto _ : state) {
        rig.clock->advance(100);
        QCoreApplication::processEvents();
        if (speech->finished()) {
            state.PauseTiming();
            words += text.mid(shown).count(u' ') + 1;
            speakFrom();
            shown = engine.balloonText().size();
            state.ResumeTiming();
        }
    }
    words += text.mid(shown, engine.balloonText().size() - shown).count(u' ');
    state.counters["words"] = benchmark::Counter(double(words), benchmark::Counter::kIsRate);
    state.counters["idle_VmRSS_kB"] = idleKb;
    state.counters["VmRSS_kB"] = statusKb("VmRSS:");
}
BENCHMARK(BM_GenieSpeaking)
    ->Args({40, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 50})
    ->Args({100'000, 99})
    ->Unit(benchmark::kMicrosecond);

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform cannot raise windows and says so each time a character appears;
// that would bury the figures.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1StringView("does not support raise()")))
        return;
    g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
