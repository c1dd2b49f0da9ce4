// From synthesizer events to what the character shows: phonemes to mouth kinds, word events to
// how much of the balloon's text shows. The events are a fixed list, as a fake synthesizer
// would report them.

#include "agent/voice/SpeechTimeline.h"

#include "agent/voice/PhonemeMouths.h"

#include <QTest>

using acs::Mouth;
using namespace agent::voice;

Q_DECLARE_METATYPE(std::optional<acs::Mouth>)

class SpeechTimelineTest : public QObject
{
    Q_OBJECT
private slots:
    void mouthOfPhoneme_data()
    {
        QTest::addColumn<QByteArray>("phoneme");
        QTest::addColumn<std::optional<Mouth>>("mouth");
        const auto row = [](const char* name, std::optional<Mouth> mouth) {
            QTest::newRow(name) << QByteArray(name) << mouth;
        };
        row("_", Mouth::Closed);
        row("_:", Mouth::Closed);
        row("m", Mouth::Closed);
        row("b", Mouth::Closed);
        row("a", Mouth::Wide1);
        row("a#", Mouth::Wide1);
        row("aI", Mouth::Wide1);
        row("ja", Mouth::Wide1); // я: the vowel decides
        row("V", Mouth::Wide2);
        row("@-", Mouth::Wide2);
        row("E", Mouth::Wide2);
        row("i", Mouth::Wide3);
        row("y", Mouth::Wide3);
        row("j", Mouth::Wide3);
        row("t;", Mouth::Wide4); // soft т: like т
        row("r", Mouth::Wide4);
        row("ts", Mouth::Wide4);
        row("f", Mouth::Medium);
        row("v", Mouth::Medium);
        row("o", Mouth::Narrow);
        row("u:", Mouth::Narrow);
        row("ju", Mouth::Narrow);
        row("8", Mouth::Narrow);
        row("S;", Mouth::Narrow); // щ
        row("tS", Mouth::Narrow);
        row("oU", Mouth::Narrow);
        row("e@", Mouth::Wide2); // unlisted variants look like their first letter
        row("?", Mouth::Medium); // anything unknown: a neutral open mouth
        row(";", std::nullopt);  // a softening mark alone is no sound
    }
    void mouthOfPhoneme()
    {
        QFETCH(QByteArray, phoneme);
        QFETCH(std::optional<Mouth>, mouth);
        QCOMPARE(mouthForPhoneme(phoneme), mouth);
    }

    void timelineFromEvents()
    {
        // "Привет, \Map="вэ эл эм"="VLM"\ друг": a plain piece, a mapped piece, a plain piece.
        const MarkedSpeech marked =
            parseSpeechMarkup(u"Привет, \\Map=\"вэ эл эм\"=\"VLM\"\\ друг"_qs);
        QCOMPARE(marked.pieces.size(), size_t(3));
        SynthesizedSpeech speech;
        speech.sampleRate = 1000;
        speech.samples.resize(1500); // 1.5 s
        speech.words = {
            {0, 0, 0, 6},   {400, 1, 0, 2}, {500, 1, 3, 2}, {600, 1, 6, 2},
            {900, 2, 1, 4}, {950, 7, 0, 1}, {960, 2, 3, 9}}; // unknown piece, word past its text: dropped
        speech.phonemes = {{0, "p"},   {80, "r;"}, {120, ";"},  {150, "i"}, {200, "v"},
                           {250, "E"}, {300, "t"}, {350, "_:"}, {400, "v"}, {450, "e"},
                           {900, "d"}, {950, "r"}, {1000, "u"}};

        const SpeechTimeline timeline = speechTimeline(marked, speech);
        QCOMPARE(timeline.durationMs, int64_t(1500));
        const std::vector<TimedWord> words = {{0, u"Привет"_qs, 7}, // with its comma
                                              {400, u"вэ"_qs, 11},
                                              {500, u"эл"_qs, 11},
                                              {600, u"эм"_qs, 11},
                                              {900, u"друг"_qs, 16}};
        QCOMPARE(timeline.words, words);
        QCOMPARE(marked.shownText().left(11), u"Привет, VLM"_qs);

        // Only changes, a mark without a sound ignored, closed at the end.
        const std::vector<TimedMouth> mouths = {
            {0, Mouth::Closed},  {80, Mouth::Wide4},  {150, Mouth::Wide3},   {200, Mouth::Medium},
            {250, Mouth::Wide2}, {300, Mouth::Wide4}, {350, Mouth::Closed},  {400, Mouth::Medium},
            {450, Mouth::Wide2}, {900, Mouth::Wide4}, {1000, Mouth::Narrow}, {1500, Mouth::Closed}};
        QCOMPARE(timeline.mouths, mouths);
    }

    void shownTextNeverGoesBack()
    {
        const MarkedSpeech marked = parseSpeechMarkup(u"один два"_qs);
        SynthesizedSpeech speech;
        speech.sampleRate = 1000;
        speech.words = {{0, 0, 5, 3}, {100, 0, 0, 4}};
        const SpeechTimeline timeline = speechTimeline(marked, speech);
        QCOMPARE(timeline.words.size(), size_t(2));
        QCOMPARE(timeline.words[1].shownEnd, qsizetype(8));
        QVERIFY(timeline.mouths.empty());
    }
};

QTEST_GUILESS_MAIN(SpeechTimelineTest)
#include "SpeechTimelineTest.moc"
