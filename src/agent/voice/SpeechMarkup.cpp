#include "agent/voice/SpeechMarkup.h"

#include <algorithm>

namespace agent::voice {
namespace {

// Longer pauses are cut to this: a script typo must not silence the character for hours.
constexpr int MaxPauseMs = 10'000;
// Markup numbers are capped here; MaxPauseMs trims pauses further.
constexpr int MaxNumber = 1'000'000;

std::optional<int> parseNumber(QStringView text)
{
    // Nine digits at most is 999,999,999, so value * 10 never overflows an int; "1234567890" is
    // rejected, not capped.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return std::min(value, MaxNumber);
}

// `"one"` or `"one"="two"`: the quoted strings, or nothing when the text is not exactly that.
std::optional<std::vector<QString>> parseQuoted(QStringView text, size_t count)
{
    std::vector<QString> strings;
    qsizetype i = 0;
    // For `"a"="b"` with count 2: the first string ends at 2, '=' is at 3, the second string
    // closes at 6, and i = 7 equals the size. A string can hold no quote of its own.
    while (strings.size() < count) {
        if (!strings.empty()) {
            if (i >= text.size() || text[i] != u'=')
                return std::nullopt;
            ++i;
        }
        if (i >= text.size() || text[i] != u'"')
            return std::nullopt;
        const qsizetype close = text.indexOf(u'"', i + 1);
        if (close < 0)
            return std::nullopt;
        strings.push_back(text.mid(i + 1, close - i - 1).toString());
        i = close + 1;
    }
    // Text after the last closing quote makes the whole tag fail.
    if (i != text.size())
        return std::nullopt;
    return strings;
}

// The end of a tag that starts with the backslash at `open`: the next backslash outside
// quotes, or -1.
qsizetype tagEnd(QStringView text, qsizetype open)
{
    bool quoted = false;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == u'\\' && !quoted)
            return i;
    }
    return -1;
}

class Parser
{
public:
    MarkedSpeech run(QStringView text)
    {
        qsizetype i = 0;
        while (i < text.size()) {
            if (text[i] == u'\\') {
                const qsizetype end = tagEnd(text, i);
                if (end > i && applyTag(text.mid(i + 1, end - i - 1))) {
                    i = end + 1;
                    continue;
                }
            }
            // On a failed tag only the backslash is kept, and scanning goes on from the next
            // character, so a later backslash can still start a tag.
            addChar(text[i]);
            ++i;
        }
        flush();
        return std::move(m_result);
    }

private:
    // Applies a known, well-formed tag; false leaves the text as typed.
    bool applyTag(QStringView tag)
    {
        const qsizetype equals = tag.indexOf(u'=');
        const QStringView name = equals < 0 ? tag : tag.first(equals);
        const QStringView value = equals < 0 ? QStringView() : tag.mid(equals + 1);
        const auto is = [&](QLatin1StringView known) {
            return name.compare(known, Qt::CaseInsensitive) == 0;
        };
        if (equals < 0) {
            if (is(QLatin1StringView("Emp"))) {
                flush();
                // Emphasis waits for the next non-space character, so spaces after the tag are not
                // stressed.
                m_emphasisPending = true;
                return true;
            }
            if (is(QLatin1StringView("Rst"))) {
                flush();
                m_prosody = {};
                m_emphasisPending = false;
                return true;
            }
            return false;
        }
        if (is(QLatin1StringView("Pau"))) {
            const auto ms = parseNumber(value);
            if (!ms)
                return false;
            flush();
            // A pause piece has empty spoken and shown text, so mapped() is false for it.
            m_result.pieces.push_back({{}, {}, std::min(*ms, MaxPauseMs), m_prosody});
            return true;
        }
        if (is(QLatin1StringView("Spd")) || is(QLatin1StringView("Pit")) ||
            is(QLatin1StringView("Vol"))) {
            const auto number = parseNumber(value);
            if (!number)
                return false;
            flush();
            (is(QLatin1StringView("Spd"))   ? m_prosody.speedWpm
             : is(QLatin1StringView("Pit")) ? m_prosody.pitchHz
                                            : m_prosody.volume) = *number;
            return true;
        }
        if (is(QLatin1StringView("Chr"))) {
            const auto style = parseQuoted(value, 1);
            if (!style)
                return false;
            flush();
            const QString& s = style->front();
            if (s.compare(QLatin1StringView("Whisper"), Qt::CaseInsensitive) == 0)
                m_prosody.style = SpeakingStyle::Whisper;
            else if (s.compare(QLatin1StringView("Monotone"), Qt::CaseInsensitive) == 0)
                m_prosody.style = SpeakingStyle::Monotone;
            else
                m_prosody.style = SpeakingStyle::Normal; // "Normal" and styles we cannot do
            return true;
        }
        if (is(QLatin1StringView("Map"))) {
            const auto texts = parseQuoted(value, 2);
            if (!texts)
                return false;
            flush();
            // If both strings are equal, mapped() is false and the piece acts like plain text.
            m_result.pieces.push_back({(*texts)[0], (*texts)[1], 0, m_prosody});
            return true;
        }
        return false;
    }

    void addChar(QChar c)
    {
        if (m_emphasisPending && !c.isSpace()) {
            // The stressed word goes into a piece of its own.
            flush();
            m_emphasisPending = false;
            m_inEmphasis = true;
        } else if (m_inEmphasis && c.isSpace()) {
            flush();
        }
        m_text += c;
    }

    void flush()
    {
        if (!m_text.isEmpty()) {
            Prosody prosody = m_prosody;
            prosody.emphasis = m_inEmphasis;
            m_result.pieces.push_back({m_text, m_text, 0, prosody});
            m_text.clear();
        }
        // This runs even with no text, so any flushing tag also ends a stressed word.
        m_inEmphasis = false;
    }

    MarkedSpeech m_result;
    Prosody m_prosody;
    QString m_text;
    bool m_emphasisPending = false;
    bool m_inEmphasis = false;
};

} // namespace

QString MarkedSpeech::shownText() const
{
    QString text;
    for (const SpeechPiece& piece : pieces)
        text += piece.shown;
    return text;
}

QString MarkedSpeech::spokenText() const
{
    QString text;
    for (const SpeechPiece& piece : pieces)
        text += piece.spoken;
    return text;
}

MarkedSpeech parseSpeechMarkup(QStringView text)
{
    // Each call uses a fresh Parser, so no settings carry over from one text to the next.
    return Parser().run(text);
}

} // namespace agent::voice
