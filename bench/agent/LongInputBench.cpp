// Long inputs: the word balloon showing a text word by word, and the character's menu with
// thousands of commands. Part of bench_agent, on the offscreen Qt platform.

#include "agent/Agent.h"
#include "agent/Balloon.h"
#include "agent/CharacterView.h"
#include "agent/SoundPlayer.h"
#include "core/Clock.h"

#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// A text of `chars` characters in words of 2 to 9 letters, as a greeting pasted from a
// document, and the end of each word in it.
struct Speech
{
    explicit Speech(qsizetype chars)
    {
        static const QString letters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщыэюя");
        for (qsizetype i = 0; text.size() < chars; ++i) {
            if (!text.isEmpty())
                text += u' ';
            const qsizetype length = 2 + (i * 7) % 8;
            for (qsizetype k = 0; k < length && text.size() < chars; ++k)
                text += letters.at((i * 13 + k * 5) % letters.size());
            wordEnds.push_back(text.size());
        }
    }
    QString text;
    std::vector<qsizetype> wordEnds;
};

// Each iteration shows one more word and paints the balloon, as a speech does. Arguments: the
// text's length and where in it (per cent) the measured words are.
void BM_BalloonWord(benchmark::State& state)
{
    const Speech speech(state.range(0));
    const size_t from = speech.wordEnds.size() * size_t(state.range(1)) / 100;
    agent::BalloonWindow balloon{agent::BalloonStyle{}};
    balloon.resize(300, 80);
    QImage canvas(balloon.size(), QImage::Format_ARGB32_Premultiplied);
    auto restart = [&] {
        balloon.prepare(speech.text);
        balloon.showUpTo(from == 0 ? 0 : speech.wordEnds[from - 1]);
    };
    restart();
    size_t next = from;
    for (auto _ : state) {
        if (next == speech.wordEnds.size()) {
            state.PauseTiming();
            restart();
            next = from;
            state.ResumeTiming();
        }
        balloon.showUpTo(speech.wordEnds[next++]);
        balloon.render(&canvas);
    }
    state.counters["words"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BalloonWord)
    ->Args({100, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 50})
    ->Args({100'000, 99})
    ->Unit(benchmark::kMicrosecond);

// Building and opening the character's menu with this many commands.
void BM_MenuOpen(benchmark::State& state)
{
    core::ManualClock clock;
    agent::SoundPlayer sound(false, nullptr);
    agent::CharacterView view(QSize(100, 100), QStringLiteral("Long"), sound, clock);
    agent::Commands commands;
    for (int i = 0; i < state.range(0); ++i)
        commands.Add(QStringLiteral("c%1").arg(i), QStringLiteral("Команда номер %1").arg(i), false,
                     true, true);
    for (auto _ : state) {
        QMenu* menu = view.openMenu(QPoint(10, 10), commands, {});
        QImage canvas(menu->size(), QImage::Format_ARGB32_Premultiplied);
        menu->render(&canvas);
        menu->hide();
        QCoreApplication::processEvents(); // the menu before goes
    }
}
BENCHMARK(BM_MenuOpen)->Arg(10)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
