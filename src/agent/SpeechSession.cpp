/*
 * Turns a driver's word, mouth and end reports into time-sorted marks and answers what shows at
 * any elapsed time. start() stamps the clock and starts the driver, whose reports each call onNews
 * and schedule showNow() for the next clock round. showNow() reads the current moment, schedules
 * itself for the next known change and hands the moment to `show`. After stop(), reports are
 * ignored and the waiting call is cancelled.
 */
#include "agent/SpeechSession.h"

#include "agent/voice/SpeechMarkup.h"

#include <algorithm>

namespace agent {

namespace {

// The value of the last mark at or before `t`, if any.
template <typename Marks>
auto lastAtOrBefore(const Marks& marks, int64_t t) -> std::optional<decltype(marks.front().value)>
{
    // upper_bound finds the first mark strictly after t, so a mark at exactly t counts as reached.
    // With marks at 0 and 200, t=200 gives the second value and t=199 the first.
    const auto after = std::upper_bound(marks.begin(), marks.end(), t,
                                        [](int64_t v, const auto& m) { return v < m.atMs; });
    // Before the first mark there is no value: callers turn that into 0 shown chars or no mouth.
    if (after == marks.begin())
        return std::nullopt;
    return std::prev(after)->value;
}

template <typename Marks> std::optional<int64_t> firstAfter(const Marks& marks, int64_t t)
{
    const auto after = std::upper_bound(marks.begin(), marks.end(), t,
                                        [](int64_t v, const auto& m) { return v < m.atMs; });
    return after == marks.end() ? std::nullopt : std::optional(after->atMs);
}

} // namespace

// m_markedText is declared before m_text, so it is already set when the parse reads it.
SpeechSession::SpeechSession(QString text, std::unique_ptr<SpeechDriver> driver,
                             std::function<void()> onNews)
    : m_markedText(std::move(text)), m_text(voice::parseSpeechMarkup(m_markedText).shownText()),
      m_driver(std::move(driver)), m_onNews(std::move(onNews))
{
}

SpeechSession::~SpeechSession()
{
    stop();
}

void SpeechSession::follow(core::Clock& clock, std::function<void(const SpeechMoment&)> show)
{
    m_clock = &clock;
    m_show = std::move(show);
}

void SpeechSession::start()
{
    // The driver's times count from here: whatever the owner did since follow() (showing the
    // balloon, starting a pose) must not make the words and mouths come early.
    if (m_clock)
        m_startedAt = m_clock->now();
    // Without a driver the speech ends at 0, and through news() a followed session still shows an
    // ended moment.
    if (m_driver)
        m_driver->start(m_markedText, *this);
    else
        end(0);
}

void SpeechSession::stop()
{
    // Returns early on a repeat call, since the destructor calls stop() again.
    if (m_stopped)
        return;
    m_stopped = true;
    m_nextChange.cancel();
    if (m_driver)
        m_driver->stop();
}

void SpeechSession::silence()
{
    if (!m_stopped && m_driver)
        m_driver->silence();
}

SpeechMoment SpeechSession::at(int64_t elapsedMs) const
{
    SpeechMoment moment;
    if (m_end && elapsedMs >= *m_end) {
        moment.shownChars = m_words.empty() ? 0 : m_words.back().value;
        moment.ended = true;
        return moment;
    }
    moment.shownChars = lastAtOrBefore(m_words, elapsedMs).value_or(0);
    moment.mouth = lastAtOrBefore(m_mouths, elapsedMs);
    return moment;
}

std::optional<int64_t> SpeechSession::nextChangeAfter(int64_t elapsedMs) const
{
    std::optional<int64_t> next;
    // The end counts only while it is still ahead. Example: words at 100 and 300 and a mouth at
    // 250; at 120 the answer is 250.
    for (const auto candidate : {firstAfter(m_words, elapsedMs), firstAfter(m_mouths, elapsedMs),
                                 m_end && *m_end > elapsedMs ? m_end : std::nullopt}) {
        if (candidate && (!next || *candidate < *next))
            next = candidate;
    }
    return next;
}

void SpeechSession::word(int64_t atMs, qsizetype textEnd)
{
    if (m_end || m_stopped)
        return;
    // Times are forced to be non-decreasing, which the binary searches need. A word reported at 80
    // after one at 120 is stored at 120.
    atMs = std::max(atMs, m_words.empty() ? int64_t{0} : m_words.back().atMs);
    m_words.push_back({atMs, std::clamp<qsizetype>(textEnd, 0, m_text.size())});
    news();
}

void SpeechSession::mouth(int64_t atMs, acs::Mouth mouth)
{
    if (m_end || m_stopped)
        return;
    atMs = std::max(atMs, m_mouths.empty() ? int64_t{0} : m_mouths.back().atMs);
    m_mouths.push_back({atMs, mouth});
    news();
}

void SpeechSession::end(int64_t atMs)
{
    if (m_end || m_stopped)
        return;
    // The end never comes before a mark. end(50) after a word at 300 ends at 300, so every word is
    // shown before ended.
    int64_t last = std::max<int64_t>(0, atMs);
    if (!m_words.empty())
        last = std::max(last, m_words.back().atMs);
    if (!m_mouths.empty())
        last = std::max(last, m_mouths.back().atMs);
    m_end = last;
    news();
}

void SpeechSession::news()
{
    if (m_onNews)
        m_onNews();
    // Whatever came, the moment is looked at anew on the next round of the clock.
    if (m_clock)
        m_nextChange = m_clock->schedule(0, [this] { showNow(); });
}

void SpeechSession::showNow()
{
    const int64_t elapsed = m_clock->now() - m_startedAt;
    const SpeechMoment moment = at(elapsed);
    // After an ended moment nothing more is scheduled, and later reports return early, so that
    // moment is the last one shown.
    if (!moment.ended) {
        if (const auto next = nextChangeAfter(elapsed))
            m_nextChange = m_clock->schedule(*next - elapsed, [this] { showNow(); });
    }
    // Last, and through a copy: the owner may end and destroy the session in there.
    const auto show = m_show;
    show(moment);
}

} // namespace agent
