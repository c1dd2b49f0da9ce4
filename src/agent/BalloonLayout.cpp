#include "agent/BalloonLayout.h"

#include <algorithm>
#include <utility>

namespace agent {

namespace {
// Widths remembered at most; a text of more different words starts remembering afresh.
constexpr qsizetype MaxRememberedWidths = 4096;
} // namespace

BalloonLayout::BalloonLayout(Measure measure, int width, int keptLines)
    : m_measure(std::move(measure)), m_width(std::max(1, width)),
      m_keptLines(std::max(0, keptLines))
{
}

void BalloonLayout::clear()
{
    m_finished.clear();
    m_finishedCount = 0;
    m_finishedWidest = 0;
    m_open = {};
    m_pending.clear();
    m_tail.clear();
}

void BalloonLayout::append(QStringView more)
{
    for (const QChar c : more) {
        if (!c.isSpace()) {
            m_pending += c;
            continue;
        }
        if (!m_pending.isEmpty()) {
            place(m_pending, m_open, [this](Line line) { finish(std::move(line)); });
            m_pending.clear();
        }
    }
    // A word still under way that is wider than a line already fills the lines it will: only
    // its last piece may change. So a word of any length costs a line's worth of measuring.
    if (!m_pending.isEmpty() && !fits(widthOf(m_pending))) {
        Line open = std::exchange(m_open, {});
        place(m_pending, open, [this](Line line) { finish(std::move(line)); });
        m_pending = std::move(open.text);
    }
    layOutTail();
}

template <typename Finish> void BalloonLayout::place(QStringView word, Line& open, Finish&& finish)
{
    qreal width = widthOf(word);
    if (m_spaceWidth < 0)
        m_spaceWidth = m_measure(u" ");
    const qreal joined = open.text.isEmpty() ? width : open.width + m_spaceWidth + width;
    if (fits(joined)) {
        if (!open.text.isEmpty())
            open.text += QLatin1Char(' ');
        open.text += word;
        open.width = joined;
        return;
    }
    if (!open.text.isEmpty())
        finish(std::exchange(open, {}));
    // A word wider than the line is split where it overflows: the longest start that fits
    // (at least one letter), found by halving, each piece measured from its own start.
    while (!fits(width) && word.size() > 1) {
        qsizetype fitting = 1;
        qsizetype over = word.size();
        while (over - fitting > 1) {
            const qsizetype mid = fitting + (over - fitting) / 2;
            if (fits(m_measure(word.left(mid))))
                fitting = mid;
            else
                over = mid;
        }
        const QStringView piece = word.left(fitting);
        finish({piece.toString(), m_measure(piece)});
        word = word.mid(fitting);
        width = widthOf(word);
    }
    open = {word.toString(), width};
}

void BalloonLayout::finish(Line line)
{
    ++m_finishedCount;
    m_finishedWidest = std::max(m_finishedWidest, line.width);
    m_finished.push_back(std::move(line));
    if (m_keptLines > 0 && qsizetype(m_finished.size()) > m_keptLines)
        m_finished.pop_front();
}

void BalloonLayout::layOutTail()
{
    m_tail.clear();
    Line open = m_open;
    if (!m_pending.isEmpty())
        place(m_pending, open, [this](Line line) { m_tail.push_back(std::move(line)); });
    if (!open.text.isEmpty())
        m_tail.push_back(std::move(open));
}

QStringList BalloonLayout::lines() const
{
    QStringList lines;
    for (const Line& line : m_finished)
        lines << line.text;
    for (const Line& line : m_tail)
        lines << line.text;
    if (m_keptLines > 0 && lines.size() > m_keptLines)
        lines.remove(0, lines.size() - m_keptLines);
    return lines;
}

int BalloonLayout::widest() const
{
    qreal widest = m_finishedWidest;
    for (const Line& line : m_tail)
        widest = std::max(widest, line.width);
    return qCeil(widest);
}

qreal BalloonLayout::widthOf(QStringView word)
{
    const auto known = m_widths.constFind(word.toString());
    if (known != m_widths.constEnd())
        return *known;
    if (m_widths.size() >= MaxRememberedWidths)
        m_widths.clear();
    const qreal width = m_measure(word);
    m_widths.insert(word.toString(), width);
    return width;
}

} // namespace agent
