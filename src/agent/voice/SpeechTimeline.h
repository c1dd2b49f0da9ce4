#pragma once
// When, during a made speech, the balloon shows more text and the mouth changes.

#include "acs/Types.h"
#include "agent/voice/SpeechMarkup.h"
#include "agent/voice/Synthesizer.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace agent::voice {

struct TimedWord
{
    int64_t ms = 0;
    QString word;           // as spoken
    qsizetype shownEnd = 0; // the balloon shows the shown text up to here from now on
    bool operator==(const TimedWord&) const = default;
};

struct TimedMouth
{
    int64_t ms = 0;
    acs::Mouth mouth = acs::Mouth::Closed;
    bool operator==(const TimedMouth&) const = default;
};

struct SpeechTimeline
{
    // In time order, shownEnd never going back; each word shows up to the next space.
    std::vector<TimedWord> words;
    std::vector<TimedMouth> mouths; // only changes; closed at the end
    int64_t durationMs = 0;
};

// `speech` was made from speechJob(marked, ...): its pieces are the markup's pieces.
SpeechTimeline speechTimeline(const MarkedSpeech& marked, const SynthesizedSpeech& speech);

} // namespace agent::voice
