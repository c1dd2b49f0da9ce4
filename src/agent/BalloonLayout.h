#pragma once
// The balloon's text broken into lines as it grows. Words are placed once, when they arrive:
// only the line under construction changes, finished lines are kept no further back than the
// balloon shows, and each word's width is measured once and remembered. So a word and a look
// at the lines cost the same after a sentence or after a book.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtMath>
#include <deque>
#include <functional>
#include <vector>

namespace agent {

class BalloonLayout
{
public:
    // The width in pixels of a piece of text set in one line. Fractions add up along a line:
    // a line fits when its rounded width does, as when it is measured whole.
    using Measure = std::function<qreal(QStringView)>;

    // Lines no wider than `width` pixels (long words are split); the last `keptLines` lines
    // are kept (0: all of them).
    BalloonLayout(Measure measure, int width, int keptLines);

    // The text goes on with `more`, which may end inside a word (the next piece may carry on).
    void append(QStringView more);
    // Starts again with no text; remembered word widths stay.
    void clear();

    // The last `keptLines` lines of the text so far; the last one may still grow.
    QStringList lines() const;
    // How many lines the text so far takes, and the width of the widest.
    qsizetype lineCount() const { return m_finishedCount + qsizetype(m_tail.size()); }
    int widest() const;

private:
    struct Line
    {
        QString text;
        qreal width = 0;
    };
    // Puts `word` after `open`; lines that `word` finishes go to `finish`.
    template <typename Finish> void place(QStringView word, Line& open, Finish&& finish);
    void finish(Line line);
    // The lines of the open line and the unfinished word after it.
    void layOutTail();
    qreal widthOf(QStringView word);
    bool fits(qreal width) const { return qRound(width) <= m_width; }

    Measure m_measure;
    int m_width;
    qsizetype m_keptLines;
    std::deque<Line> m_finished; // the last finished lines, at most m_keptLines
    qsizetype m_finishedCount = 0;
    qreal m_finishedWidest = 0;
    Line m_open;              // the line that the next whole word joins
    QString m_pending;        // the word under way: text after the last white space
    std::vector<Line> m_tail; // m_open with m_pending placed: what shows after m_finished
    QHash<QString, qreal> m_widths;
    qreal m_spaceWidth = -1;
};

} // namespace agent
