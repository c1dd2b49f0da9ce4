#pragma once
// The speech driver without a voice: the words one after another, each taking a time from its
// length, the mouth open for the first half of a word and closed for the second.

#include "agent/SpeechSession.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace agent {

struct EngineTimings;

struct SpokenWord
{
    qsizetype end = 0;                     // the text up to here shows once this word is spoken
    int64_t durationMs = 0;                // how long the word takes
    acs::Mouth mouth = acs::Mouth::Medium; // the open mouth for it
};

// Splits `text` at white space. Text without words gives no words.
std::vector<SpokenWord> paceSpeech(const QString& text, const EngineTimings& timings);

// The open mouth for a word: by its first vowel (Latin or Cyrillic).
acs::Mouth mouthForWord(QStringView word);

class WordPacing final : public SpeechDriver
{
public:
    explicit WordPacing(const EngineTimings& timings);
    void start(const QString& text, SpeechEvents& events) override;
    void stop() override {}

private:
    const EngineTimings& m_timings;
};

} // namespace agent
