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

// Peak resident memory of the process, from /proc/self/status (kB).
double peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble();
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
    std::shared_ptr<agent::ManualClock> clock = std::make_shared<agent::ManualClock>();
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
    state.counters["VmHWM_kB"] = peakRssKb();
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
