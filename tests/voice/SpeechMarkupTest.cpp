// Speech markup: what is spoken, what the balloon shows, where the pauses go, and which
// backslash text is left alone.

#include "agent/voice/SpeechMarkup.h"

#include <QTest>

using agent::voice::MarkedSpeech;
using agent::voice::parseSpeechMarkup;
using agent::voice::Prosody;
using agent::voice::SpeakingStyle;

// Lets Prosody be stored in a QTest data column.
Q_DECLARE_METATYPE(Prosody)

namespace {

// Text pieces' spoken text joined with '|', pauses written as <N>.
QString describe(const MarkedSpeech& speech)
{
    // Pause pieces are written as <N> and text pieces as their spoken text. An empty speech gives
    // an empty string.
    QStringList parts;
    for (const auto& piece : speech.pieces)
        parts << (piece.pauseMs > 0 ? QStringLiteral("<%1>").arg(piece.pauseMs) : piece.spoken);
    return parts.join(QLatin1Char('|'));
}

Prosody prosody(std::optional<int> speed, std::optional<int> pitch, std::optional<int> volume,
                SpeakingStyle style = SpeakingStyle::Normal, bool emphasis = false)
{
    // The arguments follow the order of Prosody's fields. An unset value is std::nullopt.
    return {speed, pitch, volume, style, emphasis};
}

} // namespace

class SpeechMarkupTest : public QObject
{
    Q_OBJECT
private slots:
    void piecesAndShownText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << u"Привет, мир!"_qs << u"Привет, мир!"_qs << u"Привет, мир!"_qs;
        QTest::newRow("empty") << QString() << QString() << QString();
        // The pause becomes a piece of its own and shows nothing, so the shown text is the two
        // words joined together.
        QTest::newRow("pause") << u"Раз\\Pau=500\\два"_qs << u"Раз|<500>|два"_qs << u"Раздва"_qs;
        QTest::newRow("tag names ignore case")
            << u"а\\pAU=20\\б\\spd=90\\в"_qs << u"а|<20>|б|в"_qs << u"абв"_qs;
        // The pause is clamped. A value of 999999 becomes 10000, and a text that is only a pause
        // shows an empty string.
        QTest::newRow("long pause is cut") << u"\\Pau=999999\\"_qs << u"<10000>"_qs << QString();
        QTest::newRow("map speaks one text and shows another")
            << u"Я \\Map=\"вэ эл эм\"=\"VLM\"\\ тут"_qs << u"Я |вэ эл эм| тут"_qs
            << u"Я VLM тут"_qs;
        // The backslash inside the quoted shown text does not close the tag. Only the backslash
        // after the closing quote does.
        QTest::newRow("map may hold backslashes inside quotes")
            << u"\\Map=\"диск цэ\"=\"C:\\\"\\"_qs << u"диск цэ"_qs << u"C:\\"_qs;
        // "\Pau.txt" inside a path is no tag, because it has no "=value\" form. The whole text
        // stays one spoken piece as typed.
        QTest::newRow("a path stays as typed")
            << u"Файл C:\\Users\\Гость\\Pau.txt"_qs << u"Файл C:\\Users\\Гость\\Pau.txt"_qs
            << u"Файл C:\\Users\\Гость\\Pau.txt"_qs;
        // A tag name with no value is left as literal text.
        QTest::newRow("known name without its value stays")
            << u"C:\\Pau\\x"_qs << u"C:\\Pau\\x"_qs << u"C:\\Pau\\x"_qs;
        // A \Pau value must be a number. Otherwise the backslash text stays in both the spoken and
        // the shown text.
        QTest::newRow("value that is no number stays")
            << u"a\\Pau=abc\\b"_qs << u"a\\Pau=abc\\b"_qs << u"a\\Pau=abc\\b"_qs;
        QTest::newRow("unclosed tag stays") << u"a\\Pau=5"_qs << u"a\\Pau=5"_qs << u"a\\Pau=5"_qs;
        // \Map needs two quoted texts. With only one, the backslash text stays as it is.
        QTest::newRow("map with one text stays")
            << u"\\Map=\"a\"\\"_qs << u"\\Map=\"a\"\\"_qs << u"\\Map=\"a\"\\"_qs;
        // The unknown tag stays in the spoken and shown text, and the \Pau=5 right after it is
        // still read as a pause.
        QTest::newRow("unknown tag stays, the known one after it works")
            << u"\\Foo=1\\\\Pau=5\\"_qs << u"\\Foo=1\\|<5>"_qs << u"\\Foo=1\\"_qs;
        // Only the word right after \Emp becomes its own piece. The space and the rest of the text
        // go back to a plain piece.
        QTest::newRow("emphasis takes the next word only")
            << u"Это \\Emp\\очень важно"_qs << u"Это |очень| важно"_qs << u"Это очень важно"_qs;
        // Each change of settings starts a new piece, so "быстро " and "обычно" are spoken as two
        // pieces.
        QTest::newRow("settings split the text")
            << u"\\Spd=200\\быстро \\Rst\\обычно"_qs << u"быстро |обычно"_qs << u"быстро обычно"_qs;
        // A style change makes no piece of its own.
        QTest::newRow("style") << u"\\Chr=\"Whisper\"\\тихо"_qs << u"тихо"_qs << u"тихо"_qs;
    }
    void piecesAndShownText()
    {
        QFETCH(QString, text);
        QFETCH(QString, pieces);
        QFETCH(QString, shown);
        const MarkedSpeech speech = parseSpeechMarkup(text);
        QCOMPARE(describe(speech), pieces);
        QCOMPARE(speech.shownText(), shown);
    }

    // The settings the word "x" is spoken with.
    void settingsOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Prosody>("expected");

        QTest::newRow("none") << u"x"_qs << Prosody{};
        QTest::newRow("speed, pitch, volume")
            << u"\\Spd=150\\\\Pit=180\\\\Vol=30000\\x"_qs << prosody(150, 180, 30000);
        // \Rst drops both the speed and the style set before it.
        QTest::newRow("reset") << u"\\Spd=150\\\\Chr=\"Monotone\"\\\\Rst\\x"_qs << Prosody{};
        QTest::newRow("later value wins")
            << u"\\Pit=100\\\\Pit=200\\x"_qs << prosody(std::nullopt, 200, std::nullopt);
        QTest::newRow("whisper") << u"\\Chr=\"whisper\"\\x"_qs
                                 << prosody(std::nullopt, std::nullopt, std::nullopt,
                                            SpeakingStyle::Whisper);
        // An unknown style name sets the normal style rather than keeping the whisper set before
        // it.
        QTest::newRow("unknown style is normal")
            << u"\\Chr=\"Whisper\"\\\\Chr=\"Robot\"\\x"_qs << Prosody{};
        // Emphasis adds to the volume already set and does not replace it.
        QTest::newRow("emphasis") << u"\\Vol=100\\\\Emp\\x"_qs
                                  << prosody(std::nullopt, std::nullopt, 100, SpeakingStyle::Normal,
                                             true);
        QTest::newRow("reset drops a pending emphasis") << u"\\Emp\\\\Rst\\x"_qs << Prosody{};
    }
    void settingsOfText()
    {
        QFETCH(QString, text);
        QFETCH(Prosody, expected);
        const MarkedSpeech speech = parseSpeechMarkup(text);
        // Every row has exactly one piece, "x", so the tags before it must leave no pieces of
        // their own.
        QCOMPARE(speech.pieces.size(), size_t(1));
        QCOMPARE(speech.pieces.front().spoken, u"x"_qs);
        // Compared with == inside QVERIFY, so a mismatch fails without printing either Prosody.
        QVERIFY(speech.pieces.front().prosody == expected);
    }
};

QTEST_GUILESS_MAIN(SpeechMarkupTest)
#include "SpeechMarkupTest.moc"
