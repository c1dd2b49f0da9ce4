#include "agent/voice/SpeechTimeline.h"

#include "agent/voice/PhonemeMouths.h"

#include <algorithm>

namespace agent::voice {

SpeechTimeline speechTimeline(const MarkedSpeech& marked, const SynthesizedSpeech& speech)
{
    SpeechTimeline timeline;
    timeline.durationMs = speech.durationMs();

    std::vector<qsizetype> shownStart; // where each piece's shown text begins
    qsizetype shown = 0;
    for (const SpeechPiece& piece : marked.pieces) {
        shownStart.push_back(shown);
        shown += piece.shown.size();
    }
    qsizetype shownSoFar = 0;
    for (const WordEvent& event : speech.words) {
        if (event.piece >= marked.pieces.size())
            continue;
        const SpeechPiece& piece = marked.pieces[event.piece];
        if (event.begin < 0 || event.length <= 0 ||
            event.begin + event.length > piece.spoken.size())
            continue;
        // A word of a mapped piece shows the whole shown text at once: its words do not
        // correspond. Otherwise the word shows with what sticks to it ("мир!", "(да)").
        qsizetype inPiece = piece.shown.size();
        if (!piece.mapped()) {
            inPiece = event.begin + event.length;
            while (inPiece < piece.shown.size() && !piece.shown[inPiece].isSpace())
                ++inPiece;
        }
        const qsizetype end = shownStart[event.piece] + inPiece;
        shownSoFar = std::max(shownSoFar, end);
        timeline.words.push_back(
            {event.ms, piece.spoken.mid(event.begin, event.length), shownSoFar});
    }

    for (const PhonemeEvent& phoneme : speech.phonemes) {
        const auto mouth = mouthForPhoneme(phoneme.name);
        if (!mouth || (!timeline.mouths.empty() && timeline.mouths.back().mouth == *mouth))
            continue;
        timeline.mouths.push_back({phoneme.ms, *mouth});
    }
    if (!timeline.mouths.empty() && timeline.mouths.back().mouth != acs::Mouth::Closed)
        timeline.mouths.push_back({timeline.durationMs, acs::Mouth::Closed});
    return timeline;
}

} // namespace agent::voice
