#pragma once
// What a speech synthesizer is given and gives back, and the interface the engine drives.
// The engine uses espeak-ng (agent/audio/EspeakSynthesizer); tests use a fake with fixed events.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

namespace agent::voice {

// espeak-ng's own units.
struct VoiceSettings
{
    static constexpr int MinRate = 80;
    static constexpr int MaxRate = 450;
    int rate = 175;   // words per minute, 80 to 450
    int pitch = 50;   // 0 to 100, 50 normal
    int range = 50;   // pitch variation, 0 monotone to 100
    int volume = 100; // 0 to 200, 100 normal
    // espeak-ng's whisper variant of the voice; where it has none, softly and flat.
    bool whisper = false;
    bool operator==(const VoiceSettings&) const = default;
};

struct SynthesisPiece
{
    QString text;    // plain text, no markup
    int pauseMs = 0; // silence instead of text
    VoiceSettings settings;
};

struct SynthesisJob
{
    // espeak-ng language names to try in order ("ru", "en"); the first one it has speaks.
    std::vector<QByteArray> languages;
    int espeakGender = 0; // espeak_VOICE's code: 0 any, 1 male, 2 female
    std::vector<SynthesisPiece> pieces;
    int64_t timeLimitMs = 10'000; // synthesis taking longer than this is given up
};

struct WordEvent
{
    int64_t ms = 0;      // from the start of the speech
    size_t piece = 0;    // index into the job's pieces
    qsizetype begin = 0; // the word inside the piece's text, in UTF-16 units
    qsizetype length = 0;
    bool operator==(const WordEvent&) const = default;
};

struct PhonemeEvent
{
    int64_t ms = 0;
    QByteArray name; // espeak-ng's phoneme name
    bool operator==(const PhonemeEvent&) const = default;
};

struct SynthesizedSpeech
{
    QString error; // empty when the speech was made
    // There is no synthesizer at all: said once already, where it was found missing.
    bool unavailable = false;
    QByteArray language; // the language that spoke
    int sampleRate = 0;
    std::vector<int16_t> samples; // mono
    std::vector<WordEvent> words;
    std::vector<PhonemeEvent> phonemes;

    bool ok() const { return error.isEmpty(); }
    int64_t durationMs() const
    {
        return sampleRate > 0 ? int64_t(samples.size()) * 1000 / sampleRate : 0;
    }
};

class Synthesizer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts making the speech and returns its number; finished() follows once, on this
    // object's thread, also for a job that failed or was cancelled (with an error).
    virtual uint64_t synthesize(SynthesisJob job) = 0;
    // Gives up a job as soon as possible (finished() still follows).
    virtual void cancel(uint64_t job) = 0;

signals:
    void finished(quint64 job, const agent::voice::SynthesizedSpeech& speech);
};

} // namespace agent::voice
