/*
 * Paces speech without a voice: markup is stripped to the shown text, which is split at white
 * space. Each word gets a duration from its length and a mouth from its first listed vowel, and is
 * reported as events at running times.
 */
#include "agent/WordPacing.h"

#include "agent/EngineOptions.h"
#include "agent/voice/SpeechMarkup.h"

#include <algorithm>

namespace agent {

// The first character, in word order, found in any of the three sets decides: "hello" gives Wide3
// from its "e". A word with none of them gives Medium.
acs::Mouth mouthForWord(QStringView word)
{
    static const QString wide = QStringLiteral("aаяáà");
    static const QString open = QStringLiteral("eiyеиэыéè");
    static const QString round = QStringLiteral("ouоуёюóöü");
    for (const QChar c : word) {
        const QChar lower = c.toLower();
        if (wide.contains(lower))
            return acs::Mouth::Wide1;
        if (open.contains(lower))
            return acs::Mouth::Wide3;
        if (round.contains(lower))
            return acs::Mouth::Narrow;
    }
    return acs::Mouth::Medium;
}

std::vector<SpokenWord> paceSpeech(const QString& text, const EngineTimings& timings)
{
    std::vector<SpokenWord> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        const qsizetype begin = i;
        while (i < text.size() && !text[i].isSpace())
            ++i;
        if (i == begin)
            break;
        // letters counts UTF-16 units, punctuation included, and the sum is held between wordMinMs
        // and wordMaxMs.
        const qsizetype letters = i - begin;
        const int64_t duration =
            std::clamp<int64_t>(timings.wordBaseMs + timings.wordPerCharMs * letters,
                                timings.wordMinMs, timings.wordMaxMs);
        words.push_back({i, duration, mouthForWord(QStringView(text).mid(begin, letters))});
    }
    return words;
}

WordPacing::WordPacing(const EngineTimings& timings) : m_timings(timings) {}

void WordPacing::start(const QString& text, SpeechEvents& events)
{
    int64_t at = 0;
    for (const SpokenWord& word :
         paceSpeech(voice::parseSpeechMarkup(text).shownText(), m_timings)) {
        // Each word shows from its own start time, and the mouth closes halfway through it. The
        // speech ends at the sum of all durations, which is 0 for text without words.
        events.word(at, word.end);
        events.mouth(at, word.mouth);
        events.mouth(at + word.durationMs / 2, acs::Mouth::Closed);
        at += word.durationMs;
    }
    events.end(at);
}

} // namespace agent
