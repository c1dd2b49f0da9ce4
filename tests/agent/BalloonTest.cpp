// Where the balloon goes beside the character at every screen edge and corner, how its text
// breaks into lines, and that a word costs the same however much was said before it.

#include "agent/Balloon.h"

#include "agent/BalloonLayout.h"

#include <QFontMetrics>
#include <QTest>

using namespace agent;

Q_DECLARE_METATYPE(agent::BalloonSide)

class BalloonTest : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void wrapping_data();
    void wrapping();
    void wordsAreLaidOutOnce_data();
    void wordsAreLaidOutOnce();
    void piecesLayOutAsTheWhole_data();
    void piecesLayOutAsTheWhole();
    void balloonShowsTheLastLines();
};

namespace {

// Every letter and the space 10 pixels wide; counts and keeps what it was asked to measure.
struct CountingMeasure
{
    QStringList measured;
    BalloonLayout::Measure function()
    {
        return [this](QStringView text) {
            measured << text.toString();
            return qreal(text.size()) * 10;
        };
    }
};

} // namespace

// A 1000×800 screen, a 200×60 balloon body and a 100×100 character unless said otherwise.
void BalloonTest::placement_data()
{
    QTest::addColumn<QRect>("character");
    QTest::addColumn<BalloonSide>("side");

    const int right = 900;
    const int bottom = 700;
    QTest::newRow("middle") << QRect(450, 350, 100, 100) << BalloonSide::Above;
    QTest::newRow("top edge") << QRect(450, 0, 100, 100) << BalloonSide::Below;
    QTest::newRow("bottom edge") << QRect(450, bottom, 100, 100) << BalloonSide::Above;
    QTest::newRow("left edge") << QRect(0, 350, 100, 100) << BalloonSide::Above;
    QTest::newRow("right edge") << QRect(right, 350, 100, 100) << BalloonSide::Above;
    QTest::newRow("top left corner") << QRect(0, 0, 100, 100) << BalloonSide::Below;
    QTest::newRow("top right corner") << QRect(right, 0, 100, 100) << BalloonSide::Below;
    QTest::newRow("bottom left corner") << QRect(0, bottom, 100, 100) << BalloonSide::Above;
    QTest::newRow("bottom right corner") << QRect(right, bottom, 100, 100) << BalloonSide::Above;
    QTest::newRow("partly off the top") << QRect(450, -40, 100, 100) << BalloonSide::Below;
    QTest::newRow("partly off the left, at the top")
        << QRect(-30, 0, 100, 100) << BalloonSide::Below;
    QTest::newRow("as tall as the screen") << QRect(450, 0, 100, 800) << BalloonSide::Left;
    QTest::newRow("as tall as the screen, left edge")
        << QRect(0, 0, 100, 800) << BalloonSide::Right;
}

void BalloonTest::placement()
{
    QFETCH(QRect, character);
    QFETCH(BalloonSide, side);

    const QRect screen(0, 0, 1000, 800);
    const QSize body(200, 60);
    const BalloonPlacement p = placeBalloon(body, character, screen);
    QCOMPARE(p.side, side);
    QVERIFY2(screen.contains(p.window), "the balloon stays on the screen");
    QVERIFY2(!p.window.intersects(character), "the balloon leaves the character free");
    QCOMPARE(p.body.size(), body);
    QVERIFY(QRect(QPoint(0, 0), p.window.size()).contains(p.body));
    // The tail's tip touches the character's edge on the balloon's side.
    const QPoint tip = p.window.topLeft() + p.tailTip;
    switch (side) {
    case BalloonSide::Above:
        QCOMPARE(tip.y(), character.top() - 1);
        break;
    case BalloonSide::Below:
        QCOMPARE(tip.y(), character.bottom() + 1);
        break;
    case BalloonSide::Left:
        QCOMPARE(tip.x(), character.left() - 1);
        break;
    case BalloonSide::Right:
        QCOMPARE(tip.x(), character.right() + 1);
        break;
    }
}

void BalloonTest::wrapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf"); // the line is as wide as this text
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("breaks between words") << "one two three"
                                          << "one two" << QStringList{"one two", "three"};
    QTest::newRow("a line exactly full") << "one two"
                                         << "one two" << QStringList{"one two"};
    QTest::newRow("white space runs fold") << "  one \t\n two  "
                                           << "one two three" << QStringList{"one two"};
    QTest::newRow("nothing to show") << " \t "
                                     << "one" << QStringList{};
    QTest::newRow("a word wider than the line is split")
        << "abcdefghijkl"
        << "abcd" << QStringList{"abcd", "efgh", "ijkl"};
    QTest::newRow("a split word's rest goes on with the next word")
        << "abcdef g"
        << "abcd" << QStringList{"abcd", "ef g"};
    // A name of 10,000 letters, as a greeting may carry: full lines, and no stall.
    QStringList pieces(10000 / 30, QString(30, u'ж'));
    pieces << QString(10000 % 30, u'ж');
    QTest::newRow("a word of 10,000 letters")
        << QString(10000, u'ж') << QString(30, u'ж') << pieces;
}

void BalloonTest::wrapping()
{
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(QStringList, lines);

    // Digits and letters of one width, so the expected breaks hold in any font.
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance("iiii") != metrics.horizontalAdvance("MMMM"))
        QSKIP("no fixed-width font here");
    QCOMPARE(wrapText(text, metrics, metrics.horizontalAdvance(widthOf)), lines);
}

// A long speech arrives word by word, as the speech shows it. The last word is measured at most
// once on its own (a word said before not even that), long words a line's worth at most, and
// nothing already on a finished line is measured again, however many words came before.
void BalloonTest::wordsAreLaidOutOnce_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("letters"); // of each word
    QTest::addColumn<bool>("sameWord");
    QTest::addColumn<int>("maxMeasures"); // for the last word

    QTest::newRow("a sentence") << 8 << 5 << false << 1;
    // More different words than the layout remembers widths of: laying out earlier words again
    // would measure them again.
    QTest::newRow("a book") << 20000 << 5 << false << 1;
    QTest::newRow("a book of one word said again") << 20000 << 5 << true << 0;
    // 100 letters on lines of 28: three pieces found by halving, each measured once more.
    QTest::newRow("a book of long words") << 2000 << 100 << false << 40;
}

void BalloonTest::wordsAreLaidOutOnce()
{
    QFETCH(int, words);
    QFETCH(int, letters);
    QFETCH(bool, sameWord);
    QFETCH(int, maxMeasures);

    auto wordAt = [&](int i) {
        const QString number = QString::number(sameWord ? 0 : i);
        return QString(letters - number.size(), u'ж') + number;
    };
    CountingMeasure measure;
    const int lines = 3;
    BalloonLayout layout(measure.function(), 28 * 10, lines);
    for (int i = 0; i + 1 < words; ++i)
        layout.append(i == 0 ? wordAt(i) : u' ' + wordAt(i));
    const QStringList before = layout.lines();
    QVERIFY(layout.lineCount() > lines || words < 10);

    measure.measured.clear();
    const QString last = wordAt(words - 1);
    layout.append(u' ' + last);
    QVERIFY2(measure.measured.size() <= maxMeasures, qPrintable(measure.measured.join(u'|')));
    for (const QString& piece : std::as_const(measure.measured))
        QVERIFY2(piece == u" " || last.contains(piece), qPrintable(piece));
    // Only the kept lines stay, the new word at the end.
    const QStringList after = layout.lines();
    QVERIFY(after.size() <= lines);
    QVERIFY(after.last().endsWith(last.right(5)));
    // Lines before the new word's stay as they were.
    if (words >= 10 && letters < 28)
        QVERIFY(after.mid(0, 2) == before.mid(0, 2) || after.mid(0, 2) == before.mid(1, 2));
}

// However the text arrives (in pieces cut inside words, between them, in white space), the
// lines are those of the whole text at once.
void BalloonTest::piecesLayOutAsTheWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // in letters

    QTest::newRow("words") << "one two three four five six seven" << 9;
    QTest::newRow("white space runs") << "  one \t\n two   three  " << 7;
    QTest::newRow("a long word between short ones") << "ab abcdefghijklmnopq cd e" << 5;
    QTest::newRow("a long word at the end") << "ab abcdefghijklmnopq" << 4;
    QTest::newRow("lines of one letter") << "abc d ef" << 1;
}

void BalloonTest::piecesLayOutAsTheWhole()
{
    QFETCH(QString, text);
    QFETCH(int, width);

    CountingMeasure measure;
    BalloonLayout whole(measure.function(), width * 10, 0);
    whole.append(text);
    const QStringList expected = whole.lines();
    QVERIFY(!expected.isEmpty());
    for (const int piece : {1, 2, 3, 5}) {
        for (int start = 0; start < piece; ++start) {
            BalloonLayout pieces(measure.function(), width * 10, 0);
            pieces.append(QStringView(text).left(start));
            for (qsizetype at = start; at < text.size(); at += piece)
                pieces.append(QStringView(text).mid(at, piece));
            QCOMPARE(pieces.lines(), expected);
            QCOMPARE(pieces.lineCount(), expected.size());
        }
    }
}

// The balloon shown word by word shows the last lines of the whole text, and starts again when
// a new text is prepared.
void BalloonTest::balloonShowsTheLastLines()
{
    BalloonStyle style;
    style.lines = 2;
    style.charsPerLine = 10;
    BalloonWindow balloon(style);
    QStringList words;
    for (int i = 0; i < 500; ++i)
        words << u"слово"_qs + QString::number(i);
    const QString text = words.join(u' ');
    balloon.prepare(text);
    QVERIFY(balloon.visibleLines().isEmpty());
    qsizetype end = 0;
    for (const QString& word : std::as_const(words)) {
        end = text.indexOf(word, end) + word.size();
        balloon.showUpTo(end);
    }
    QCOMPARE(balloon.shownText(), text);
    const QFontMetrics metrics(style.font);
    const QStringList all = wrapText(text, metrics, 10 * metrics.averageCharWidth());
    QVERIFY(all.size() > 100);
    QCOMPARE(balloon.visibleLines(), all.mid(all.size() - 2));
    balloon.prepare(u"Привет"_qs);
    QVERIFY(balloon.visibleLines().isEmpty());
    balloon.showUpTo(6);
    QCOMPARE(balloon.visibleLines(), QStringList{u"Привет"_qs});
}

QTEST_MAIN(BalloonTest)
#include "BalloonTest.moc"
