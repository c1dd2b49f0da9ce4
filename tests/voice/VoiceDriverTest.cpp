// The voice driver: events follow the moment the first sample was heard, however late the news
// of the start comes; the speech ends when its last sample has been heard; every failure falls
// back to word pacing from where the speech stands and still ends; Stop silences at once.

#include "agent/VoiceDriver.h"

#include "FakeSpeech.h"
#include "agent/AudioModule.h"
#include "agent/EngineOptions.h"
#include "agent/WordPacing.h"

#include <QCoreApplication>
#include <QTest>

using namespace agent;
using testsupport::FakeOutput;
using testsupport::FakeSynthesizer;
using testsupport::OutputLog;

namespace {

// Exercises VoiceDriver directly with a manual clock, a FakeSynthesizer answered by hand, and a
// FakeOutput whose start, finish and heard milliseconds are set step by step. Recorder turns each
// SpeechEvents callback into a line of the form "at kind value". Expected fallbacks are made by
// running WordPacing itself through a shifting wrapper, so they match whatever pacing produces.
// Fixture shares one clock and one options object between the driver and that pacing, and further
// helpers make two-word speech, chunked long text at 100 ms a word, and audio modules whose
// synthesizer arrives only on request.
struct Recorder final : SpeechEvents
{
    QStringList log;
    // A word line carries the end of the shown word in the whole text; a mouth line carries the
    // acs::Mouth value as an int.
    void word(int64_t at, qsizetype end) override
    {
        log << QStringLiteral("%1 word %2").arg(at).arg(end);
    }
    void mouth(int64_t at, acs::Mouth m) override
    {
        log << QStringLiteral("%1 mouth %2").arg(at).arg(int(m));
    }
    void end(int64_t at) override { log << QStringLiteral("%1 end").arg(at); }
};

// What word pacing alone reports for `text`, `shift` ms later, its text starting at `textShift`
// of the whole.
QStringList pacing(const QString& text, const EngineOptions& options, int64_t shift,
                   qsizetype textShift = 0)
{
    // Adds shift to every time and textShift to every word end, so pacing of a tail of the text
    // that starts later lines up with the driver's own events.
    struct Shifted final : SpeechEvents
    {
        Recorder recorder;
        int64_t shift = 0;
        qsizetype textShift = 0;
        void word(int64_t at, qsizetype end) override
        {
            recorder.word(at + shift, end + textShift);
        }
        void mouth(int64_t at, acs::Mouth m) override { recorder.mouth(at + shift, m); }
        void end(int64_t at) override { recorder.end(at + shift); }
    } shifted;
    shifted.shift = shift;
    shifted.textShift = textShift;
    // The log is read right after start, so this relies on pacing reporting all its events, with
    // their future times, at once.
    WordPacing(options).start(text, shifted);
    return shifted.recorder.log;
}

// Speed 150 and pitch 210 Hz, with the same language id and file gender that the owl's voice is
// checked for.
acs::VoiceInfo russianFemale()
{
    acs::VoiceInfo info;
    info.speed = 150;
    info.pitch = 210;
    info.extra = acs::VoiceInfo::Extra{0x0419, {}, 1, 30, {}};
    return info;
}

struct Fixture
{
    std::shared_ptr<core::ManualClock> clock = std::make_shared<core::ManualClock>();
    // The lambda reads clock, which works because clock is declared, and so initialised, before
    // options.
    std::shared_ptr<EngineOptions> options = [this] {
        auto o = std::make_shared<EngineOptions>();
        o->clock = clock;
        return o;
    }();
    std::shared_ptr<FakeSynthesizer> synthesizer = std::make_shared<FakeSynthesizer>();
    OutputLog output;
    Recorder events;

    // outputAvailable false fakes a missing audio device. startAtOnce makes the output report its
    // start as soon as it plays; otherwise the test must call started or start itself.
    std::unique_ptr<VoiceDriver> driver(bool outputAvailable = true, bool startAtOnce = false)
    {
        return std::make_unique<VoiceDriver>(
            russianFemale(), clock, *options, synthesizer,
            std::make_unique<FakeOutput>(output, outputAvailable, startAtOnce));
    }
};

voice::SynthesizedSpeech twoWords()
{
    voice::SynthesizedSpeech speech;
    speech.sampleRate = 1000;
    speech.samples.assign(600, 1000);
    speech.words = {{0, 0, 0, 6}, {300, 0, 7, 3}};
    speech.phonemes = {{0, "p"}, {100, "a"}};
    return speech;
}

// The modules as the program loads them: the sound module at once, the speech module when the
// test says it is ready (or missing).
class DeferredModules final : public AudioSource, public AudioModule, public SynthesisModule
{
public:
    explicit DeferredModules(OutputLog& log) : m_log(log) {}
    void prepare() override {}
    // The sound module is handed over at once, while whenSynthesisReady only queues its callback
    // until ready is called.
    void whenReady(QObject*, std::function<void(AudioModule*)> then) override { then(this); }
    AudioModule* module() override { return this; }
    void whenSynthesisReady(QObject*, std::function<void(SynthesisModule*)> then) override
    {
        waiting.push_back(std::move(then));
    }
    std::unique_ptr<SoundOutput> makeSoundOutput() override { return nullptr; }
    // Every speech output made here reports its start as soon as it plays and logs into the shared
    // OutputLog.
    std::unique_ptr<SpeechOutput> makeSpeechOutput() override
    {
        return std::make_unique<FakeOutput>(m_log, true, true);
    }
    std::unique_ptr<voice::Synthesizer> makeSynthesizer() override
    {
        // A raw pointer is kept so tests can answer the jobs of the synthesizer that was handed
        // out; ownership passes to the caller.
        auto synthesizer = std::make_unique<FakeSynthesizer>();
        made = synthesizer.get();
        return synthesizer;
    }
    void ready(bool present)
    {
        // std::exchange empties waiting before any callback runs, so a callback that queues again
        // lands in the fresh list. Passing false hands nullptr, meaning there is no speech module.
        for (auto& then : std::exchange(waiting, {}))
            then(present ? this : nullptr);
    }

    std::vector<std::function<void(SynthesisModule*)>> waiting;
    FakeSynthesizer* made = nullptr; // owned by the speech drivers' synthesizer

private:
    OutputLog& m_log;
};

// A sentence of `words` words ("w2x0 w2x1 ... w2x9.").
QString sentence(int n, int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << QStringLiteral("w%1x%2").arg(n).arg(i);
    return list.join(u' ') + u'.';
}

// Three sentences that make three chunks: a short first one, then two that do not fit together.
const QStringList& longSentences()
{
    // Built once and shared, so every test sees the same text and the same sentence lengths.
    static const QStringList sentences{sentence(1, 10), sentence(2, 50), sentence(3, 50)};
    return sentences;
}

// A made chunk: each word of the job 100 ms long, one sample a millisecond.
voice::SynthesizedSpeech spokenAsWords(const voice::SynthesisJob& job)
{
    voice::SynthesizedSpeech speech;
    speech.sampleRate = 1000;
    int64_t at = 0;
    // Words are split on spaces within each piece, and begin is counted inside that piece. Each
    // word starts 100 ms after the one before, so "a bc" gives words at 0 and 100 ms and 200
    // samples.
    for (size_t piece = 0; piece < job.pieces.size(); ++piece) {
        const QString& text = job.pieces[piece].text;
        for (qsizetype i = 0; i < text.size();) {
            while (i < text.size() && text[i].isSpace())
                ++i;
            const qsizetype begin = i;
            while (i < text.size() && !text[i].isSpace())
                ++i;
            if (i > begin) {
                speech.words.push_back({at, piece, begin, i - begin});
                at += 100;
            }
        }
    }
    // The samples fill exactly to the end of the last word, so a chunk lasts its word count times
    // 100 ms.
    speech.samples.assign(size_t(at), 1000);
    return speech;
}

QString jobText(const voice::SynthesisJob& job)
{
    // Joins the texts of all pieces, so a job can be compared with the sentence text it should
    // hold.
    QString text;
    for (const voice::SynthesisPiece& piece : job.pieces)
        text += piece.text;
    return text;
}

} // namespace

class VoiceDriverTest : public QObject
{
    Q_OBJECT
private slots:
    void eventsCountFromTheFirstSampleHeard_data()
    {
        QTest::addColumn<int64_t>("heardAtNews"); // what the output had played when it told
        QTest::addColumn<int64_t>("finishedAt");  // when it told the last sample was heard
        // Expected lines follow log order: words, then mouths, then the end. With the news at 150
        // and nothing heard yet, the words land at 150 + 0 and 150 + 300, and both the last word
        // and the closed mouth repeat at 150 + 600 when the sound runs out. In the "told late"
        // row, with 40 ms already heard, everything moves 40 ms earlier.
        QTest::addColumn<QStringList>("expected");
        // Shown text "Привет мир": the second word ends at 10. Synthesis done at 100, the
        // start told at 150.
        QTest::newRow("told as it is heard")
            << int64_t(0) << int64_t(760)
            << QStringList({u"150 word 6"_qs, u"450 word 10"_qs, u"750 word 10"_qs,
                            u"150 mouth 0"_qs, u"250 mouth 1"_qs, u"750 mouth 0"_qs,
                            u"760 end"_qs});
        // A busy machine: the news came when 40 ms had been played already.
        QTest::newRow("told late")
            << int64_t(40) << int64_t(715)
            << QStringList({u"110 word 6"_qs, u"410 word 10"_qs, u"710 word 10"_qs,
                            u"110 mouth 0"_qs, u"210 mouth 1"_qs, u"710 mouth 0"_qs,
                            u"715 end"_qs});
        // The server went away mid-speech: the words still come to the end.
        QTest::newRow("server gone")
            << int64_t(0) << int64_t(300)
            << QStringList({u"150 word 6"_qs, u"450 word 10"_qs, u"750 word 10"_qs,
                            u"150 mouth 0"_qs, u"250 mouth 1"_qs, u"750 mouth 0"_qs,
                            u"300 end"_qs});
    }
    void eventsCountFromTheFirstSampleHeard()
    {
        QFETCH(int64_t, heardAtNews);
        QFETCH(int64_t, finishedAt);
        QFETCH(QStringList, expected);
        Fixture f;
        auto driver = f.driver();
        // The pause markup splits the text into pieces, and "мир" becomes the third, whose shown
        // end is 10.
        driver->start(u"Привет \\Pau=100\\мир"_qs, f.events);
        QCOMPARE(f.synthesizer->jobs.size(), size_t(1));
        QCOMPARE(f.synthesizer->jobs[0].languages.front(), QByteArray("ru"));
        QCOMPARE(f.synthesizer->jobs[0].espeakGender, 2);
        f.clock->advance(100);
        voice::SynthesizedSpeech speech = twoWords();
        // The second word is moved to the start of piece 2, the text that follows the pause.
        speech.words[1].piece = 2; // "мир", after the pause
        speech.words[1].begin = 0;
        f.synthesizer->finish(1, speech);
        // Playing starts the moment synthesis returns, and all 600 samples go out in one call.
        QCOMPARE(f.output.played, std::vector<size_t>{600});
        QVERIFY(f.events.log.isEmpty()); // nothing until the sound is under way
        f.clock->advance(50);
        f.output.heardMs = heardAtNews;
        // heardMs tells the driver how much had played when the start news came, so the first
        // sample heard dates to now minus that.
        f.output.started();
        QCOMPARE(f.events.log, expected.mid(0, 6)); // the end only once it has been heard
        // Brings the clock to finishedAt. In "server gone" that is before the words' own times,
        // and the end still follows the finish news.
        f.clock->advance(finishedAt - 150);
        f.output.finished();
        QCOMPARE(f.events.log, expected);
        QCOMPARE(f.clock->pendingCount(), size_t(0)); // no limit left waiting
    }

    void endsWithoutNewsOfTheLastSample()
    {
        Fixture f;
        // startAtOnce: the output reports its start itself, and finished is never called here.
        auto driver = f.driver(true, true);
        driver->start(u"Привет мир"_qs, f.events);
        f.synthesizer->finish(1, twoWords());
        // The clock stops 1 ms short of 600 ms of sound plus the grace, so there is no end yet.
        f.clock->advance(600 + VoiceDriver::FinishGraceMs - 1);
        QVERIFY(!f.events.log.last().endsWith(u"end"_qs));
        const int stops = f.output.stops;
        f.clock->advance(1);
        QCOMPARE(f.events.log.last(),
                 QString::number(600 + VoiceDriver::FinishGraceMs) + u" end"_qs);
        // Ending by the grace timer also stops the output once.
        QCOMPARE(f.output.stops, stops + 1);
    }

    void silencedSpeechGoesOnWithoutAVoice_data()
    {
        QTest::addColumn<bool>("whilePlaying");
        QTest::newRow("while synthesizing") << false;
        QTest::newRow("while playing") << true;
    }
    void silencedSpeechGoesOnWithoutAVoice()
    {
        QFETCH(bool, whilePlaying);
        Fixture f;
        auto driver = f.driver(true, true);
        const QString text = u"Привет мир"_qs;
        driver->start(text, f.events);
        // In the "while playing" row, the output starts at 100, as synthesis returns.
        f.clock->advance(100);
        if (whilePlaying)
            f.synthesizer->finish(1, twoWords());
        const int stops = f.output.stops;
        // silence cuts only the sound: events keep coming, and the output is stopped once.
        driver->silence();
        QCOMPARE(f.output.stops, stops + 1);
        if (whilePlaying) {
            // The voice's own timing, to its end, without waiting for the silenced sound.
            QCOMPARE(f.events.log.size(), 7);
            // The six events of twoWords plus the end at 100 + 600, taken from the synthesized
            // timing rather than from a finish report.
            QCOMPARE(f.events.log.last(), u"700 end"_qs);
        } else {
            QCOMPARE(f.synthesizer->cancelled, std::vector<uint64_t>{1});
            // Nothing had been synthesized yet, so the job is cancelled and word pacing takes over
            // from 100, the moment of silence.
            QCOMPARE(f.events.log, pacing(text, *f.options, 100));
        }
        // Answering job 1 after that must add no events past the end already logged.
        f.synthesizer->finish(1, twoWords()); // late news changes nothing
        QVERIFY(f.events.log.last().endsWith(u"end"_qs));
    }

    void failureFallsBackToPacing_data()
    {
        QTest::addColumn<QString>("failure");
        // fallsBackAt is an absolute clock time. It is 200 when synthesis returns an error or
        // there is no device, and 230 when the output reports its end before any start. It is
        // StartLimitMs after playing when the start never comes, and -1, resolved from the job's
        // time limit, when synthesis never answers.
        QTest::addColumn<int64_t>("fallsBackAt");
        QTest::newRow("synthesis error") << u"error"_qs << int64_t(200);
        QTest::newRow("no audio device") << u"no device"_qs << int64_t(200);
        QTest::newRow("no sound server") << u"no server"_qs << int64_t(230);
        QTest::newRow("sound never starts")
            << u"never starts"_qs << 200 + VoiceDriver::StartLimitMs;
        QTest::newRow("synthesis never ends") << u"never ends"_qs << int64_t(-1);
    }
    void failureFallsBackToPacing()
    {
        QFETCH(QString, failure);
        QFETCH(int64_t, fallsBackAt);
        Fixture f;
        // Only the "no device" row builds an output that is unavailable.
        auto driver = f.driver(failure != u"no device"_qs);
        const QString text = u"Раз два три"_qs;
        driver->start(text, f.events);
        if (fallsBackAt < 0)
            fallsBackAt = f.synthesizer->jobs[0].timeLimitMs + 1'000;
        f.clock->advance(200);
        if (failure != u"never ends"_qs) {
            voice::SynthesizedSpeech speech = twoWords();
            if (failure == u"error"_qs)
                speech.error = u"espeak-ng has no voice for ru"_qs;
            f.synthesizer->finish(1, speech);
        }
        if (failure == u"no server"_qs) {
            f.clock->advance(30);
            f.output.finished(); // it ended before it started
        }
        // Moves exactly to fallsBackAt, so a fallback that came any later would leave the log
        // short of the expected pacing.
        f.clock->advance(fallsBackAt - f.clock->now());
        QCOMPARE(f.events.log, pacing(text, *f.options, fallsBackAt));
        if (failure == u"never ends"_qs)
            QCOMPARE(f.synthesizer->cancelled, std::vector<uint64_t>{1});
        // A late start or result changes nothing.
        if (f.output.started)
            f.output.started();
        f.synthesizer->finish(1, twoWords());
        QCOMPARE(f.events.log, pacing(text, *f.options, fallsBackAt));
    }

    void stopSilencesAndIgnoresLateNews()
    {
        Fixture f;
        auto driver = f.driver(true, true);
        driver->start(u"Привет мир"_qs, f.events);
        f.synthesizer->finish(1, twoWords());
        QCOMPARE(f.events.log.size(), 6); // all but the end, which waits for the last sample
        const int stopsBefore = f.output.stops;
        // stop ends the sound at once; unlike silence, no pacing follows it, as the "stop waiting"
        // row of betweenChunks shows.
        driver->stop();
        QCOMPARE(f.output.stops, stopsBefore + 1);

        // Stopped while synthesizing: the job is cancelled and its result ignored.
        Fixture g;
        auto second = g.driver();
        second->start(u"Привет мир"_qs, g.events);
        // Stopped before the answer: job 1 is cancelled, and a later answer plays nothing, reports
        // nothing and leaves no timer on the clock.
        second->stop();
        QCOMPARE(g.synthesizer->cancelled, std::vector<uint64_t>{1});
        g.synthesizer->finish(1, twoWords());
        QVERIFY(g.events.log.isEmpty());
        QVERIFY(g.output.played.empty());
        QCOMPARE(g.clock->pendingCount(), size_t(0));
    }

    void longTextPlaysChunkByChunk()
    {
        Fixture f;
        auto driver = f.driver();
        const QStringList& sentences = longSentences();
        const QString text = sentences.join(u' ');
        // These guard the fixture: sentences 0 and 1 together overflow the first chunk's size, and
        // 1 and 2 overflow the later size, so each sentence becomes its own chunk.
        QVERIFY(sentences[0].size() + sentences[1].size() > VoiceDriver::FirstChunkChars);
        QVERIFY(sentences[1].size() + sentences[2].size() > VoiceDriver::ChunkChars);
        driver->start(text, f.events);
        // Only the first sentence is made before the voice starts.
        QCOMPARE(f.synthesizer->jobs.size(), size_t(1));
        // The first two chunks keep the space of the join at their end; the last chunk has none.
        QCOMPARE(jobText(f.synthesizer->jobs[0]), sentences[0] + u' ');
        // It ends with the silence the voice keeps after a sentence.
        QCOMPARE(f.synthesizer->jobs[0].pieces.back().pauseMs, voice::SentencePauseMs);
        f.clock->advance(50);
        f.synthesizer->finish(1, spokenAsWords(f.synthesizer->jobs[0]));
        // The first plays while the second is made; the third waits until the second plays.
        QCOMPARE(f.output.played, std::vector<size_t>{1000});
        QCOMPARE(f.synthesizer->jobs.size(), size_t(2));
        QCOMPARE(jobText(f.synthesizer->jobs[1]), sentences[1] + u' ');
        QCOMPARE(f.synthesizer->jobs[1].languages, f.synthesizer->jobs[0].languages);
        f.synthesizer->finish(2, spokenAsWords(f.synthesizer->jobs[1]));
        QCOMPARE(f.synthesizer->jobs.size(), size_t(2));
        QCOMPARE(f.output.played.size(), size_t(1));

        f.clock->advance(10);
        f.output.start(); // heard from 60 on, for 1000 ms
        // Start news at 60 with nothing heard, and the first word, "w1x0", ends at 4.
        QCOMPARE(f.events.log.first(), u"60 word 4"_qs);
        f.clock->advance(1'010);
        // The finish at 1070 sends the second chunk to the output and asks for the third.
        f.output.finish();
        QCOMPARE(f.output.played, (std::vector<size_t>{1000, 5000}));
        QCOMPARE(f.synthesizer->jobs.size(), size_t(3));
        QCOMPARE(jobText(f.synthesizer->jobs[2]), sentences[2]);
        const qsizetype heardFirst = f.events.log.size();
        // The second's start is told at 1100, when 20 ms of it had been heard.
        f.clock->advance(30);
        f.output.heardMs = 20;
        f.output.start();
        // The second chunk's first word ends 5 past sentence 0's length: its joining space plus
        // the four characters of "w2x0". 1100 minus the 20 ms heard gives 1080.
        QCOMPARE(f.events.log[heardFirst],
                 QStringLiteral("1080 word %1").arg(sentences[0].size() + 5));
        f.synthesizer->finish(3, spokenAsWords(f.synthesizer->jobs[2]));
        f.clock->advance(4'980);
        f.output.finish(); // heard to its end at 6080; the third starts 20 ms later
        f.clock->advance(20);
        f.output.heardMs = 0;
        f.output.start();
        QVERIFY(!f.events.log.last().endsWith(u"end"_qs)); // not before the last is heard
        f.clock->advance(5'000);
        f.output.finish();
        // The third chunk starts at 6100 with nothing heard, and 5000 ms of sound puts the end at
        // 11100.
        QCOMPARE(f.events.log.last(), u"11100 end"_qs);
        QCOMPARE(f.clock->pendingCount(), size_t(0));

        // Every word shows once, in order, in time order.
        std::vector<qsizetype> wordEnds;
        // A word ends where a space follows a non-space, or at the end of the text.
        for (qsizetype i = 1; i <= text.size(); ++i)
            if (i == text.size() || (text[i].isSpace() && !text[i - 1].isSpace()))
                wordEnds.push_back(i);
        std::vector<qsizetype> shown;
        int64_t lastAt = 0;
        for (const QString& line : std::as_const(f.events.log)) {
            const QStringList parts = line.split(u' ');
            QVERIFY2(parts[0].toLongLong() >= lastAt, qPrintable(line));
            lastAt = parts[0].toLongLong();
            // Repeats of the same end, such as the last word told again when a chunk's sound runs
            // out, count once.
            if (parts[1] == u"word"_qs && (shown.empty() || shown.back() != parts[2].toLongLong()))
                shown.push_back(parts[2].toLongLong());
        }
        QCOMPARE(shown, wordEnds);
    }

    void betweenChunks_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int64_t>("restAt"); // when the rest is paced without a voice; -1 none
        // The first chunk ends at 1000, and after 200 ms of waiting for the second the voice is
        // silenced, so pacing starts at 1200.
        QTest::newRow("silenced while the next is made") << u"silence waiting"_qs << int64_t(1200);
        // Silenced at 500 while the first chunk plays, and pacing of the rest starts at 1000,
        // where the first chunk's own timing ends.
        QTest::newRow("silenced while a chunk plays") << u"silence playing"_qs << int64_t(1000);
        // The failed second chunk lets the first play to its finish at 1000, then the rest is
        // paced.
        QTest::newRow("the next fails while one plays") << u"next fails"_qs << int64_t(1000);
        // stop: nothing follows the first chunk's events.
        QTest::newRow("stopped while the next is made") << u"stop waiting"_qs << int64_t(-1);
    }
    void betweenChunks()
    {
        QFETCH(QString, what);
        QFETCH(int64_t, restAt);
        Fixture f;
        auto driver = f.driver();
        const QStringList& sentences = longSentences();
        driver->start(sentences.join(u' '), f.events);
        f.synthesizer->finish(1, spokenAsWords(f.synthesizer->jobs[0]));
        // The clock is still at 0 and the output reports its start with nothing heard.
        f.output.start(); // the first chunk is heard from 0 to 1000
        const QStringList first = f.events.log;
        const int stops = f.output.stops;
        if (what == u"silence playing"_qs) {
            f.synthesizer->finish(2, spokenAsWords(f.synthesizer->jobs[1]));
            f.clock->advance(500);
            driver->silence();
            QCOMPARE(f.output.stops, stops + 1);
        } else if (what == u"next fails"_qs) {
            voice::SynthesizedSpeech failed;
            failed.error = u"espeak-ng failed"_qs;
            f.synthesizer->finish(2, failed);
            QCOMPARE(f.events.log, first); // the first is heard to its end
            QCOMPARE(f.output.stops, stops);
            f.clock->advance(1'000);
            f.output.finish();
        } else {
            f.clock->advance(1'000);
            f.output.finish(); // the second is not made yet
            f.clock->advance(200);
            if (what == u"stop waiting"_qs)
                driver->stop();
            else
                driver->silence();
            // Both ways of leaving cancel job 2, which was asked for while the first chunk played.
            QCOMPARE(f.synthesizer->cancelled, std::vector<uint64_t>{2});
        }
        QStringList expected = first;
        if (restAt >= 0)
            expected +=
                pacing(sentences.mid(1).join(u' '), *f.options, restAt, sentences[0].size() + 1);
        QCOMPARE(f.events.log, expected);
        // Nothing more comes: no news of a later chunk, no limit left waiting.
        f.synthesizer->finish(2, spokenAsWords(f.synthesizer->jobs[1]));
        QCOMPARE(f.output.played.size(), size_t(1));
        QCOMPARE(f.synthesizer->jobs.size(), size_t(2));
        QCOMPARE(f.events.log, expected);
        QCOMPARE(f.clock->pendingCount(), size_t(0));
    }

    void textWithoutWordsIsPaced()
    {
        Fixture f;
        auto driver = f.driver();
        // Only pause markup: there are no words to speak, so no job is made and the end is
        // reported at once, at 0.
        driver->start(u"\\Pau=300\\"_qs, f.events);
        QVERIFY(f.synthesizer->jobs.empty());
        QCOMPARE(f.events.log, QStringList{u"0 end"_qs});
    }

    void onlyCharactersWithVoiceOutputGetAVoice_data()
    {
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<bool>("withVoiceInfo");
        QTest::addColumn<bool>("voiced");
        QTest::newRow("voice on") << uint32_t(acs::VoiceOn) << true << true;
        QTest::newRow("voice off") << uint32_t(acs::VoiceOff) << false << false;
        QTest::newRow("no flag") << uint32_t(0) << false << false;
    }
    void onlyCharactersWithVoiceOutputGetAVoice()
    {
        QFETCH(uint32_t, flags);
        QFETCH(bool, withVoiceInfo);
        QFETCH(bool, voiced);
        Fixture f;
        OutputLog log;
        // With an output factory and a synthesizer given, the factory returns a driver for the
        // VoiceOn row with voice info, and nullptr for the VoiceOff and no-flag rows, which have
        // none.
        const SpeechDriverFactory factory = voiceDrivers(
            *f.options, [&] { return std::make_unique<FakeOutput>(log, true, true); },
            f.synthesizer);
        acs::CharacterInfo info;
        info.flags = flags;
        if (withVoiceInfo)
            info.voice = russianFemale();
        QCOMPARE(factory(info) != nullptr, voiced);
    }

    void synthesizerComesWithTheFirstSpeech_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("module ready: the waiting chunk is made and heard") << "ready";
        QTest::newRow("speech stopped before: nothing is made") << "stopped";
        QTest::newRow("stopped, another speech before the module: that one is made")
            << "spoken again";
        QTest::newRow("module missing: paced by words, later speeches too") << "missing";
    }
    void synthesizerComesWithTheFirstSpeech()
    {
        QFETCH(QString, then);
        Fixture f;
        auto modules = std::make_shared<DeferredModules>(f.output);
        // The audio modules come from options and no synthesizer is passed to voiceDrivers, so the
        // synthesizer can only arrive through whenSynthesisReady.
        f.options->audio = modules;
        const SpeechDriverFactory factory = voiceDrivers(*f.options);
        acs::CharacterInfo info;
        info.flags = acs::VoiceOn;
        info.voice = russianFemale();
        const std::unique_ptr<SpeechDriver> driver = factory(info);
        QVERIFY(driver);
        QCOMPARE(modules->waiting.size(), size_t(0)); // nothing loads before a speech
        driver->start(QStringLiteral("Раз два"), f.events);
        // The first start asks for the speech module once, and its text waits until the module
        // answers.
        QCOMPARE(modules->waiting.size(), size_t(1));

        if (then == "ready") {
            modules->ready(true);
            QVERIFY(modules->made);
            QCOMPARE(modules->made->jobs.size(), size_t(1));
            modules->made->finish(1, twoWords());
            QCOMPARE(f.output.played, std::vector<size_t>{600});
            // With the module present, the factory still makes drivers.
            QVERIFY(factory(info));
        } else if (then == "spoken again") {
            driver->stop();
            const std::unique_ptr<SpeechDriver> next = factory(info);
            next->start(QStringLiteral("Три"), f.events);
            QCOMPARE(modules->waiting.size(), size_t(1)); // asked for once
            modules->ready(true);
            QCOMPARE(modules->made->jobs.size(), size_t(1));
            // Only the second speech, still waiting when the module came, is synthesized.
            QCOMPARE(modules->made->jobs[0].pieces[0].text, QStringLiteral("Три"));
            modules->made->finish(1, twoWords());
            QCOMPARE(f.output.played, std::vector<size_t>{600});
        } else if (then == "stopped") {
            driver->stop();
            modules->ready(true);
            // processEvents lets any work posted to the event loop run before the check that
            // nothing was made.
            QCoreApplication::processEvents();
            QCOMPARE(modules->made->jobs.size(), size_t(0));
            QCOMPARE(f.events.log, QStringList());
        } else {
            modules->ready(false);
            QCoreApplication::processEvents();
            f.clock->advance(10'000);
            // Without a speech module, the text is paced by words from 0.
            QCOMPARE(f.events.log, pacing(QStringLiteral("Раз два"), *f.options, 0));
            // Once the module has proved missing, the factory makes no more drivers.
            QVERIFY(!factory(info));
        }
    }
};

// A core application is enough here, and it gives processEvents an event loop to run.
QTEST_GUILESS_MAIN(VoiceDriverTest)
#include "VoiceDriverTest.moc"
