#pragma once
// A long speech cut into chunks that are made into sound one after another, so that the voice
// starts after the first chunk is made, not the whole text, and only a chunk or two of sound
// is held at a time.

#include "agent/voice/SpeechMarkup.h"

#include <vector>

namespace agent::voice {

struct SpeechChunk
{
    MarkedSpeech marked;      // the chunk's pieces, a long piece cut where the chunk ends
    qsizetype shownBegin = 0; // where the chunk's shown text begins in the whole shown text
    qsizetype shownSize = 0;
    // The silence the voice keeps after the chunk, as it would inside one text: after a
    // sentence or a clause that the cut ends; none after the last chunk.
    int pauseAfterMs = 0;
};

inline constexpr int SentencePauseMs = 380;
inline constexpr int ClausePauseMs = 230;

// Cuts `speech` into chunks of at most `firstLimit` spoken characters for the first chunk and
// `limit` for the others, at the last sentence end that fits, else at a comma or colon, else
// between words; a word longer than the limit, a pause and a \Map\ piece are never cut. The
// chunks hold every piece in order; a speech without pieces gives no chunks.
std::vector<SpeechChunk> splitSpeech(const MarkedSpeech& speech, qsizetype firstLimit,
                                     qsizetype limit);

} // namespace agent::voice
