// The real espeak-ng on its worker thread: speech into a buffer, no audio device needed.

#include "agent/audio/EspeakSynthesizer.h"

#include "agent/voice/SpeechTimeline.h"
#include "agent/voice/VoiceChoice.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <set>

using namespace agent::voice;
using agent::audio::EspeakSynthesizer;

namespace {

// Waits for the job's result; the worker delivers it through the event loop.
SynthesizedSpeech waitFor(EspeakSynthesizer& synthesizer, uint64_t job)
{
    // The result reaches the test only through the event loop, and the job was queued before this
    // spy existed, so nothing can be missed until spy.wait() first runs the loop.
    QSignalSpy spy(&synthesizer, &Synthesizer::finished);
    // At most 60 waits of 500 ms, about 30 s, before giving up. A wait ends early on any finished
    // signal, so each turn rescans every recorded call.
    for (int turn = 0; turn < 60; ++turn) {
        for (const QList<QVariant>& call : std::as_const(spy)) {
            // Results with other job numbers, such as an earlier cancelled job, are skipped rather
            // than returned.
            if (call.at(0).value<quint64>() == job)
                return call.at(1).value<SynthesizedSpeech>();
        }
        spy.wait(500);
    }
    // On timeout the caller gets a result carrying an error text, so its checks fail with that
    // text instead of the test hanging.
    SynthesizedSpeech none;
    none.error = QStringLiteral("no result");
    return none;
}

// Root-mean-square amplitude: {300, -300} gives sqrt((90000 + 90000) / 2) = 300. An empty buffer
// gives 0, so there is no division by zero.
double rms(const std::vector<int16_t>& samples)
{
    // The sum is kept in double because one squared sample reaches 32768² = 1,073,741,824, so an
    // int total would overflow after two such samples.
    double sum = 0;
    for (const int16_t s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

SynthesisJob russian(const QString& text)
{
    // No voice choice is passed (std::nullopt), so the languages are whatever speechJob sets;
    // languageFallsBack overwrites them afterwards.
    return speechJob(parseSpeechMarkup(text), std::nullopt);
}

} // namespace

// Lets QVariant, and so the QSignalSpy records, hold SynthesizedSpeech; initTestCase adds the
// runtime registration that queued delivery needs.
Q_DECLARE_METATYPE(agent::voice::SynthesizedSpeech)

class EspeakSynthesizerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<SynthesizedSpeech>(); }

    void russianSentenceIntoABuffer()
    {
        const QString text = u"Здравствуйте! Я ваш помощник."_qs;
        // The markup is parsed here as well as inside russian(), because speechTimeline needs the
        // parsed text to map word positions back onto it.
        const MarkedSpeech marked = parseSpeechMarkup(text);
        EspeakSynthesizer synthesizer;
        const SynthesizedSpeech speech =
            waitFor(synthesizer, synthesizer.synthesize(russian(text)));
        QVERIFY2(speech.ok(), qPrintable(speech.error));
        QCOMPARE(speech.language, QByteArray("ru"));
        // About 2 s at the normal rate: far from nothing, far from a runaway.
        QVERIFY2(speech.durationMs() > 1000 && speech.durationMs() < 5000,
                 qPrintable(QString::number(speech.durationMs())));
        // The threshold of 300 is small against the 32767 full scale, but a silent or nearly
        // silent buffer stays below it.
        QVERIFY2(rms(speech.samples) > 300, "the speech is silent");

        // Word positions count characters, not UTF-8 bytes: every word comes out whole.
        const SpeechTimeline timeline = speechTimeline(marked, speech);
        QStringList words;
        for (const TimedWord& word : timeline.words)
            words << word.word;
        QCOMPARE(words, QStringList({u"Здравствуйте"_qs, u"Я"_qs, u"ваш"_qs, u"помощник"_qs}));
        // shownEnd counts QString characters, so equality with text.size() means the last word's
        // span reaches past "помощник" to the end of the text.
        QCOMPARE(timeline.words.back().shownEnd, text.size()); // with its full stop
        std::set<acs::Mouth> kinds;
        for (const TimedMouth& mouth : timeline.mouths)
            kinds.insert(mouth.mouth);
        // At least four different mouth shapes over the sentence, so the mouth is not stuck on one
        // shape.
        QVERIFY(kinds.size() >= 4);
        // The last mouth change falls inside the audio, not after it.
        QVERIFY(timeline.mouths.back().ms <= speech.durationMs());
    }

    void pauseAddsSilence()
    {
        EspeakSynthesizer synthesizer;
        const SynthesizedSpeech plain =
            waitFor(synthesizer, synthesizer.synthesize(russian(u"да да"_qs)));
        // The markup "\Pau=700\" asks for a 700 ms pause between the two words. The duration check
        // below accepts 600 ms or more, leaving 100 ms of slack.
        const SynthesizedSpeech paused =
            waitFor(synthesizer, synthesizer.synthesize(russian(u"да \\Pau=700\\да"_qs)));
        QVERIFY(plain.ok() && paused.ok());
        QVERIFY2(paused.durationMs() - plain.durationMs() >= 600,
                 qPrintable(
                     QStringLiteral("%1 vs %2").arg(paused.durationMs()).arg(plain.durationMs())));
        // The second word comes after the pause.
        QCOMPARE(paused.words.size(), size_t(2));
        // The gap between the two word starts holds the first word as well as the pause, so it
        // must reach the full 700 ms.
        QVERIFY(paused.words[1].ms - paused.words[0].ms >= 700);
    }

    void languageFallsBack_data()
    {
        QTest::addColumn<QByteArrayList>("languages");
        QTest::addColumn<QByteArray>("spoken");
        // The unknown language is tried first and skipped; the result reports the one actually
        // spoken.
        QTest::newRow("first missing") << QByteArrayList{"xx-none", "ru"} << QByteArray("ru");
        // With no usable language the result is not ok and its language is empty.
        QTest::newRow("none there") << QByteArrayList{"xx-none"} << QByteArray();
    }
    void languageFallsBack()
    {
        QFETCH(QByteArrayList, languages);
        QFETCH(QByteArray, spoken);
        SynthesisJob job = russian(u"тест"_qs);
        // Replaces the languages that speechJob set with the row's list, in order.
        job.languages.assign(languages.begin(), languages.end());
        EspeakSynthesizer synthesizer;
        const SynthesizedSpeech speech = waitFor(synthesizer, synthesizer.synthesize(job));
        // Success must match exactly the rows where some language was spoken.
        QCOMPARE(speech.ok(), !spoken.isEmpty());
        QCOMPARE(speech.language, spoken);
        if (!speech.ok())
            QVERIFY(speech.samples.empty());
    }

    void cancelledJobReportsAndStops()
    {
        QString longText;
        // 200 copies of the sentence make synthesis long enough that the cancel on the next line
        // arrives while it still runs.
        for (int i = 0; i < 200; ++i)
            longText += u"Это длинная речь, которую никто не дослушает. "_qs;
        EspeakSynthesizer synthesizer;
        const uint64_t job = synthesizer.synthesize(russian(longText));
        // Cancelled before the event loop runs at all, right after being queued.
        synthesizer.cancel(job);
        const SynthesizedSpeech speech = waitFor(synthesizer, job);
        QCOMPARE(speech.error, u"cancelled"_qs);
        QVERIFY(speech.samples.empty());
        // The worker is free again.
        const SynthesizedSpeech next =
            waitFor(synthesizer, synthesizer.synthesize(russian(u"да"_qs)));
        QVERIFY2(next.ok(), qPrintable(next.error));
    }

    void timeLimitCutsSynthesisOff()
    {
        QString longText;
        for (int i = 0; i < 400; ++i)
            longText += u"Очень длинная речь без конца и края. "_qs;
        SynthesisJob job = russian(longText);
        // A limit of zero ms cuts the long text off at once: a failed result with no samples.
        job.timeLimitMs = 0;
        EspeakSynthesizer synthesizer;
        const SynthesizedSpeech speech = waitFor(synthesizer, synthesizer.synthesize(job));
        QVERIFY(!speech.ok());
        QVERIFY(speech.samples.empty());
    }

    void resultsOfAGoneSynthesizerAreDropped()
    {
        auto first = std::make_unique<EspeakSynthesizer>();
        first->synthesize(russian(u"никому"_qs));
        // The synthesizer is destroyed with its job still in flight.
        first.reset();
        EspeakSynthesizer second;
        // A second synthesizer must still work and receive only its own result.
        const SynthesizedSpeech speech = waitFor(second, second.synthesize(russian(u"да"_qs)));
        QVERIFY(speech.ok());
    }
};

QTEST_GUILESS_MAIN(EspeakSynthesizerTest)
#include "EspeakSynthesizerTest.moc"
