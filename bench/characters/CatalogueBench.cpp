// The catalogue's scan at start-up: the cost of each character file in a folder of many (the
// bundled owl and copies of Genie, made as links in a temporary folder), on a first start
// (nothing stored, so every description file is looked up).

#include "characters/Catalogue.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {

QString sharedCharacter(const char* name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SHARED_CHARACTERS",
                                             QStringLiteral(VELMORA_SHARED_CHARACTERS_DEFAULT));
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    return QFile::exists(path) ? path : QString();
}

// A program folder with the owl and `copies` links to Genie (a copy where links fail).
bool fillFolder(const QString& folder, int64_t copies)
{
    const QString owl = QStringLiteral(VELMORA_OWL);
    const QString genie = sharedCharacter("Genie.acs");
    if (genie.isEmpty() || !QFile::copy(owl, QDir(folder).filePath(QStringLiteral("Owl.acs"))))
        return false;
    for (int64_t i = 0; i < copies; ++i) {
        const QString copy = QDir(folder).filePath(
            QStringLiteral("Genie%1.acs").arg(qlonglong(i), 4, 10, QChar(u'0')));
        std::error_code error;
        std::filesystem::create_hard_link(genie.toStdString(), copy.toStdString(), error);
        if (error && !QFile::copy(genie, copy))
            return false;
    }
    return true;
}

void BM_CatalogueScan(benchmark::State& state)
{
    const int64_t files = state.range(0);
    QTemporaryDir folder;
    QTemporaryDir config;
    if (!folder.isValid() || !config.isValid() || !fillFolder(folder.path(), files - 1)) {
        state.SkipWithError("cannot make the folder (is Genie.acs in VELMORA_SHARED_CHARACTERS?)");
        return;
    }
    const settings::SettingsStore store(
        QDir(config.path()).filePath(QStringLiteral("settings.reg")));
    for (auto _ : state) {
        const characters::CatalogueScan scan =
            characters::scanCharacterFiles({folder.path()}, 0x0409, store);
        if (scan.entries.size() != files) {
            state.SkipWithError("not every character was listed");
            return;
        }
        // Unloaded characters go when the event loop next runs, as in the program.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_CatalogueScan)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
