#pragma once
// Everything the engine takes from outside: the services it uses (time, chance, language,
// sound) and the timings of idling and speech. The program uses the defaults on its one clock;
// tests pass a ManualClock, a fixed random source and no sound.

#include "agent/SpeechSession.h"
#include "core/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLocale;

namespace agent {

class AudioSource;
class CodecLibrary;

// What the engine uses: by default the real clock, a random source, the interface language and
// the audio and codec modules beside the executable.
struct EngineServices
{
    EngineServices();

    std::shared_ptr<core::Clock> clock;
    // A uniform integer in [lo, hi], both inclusive (branches, state picks, idle choices).
    std::function<int(int lo, int hi)> random;
    // The Windows language id for character names and texts; empty: the interface language.
    std::optional<uint16_t> languageId;
    bool sound = true; // frame sounds (tests switch them off)
    // Where frame sounds and voices come from; null: silence. The default loads the audio
    // module beside the executable once a character that will be heard is on screen.
    std::shared_ptr<AudioSource> audio;
    // Decodes frame sounds in encodings other than PCM and Microsoft ADPCM; null: they stay
    // silent. The default loads the codec module beside the executable with the first one.
    std::shared_ptr<CodecLibrary> codecs;
    // What drives each speech; empty (or a factory that returns nothing): WordPacing.
    SpeechDriverFactory speechDriver;
};

// How long the character idles and speaks.
struct EngineTimings
{
    // Idling. A visible character with nothing queued plays an IDLINGLEVEL1 animation after
    // idleFirstDelayMs, then another every idleIntervalMs; after idleLevel2AfterMs of
    // idleness it plays IDLINGLEVEL2 animations and after idleLevel3AfterMs IDLINGLEVEL3 ones
    // (a missing level falls back to the level below). Between two idle animations exactly one
    // single-shot timer runs.
    int64_t idleFirstDelayMs = 8'000;
    int64_t idleIntervalMs = 12'000;
    int64_t idleLevel2AfterMs = 60'000;
    int64_t idleLevel3AfterMs = 300'000;

    // Speech pacing: every word shows after wordBaseMs + wordPerCharMs per letter (clamped to
    // [wordMinMs, wordMaxMs]); the balloon hides balloonHideDelayMs after the last word.
    int64_t wordBaseMs = 140;
    int64_t wordPerCharMs = 45;
    int64_t wordMinMs = 220;
    int64_t wordMaxMs = 900;
    int64_t balloonHideDelayMs = 2'000;
};

struct EngineOptions : EngineServices, EngineTimings
{
};

// The Windows language id (primary + sub-language) for a locale's language, 0x0409 (English)
// when there is no match.
uint16_t windowsLanguageId(const QLocale& locale);
// The language id of the user's interface language (the first of QLocale's uiLanguages()).
uint16_t systemLanguageId();

} // namespace agent
