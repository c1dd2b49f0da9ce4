// Which espeak-ng voice a character gets, and its speed, pitch and volume.

#include "agent/voice/VoiceChoice.h"

#include <QTest>

using namespace agent::voice;

// Table-driven tests of the functions that turn a character's voice info, together with the text
// or speech markup, into espeak-ng choices. Those choices are the ordered language list, the
// espeak gender, the rate, pitch, range, volume and whisper settings, and the synthesis job built
// from parsed markup. The metatype declarations let QTest columns and QFETCH carry optional voice
// info, language lists and Prosody values. Each row feeds one call and compares its whole result.
Q_DECLARE_METATYPE(std::optional<acs::VoiceInfo>)
Q_DECLARE_METATYPE(std::vector<QByteArray>)
Q_DECLARE_METATYPE(Prosody)

namespace {

// Builds voice info from a language id and a file gender. Speed 0xFFFFFFFF and pitch 0xFFFF are
// the values that the "defaults of the file" row maps to rate 175 and pitch 50.
std::optional<acs::VoiceInfo> voice(uint16_t language, uint16_t gender, uint32_t speed = 0xFFFFFFFF,
                                    uint16_t pitch = 0xFFFF)
{
    acs::VoiceInfo info;
    info.speed = speed;
    info.pitch = pitch;
    info.extra = acs::VoiceInfo::Extra{language, {}, gender, 30, {}};
    return info;
}

// Copies the C strings into QByteArrays, so rows compare directly with the vector that
// voiceLanguages returns.
std::vector<QByteArray> langs(std::initializer_list<const char*> names)
{
    return {names.begin(), names.end()};
}

} // namespace

class VoiceChoiceTest : public QObject
{
    Q_OBJECT
private slots:
    void languages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<acs::VoiceInfo>>("info");
        QTest::addColumn<std::vector<QByteArray>>("expected");

        // Across the rows, "ru" ends every list and no language repeats. A non-Latin script puts
        // its own language first, and the character's language follows. With no voice info, or an
        // id it does not know, only "ru" is left.
        QTest::newRow("Cyrillic text with an English character")
            << u"Привет, Genie!"_qs << voice(0x0409, 2) << langs({"ru", "en"});
        QTest::newRow("Latin text with an English character")
            << u"Hello there"_qs << voice(0x0409, 2) << langs({"en", "ru"});
        QTest::newRow("Latin text with a German character (sub-language ignored)")
            << u"Hallo"_qs << voice(0x0807, 1) << langs({"de", "ru"});
        QTest::newRow("Greek text")
            << u"Γειά σου"_qs << voice(0x0409, 2) << langs({"el", "en", "ru"});
        QTest::newRow("no voice info")
            << u"Hello"_qs << std::optional<acs::VoiceInfo>() << langs({"ru"});
        QTest::newRow("unknown language id") << u"Hello"_qs << voice(0x0036, 2) << langs({"ru"});
        QTest::newRow("no letters") << u"123 !"_qs << voice(0x0409, 2) << langs({"en", "ru"});
    }
    void languages()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<acs::VoiceInfo>, info);
        QFETCH(std::vector<QByteArray>, expected);
        QCOMPARE(voiceLanguages(text, info), expected);
    }

    void gender_data()
    {
        QTest::addColumn<std::optional<acs::VoiceInfo>>("info");
        QTest::addColumn<int>("expected");
        // The file's gender codes are swapped into espeak's: 1 becomes 2 and 2 becomes 1, while 0
        // and missing info stay 0.
        QTest::newRow("file female is espeak female") << voice(0x0419, 1) << 2;
        QTest::newRow("file male is espeak male") << voice(0x0419, 2) << 1;
        QTest::newRow("unknown") << voice(0x0419, 0) << 0;
        QTest::newRow("no voice info") << std::optional<acs::VoiceInfo>() << 0;
    }
    void gender()
    {
        QFETCH(std::optional<acs::VoiceInfo>, info);
        QFETCH(int, expected);
        QCOMPARE(espeakGender(info), expected);
    }

    void settings_data()
    {
        QTest::addColumn<std::optional<acs::VoiceInfo>>("info");
        QTest::addColumn<Prosody>("prosody");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("volume");
        QTest::addColumn<bool>("whisper");

        QTest::newRow("defaults of the file")
            << voice(0x0409, 2) << Prosody{} << 175 << 50 << 50 << 100 << false;
        // Pitch from espeak-ng's measured voices: 76..171 Hz male, 137..324 Hz female.
        QTest::newRow("Genie: 157 wpm, below the male voice's reach")
            << voice(0x0409, 2, 157, 64) << Prosody{} << 157 << 0 << 50 << 100 << false;
        // The same frequency lands at a different pitch value for each gender: female 210 Hz gives
        // 57 and 300 Hz gives 92, while male 100 Hz gives 45.
        QTest::newRow("female 210 Hz")
            << voice(0x0419, 1, 150, 210) << Prosody{} << 150 << 57 << 50 << 100 << false;
        QTest::newRow("female 300 Hz")
            << voice(0x0419, 1, 150, 300) << Prosody{} << 150 << 92 << 50 << 100 << false;
        QTest::newRow("male 100 Hz")
            << voice(0x0419, 2, 150, 100) << Prosody{} << 150 << 45 << 50 << 100 << false;
        // 200 Hz is above the male span, so pitch clamps to its top of 100.
        QTest::newRow("male 200 Hz: its highest")
            << voice(0x0419, 2, 150, 200) << Prosody{} << 150 << 100 << 50 << 100 << false;
        // A file speed of 20 is raised to 80, and the unset pitch keeps 50.
        QTest::newRow("speed clamped to espeak's range")
            << voice(0x0419, 2, 20, 0xFFFF) << Prosody{} << 80 << 50 << 50 << 100 << false;
        // Every markup value replaces the file's: rate 300 stays 300, pitch 120 gives 65 and
        // volume 32767 gives 49.
        QTest::newRow("markup overrides the file")
            << voice(0x0409, 2, 157, 64) << Prosody{300, 120, 32767} << 300 << 65 << 50 << 49
            << false;
        // Each style touches one setting: monotone zeroes the range, whisper sets the flag, and
        // emphasis raises pitch from 50 to 65 and volume from 100 to 150.
        QTest::newRow("monotone") << voice(0x0409, 2)
                                  << Prosody{{}, {}, {}, SpeakingStyle::Monotone} << 175 << 50 << 0
                                  << 100 << false;
        QTest::newRow("whisper: the voice's whisper variant")
            << voice(0x0409, 2) << Prosody{{}, {}, {}, SpeakingStyle::Whisper} << 175 << 50 << 50
            << 100 << true;
        QTest::newRow("emphasis: louder and higher")
            << voice(0x0409, 2) << Prosody{{}, {}, {}, SpeakingStyle::Normal, true} << 175 << 65
            << 50 << 150 << false;
    }
    void settings()
    {
        QFETCH(std::optional<acs::VoiceInfo>, info);
        QFETCH(Prosody, prosody);
        QFETCH(int, rate);
        QFETCH(int, pitch);
        QFETCH(int, range);
        QFETCH(int, volume);
        QFETCH(bool, whisper);
        // The whole VoiceSettings is compared, so a change in any of its five fields fails the
        // row.
        QCOMPARE(voiceSettings(info, prosody),
                 (VoiceSettings{rate, pitch, range, volume, whisper}));
    }

    void jobFollowsThePieces()
    {
        const MarkedSpeech marked = parseSpeechMarkup(u"Раз\\Pau=300\\\\Spd=100\\два"_qs);
        // Female file gender with an English language id: the Cyrillic text puts "ru" before "en",
        // and the gender maps to 2.
        const SynthesisJob job = speechJob(marked, voice(0x0409, 1));
        QCOMPARE(job.languages, langs({"ru", "en"}));
        QCOMPARE(job.espeakGender, 2);
        QCOMPARE(job.pieces.size(), size_t(3));
        QCOMPARE(job.pieces[1].pauseMs, 300);
        QCOMPARE(job.pieces[2].text, u"два"_qs);
        QCOMPARE(job.pieces[2].settings.rate, 100);
        // Only a positive time limit is required here; its value comes from speechJob.
        QVERIFY(job.timeLimitMs > 0);
    }
};

// No GUI is needed, so the test runs under a core application.
QTEST_GUILESS_MAIN(VoiceChoiceTest)
#include "VoiceChoiceTest.moc"
