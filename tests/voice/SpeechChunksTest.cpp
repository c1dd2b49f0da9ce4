// Cutting a long speech into chunks: at the last sentence end that fits, else at a comma, else
// between words; never inside a word, a pause or a \Map\ piece; every piece kept, in order.

#include "agent/voice/SpeechChunks.h"

#include <QTest>

using namespace agent::voice;

class SpeechChunksTest : public QObject
{
    Q_OBJECT
private slots:
    void cutsAtTheBestBoundaryThatFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("firstLimit");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("chunks"); // the shown text of each
        QTest::addColumn<QList<int>>("pauses");  // the silence kept after each
        // The whole text fits within 120, so it stays one chunk, and the last chunk has no pause
        // after it.
        QTest::newRow("short text, one chunk") << u"Раз два. Три."_qs << 120 << 400
                                               << QStringList{u"Раз два. Три."_qs} << QList<int>{0};
        // The first limit is 10. "Раз два. " takes 9 characters. The later limit is 20, and "Три
        // четыре. Пять. " takes 18. Adding the 18 characters of the last sentence would go past
        // 20, so the cut comes before it.
        QTest::newRow("a short first chunk, then whole sentences")
            << u"Раз два. Три четыре. Пять. Шесть семь восемь."_qs << 10 << 20
            << QStringList{u"Раз два. "_qs, u"Три четыре. Пять. "_qs, u"Шесть семь восемь."_qs}
            << QList<int>{SentencePauseMs, SentencePauseMs, 0};
        QTest::newRow("other sentence ends")
            << u"Да! Нет? Может… Так"_qs << 9 << 9
            << QStringList{u"Да! Нет? "_qs, u"Может… "_qs, u"Так"_qs}
            << QList<int>{SentencePauseMs, SentencePauseMs, 0};
        // No sentence end fits in 12 characters, so the cut comes after "Один, " with a clause
        // pause. "два три четыре" takes 14 characters, so the next cut falls between words with no
        // pause.
        QTest::newRow("a comma when no sentence end fits")
            << u"Один, два три четыре"_qs << 12 << 12
            << QStringList{u"Один, "_qs, u"два три "_qs, u"четыре"_qs}
            << QList<int>{ClausePauseMs, 0, 0};
        // "аа бб " is six characters with its space against a limit of five, so a space that ends
        // a chunk does not count toward the limit.
        QTest::newRow("between words when nothing else fits")
            << u"аа бб вв гг"_qs << 5 << 5 << QStringList{u"аа бб "_qs, u"вв гг"_qs}
            << QList<int>{0, 0};
        // The cut after "см. " is a sentence end. The dots in "3.14" and "т.д." do not cut the
        // text, even though "3.14 и т.д. " goes past the limit.
        QTest::newRow("a dot inside a word is no sentence end")
            << u"см. 3.14 и т.д. конец"_qs << 12 << 12
            << QStringList{u"см. "_qs, u"3.14 и т.д. "_qs, u"конец"_qs}
            << QList<int>{SentencePauseMs, SentencePauseMs, 0};
        // An 8-letter word against a limit of 4 becomes a chunk of its own, longer than the limit.
        QTest::newRow("a word longer than a chunk stays whole")
            << u"абвгдежз ий"_qs << 4 << 4 << QStringList{u"абвгдежз "_qs, u"ий"_qs}
            << QList<int>{0, 0};
        // The mapped piece is shown as "2 3". That shown text is its own chunk, cut off from the
        // plain text on both sides.
        QTest::newRow("a mapped piece stays whole")
            << u"Раз \\Map=\"два три\"=\"2 3\"\\ четыре"_qs << 5 << 5
            << QStringList{u"Раз "_qs, u"2 3"_qs, u" четыре"_qs} << QList<int>{0, 0, 0};
        // The \Spd and \Pau pieces must come through the cut. The piece comparison in the test
        // below checks this.
        QTest::newRow("markup changes keep their pieces")
            << u"Раз два. \\Spd=200\\Три. \\Pau=300\\Четыре."_qs << 10 << 10
            << QStringList{u"Раз два. "_qs, u"Три. "_qs, u"Четыре."_qs}
            << QList<int>{SentencePauseMs, 0, 0};
    }
    void cutsAtTheBestBoundaryThatFits()
    {
        QFETCH(QString, text);
        QFETCH(int, firstLimit);
        QFETCH(int, limit);
        QFETCH(QStringList, chunks);
        QFETCH(QList<int>, pauses);
        const MarkedSpeech marked = parseSpeechMarkup(text);
        const std::vector<SpeechChunk> cut = splitSpeech(marked, firstLimit, limit);
        QStringList shown;
        QList<int> pausesAfter;
        std::vector<SpeechPiece> pieces;
        qsizetype next = 0;
        for (const SpeechChunk& chunk : cut) {
            shown << chunk.marked.shownText();
            pausesAfter << chunk.pauseAfterMs;
            // Chunks must cover the shown text with no gaps: each one begins where the previous
            // one ended.
            QCOMPARE(chunk.shownBegin, next);
            QCOMPARE(chunk.shownSize, chunk.marked.shownText().size());
            next += chunk.shownSize;
            // Puts the pieces back together so the list can be compared with the uncut parse.
            for (const SpeechPiece& piece : chunk.marked.pieces) {
                // A piece cut in two goes on in the next chunk with the same settings.
                if (!pieces.empty() && pieces.back().prosody == piece.prosody &&
                    !pieces.back().pauseMs && !piece.pauseMs && !piece.mapped() &&
                    !pieces.back().mapped() && &piece == &chunk.marked.pieces.front()) {
                    pieces.back().spoken += piece.spoken;
                    pieces.back().shown += piece.shown;
                } else {
                    pieces.push_back(piece);
                }
            }
        }
        QCOMPARE(shown, chunks);
        QCOMPARE(pausesAfter, pauses);
        // Every piece must be kept, in order, with its text and settings. A piece that was lost,
        // duplicated or changed fails here.
        QCOMPARE(pieces, marked.pieces);
    }

    // An empty speech gives no chunks at all, even with positive limits, and not one empty chunk.
    void aSpeechWithoutPiecesHasNoChunks() { QVERIFY(splitSpeech(MarkedSpeech{}, 10, 10).empty()); }
};

QTEST_GUILESS_MAIN(SpeechChunksTest)
#include "SpeechChunksTest.moc"
