// Where the balloon goes beside the character at every screen edge and corner, and how its
// text breaks into lines.

#include "agent/Balloon.h"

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
};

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

QTEST_MAIN(BalloonTest)
#include "BalloonTest.moc"
