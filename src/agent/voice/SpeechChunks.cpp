#include "agent/voice/SpeechChunks.h"

namespace agent::voice {
namespace {

bool endsSentence(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'…';
}

bool endsClause(QChar c)
{
    return c == u',' || c == u';' || c == u':';
}

// Where to cut `text` so that its first part holds at most `room` characters (the spaces after
// the cut go with the first part): the last sentence end, clause end or space, in that order
// of preference; 0 when there is none.
qsizetype cutPoint(QStringView text, qsizetype room)
{
    qsizetype sentence = 0;
    qsizetype clause = 0;
    qsizetype space = 0;
    for (qsizetype i = 1; i <= room && i < text.size(); ++i) {
        if (!text[i].isSpace() || text[i - 1].isSpace())
            continue;
        if (endsSentence(text[i - 1]))
            sentence = i;
        else if (endsClause(text[i - 1]))
            clause = i;
        else
            space = i;
    }
    qsizetype cut = sentence ? sentence : clause ? clause : space;
    if (cut == 0)
        return 0;
    while (cut < text.size() && text[cut].isSpace())
        ++cut;
    return cut;
}

// The shortest cut after `room` characters that splits no word: a word longer than a chunk.
qsizetype wordEnd(QStringView text, qsizetype room)
{
    qsizetype cut = room;
    while (cut < text.size() && !text[cut].isSpace())
        ++cut;
    while (cut < text.size() && text[cut].isSpace())
        ++cut;
    return cut;
}

// The pause after a chunk whose spoken text ends with `spoken`.
int pauseAfter(QStringView spoken)
{
    const QStringView text = spoken.trimmed();
    if (text.isEmpty())
        return 0;
    return endsSentence(text.back()) ? SentencePauseMs
           : endsClause(text.back()) ? ClausePauseMs
                                     : 0;
}

class Splitter
{
public:
    Splitter(qsizetype firstLimit, qsizetype limit) : m_firstLimit(firstLimit), m_limit(limit) {}

    void add(const SpeechPiece& piece)
    {
        if (piece.pauseMs > 0 || piece.mapped()) {
            if (room() < piece.spoken.size())
                close();
            append(piece, piece.spoken);
            return;
        }
        QStringView rest = piece.spoken;
        while (!rest.isEmpty()) {
            if (rest.size() <= room()) {
                append(piece, rest);
                return;
            }
            qsizetype cut = cutPoint(rest, room());
            if (cut == 0 && m_size > 0) {
                close(); // the next chunk has more room
                continue;
            }
            if (cut == 0)
                cut = wordEnd(rest, room());
            append(piece, rest.first(cut));
            close();
            rest = rest.sliced(cut);
        }
    }

    std::vector<SpeechChunk> finish()
    {
        close();
        if (!m_chunks.empty())
            m_chunks.back().pauseAfterMs = 0; // the speech ends there
        return std::move(m_chunks);
    }

private:
    qsizetype room() const { return (m_chunks.empty() ? m_firstLimit : m_limit) - m_size; }

    void append(const SpeechPiece& piece, QStringView spoken)
    {
        SpeechPiece part = piece;
        if (!piece.mapped() && spoken.size() != piece.spoken.size()) {
            part.spoken = spoken.toString();
            part.shown = part.spoken;
        }
        m_size += part.spoken.size();
        m_current.shownSize += part.shown.size();
        m_current.marked.pieces.push_back(std::move(part));
    }

    void close()
    {
        if (m_current.marked.pieces.empty())
            return;
        const qsizetype next = m_current.shownBegin + m_current.shownSize;
        const SpeechPiece& last = m_current.marked.pieces.back();
        if (last.pauseMs == 0)
            m_current.pauseAfterMs = pauseAfter(last.spoken);
        m_chunks.push_back(std::move(m_current));
        m_current = SpeechChunk{{}, next, 0};
        m_size = 0;
    }

    qsizetype m_firstLimit;
    qsizetype m_limit;
    std::vector<SpeechChunk> m_chunks;
    SpeechChunk m_current;
    qsizetype m_size = 0; // spoken characters in the current chunk
};

} // namespace

std::vector<SpeechChunk> splitSpeech(const MarkedSpeech& speech, qsizetype firstLimit,
                                     qsizetype limit)
{
    Splitter splitter(firstLimit, limit);
    for (const SpeechPiece& piece : speech.pieces)
        splitter.add(piece);
    return splitter.finish();
}

} // namespace agent::voice
