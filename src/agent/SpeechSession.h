#pragma once
// A speech as a function of elapsed time: how much of the text the balloon shows and which
// mouth the character shows at any moment after the speech started.
//
// What moves the speech on is a SpeechDriver: WordPacing, which gives every word a time from
// its length, for a character without a voice, and VoiceDriver, which reports the word and
// phoneme events (a mouth kind per phoneme) of the synthesized speech as it is heard, with
// times counted from the start of the speech.
// A followed session waits on the clock for its next change itself and hands each moment to
// its owner, so one timer runs per speech whatever drives it.

#include "acs/Types.h"
#include "core/Clock.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace agent {

// What a driver reports. Times are milliseconds from the call to SpeechDriver::start(); a
// driver whose audio begins later (a synthesizer still rendering) adds that delay. Times of
// each kind never go back. Calls come on the UI thread.
class SpeechEvents
{
public:
    virtual ~SpeechEvents() = default;
    // From `atMs` on the balloon shows the text up to `textEnd` (a UTF-16 offset in the text;
    // usually the end of the word that starts there).
    virtual void word(int64_t atMs, qsizetype textEnd) = 0;
    // From `atMs` on the character shows `mouth` (Closed for silence and closed phonemes).
    virtual void mouth(int64_t atMs, acs::Mouth mouth) = 0;
    // The speech is over at `atMs`. Nothing is reported after this.
    virtual void end(int64_t atMs) = 0;
};

// What drives a speech. One driver speaks one text.
class SpeechDriver
{
public:
    virtual ~SpeechDriver() = default;
    // Starts speaking `text`, which may hold speech markup (agent/voice/SpeechMarkup.h); word
    // ends are offsets in the text with the markup taken out. The driver reports to `events` either at once, inside this call
    // (WordPacing), or later as it learns the times (a synthesizer's callbacks); events for a
    // time already past are fine, the session catches up. `events` stays valid until stop()
    // or the driver's destruction; a driver that cannot speak reports end(0) at once.
    virtual void start(const QString& text, SpeechEvents& events) = 0;
    // Ends the speech now (Stop, Hide, unload): silence any audio and report nothing more.
    virtual void stop() = 0;
    // Speech aloud was switched off: silence any audio at once; the speech goes on to its end
    // without a voice.
    virtual void silence() {}
};

// Makes the driver for each speech of a character (see EngineOptions::speechDriver).
using SpeechDriverFactory = std::function<std::unique_ptr<SpeechDriver>(const acs::CharacterInfo&)>;

// What a speech shows at one moment.
struct SpeechMoment
{
    qsizetype shownChars = 0;        // the balloon shows text.left(shownChars)
    std::optional<acs::Mouth> mouth; // nothing: no overlay (before the first or after the end)
    bool ended = false;
    bool operator==(const SpeechMoment&) const = default;
};

class SpeechSession final : public SpeechEvents
{
public:
    // `onNews` (optional) is called whenever the driver reports something.
    SpeechSession(QString text, std::unique_ptr<SpeechDriver> driver,
                  std::function<void()> onNews = {});
    ~SpeechSession() override;
    SpeechSession(const SpeechSession&) = delete;
    SpeechSession& operator=(const SpeechSession&) = delete;

    // Counts the speech's time on `clock` from start() on and calls `show` with the moment
    // whenever what shows may have changed, the last time with an ended moment. `show` may
    // destroy the session. Call before start().
    void follow(core::Clock& clock, std::function<void(const SpeechMoment&)> show);
    void start();
    // Ends the speech: the driver falls silent and `show` is called no more.
    void stop();
    // Silences its voice; the words go on to the end.
    void silence();

    // The text the balloon shows: the request's text with its speech markup taken out.
    const QString& text() const { return m_text; }
    // The moment `elapsedMs` after the start, from what the driver reported so far.
    SpeechMoment at(int64_t elapsedMs) const;
    // The first time after `elapsedMs` at which at() changes; nothing when no change is known.
    std::optional<int64_t> nextChangeAfter(int64_t elapsedMs) const;

    void word(int64_t atMs, qsizetype textEnd) override;
    void mouth(int64_t atMs, acs::Mouth mouth) override;
    void end(int64_t atMs) override;

private:
    template <typename T> struct Mark
    {
        int64_t atMs;
        T value;
    };
    void news();
    // Hands the moment that shows now to `show` and waits for the next change.
    void showNow();

    QString m_markedText; // as requested, markup and all: what the driver speaks
    QString m_text;
    std::unique_ptr<SpeechDriver> m_driver;
    std::function<void()> m_onNews;
    std::vector<Mark<qsizetype>> m_words;
    std::vector<Mark<acs::Mouth>> m_mouths;
    std::optional<int64_t> m_end;
    bool m_stopped = false;

    // While followed: the clock, the time the speech started on it, the owner's view of it,
    // and the one call waiting for the next change.
    core::Clock* m_clock = nullptr;
    int64_t m_startedAt = 0;
    std::function<void(const SpeechMoment&)> m_show;
    core::ScheduledCall m_nextChange;
};

} // namespace agent
