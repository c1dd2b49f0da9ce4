// The bundled owl: it opens, every part of it decodes, the engine finds what it looks for
// (states, mouths, return animations), and its description file names only animations it has.

#include "acs/CharacterFile.h"
#include "agent/SoundPlayer.h"
#include "characters/DescriptionFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <set>

namespace {

// The file is looked up under resources/characters in the source tree.
QString owlPath(const QString& name)
{
    return testsupport::sourceDir() + QStringLiteral("/resources/characters/") + name;
}

std::u16string u16(const QString& text)
{
    return text.toStdU16String();
}

// The format tag of a canonical WAVE file (the generator writes "fmt " right after the header).
uint16_t waveFormatTag(const std::vector<uint8_t>& wave)
{
    // Offset 20 follows the 12-byte RIFF header and the 8-byte fmt chunk header. Input too short
    // to hold the tag returns 0.
    return wave.size() >= 22 ? static_cast<uint16_t>(wave[20] | wave[21] << 8) : 0;
}

} // namespace

class OwlCharacterTest : public QObject
{
    Q_OBJECT

private:
    // It is opened once in initTestCase, which QtTest runs before the other slots, so every slot
    // can dereference it.
    std::optional<acs::CharacterFile> m_owl;
    // It holds every decoded image, sound and animation, filled once by readAll.
    acs::CharacterData m_data;

    // A missing name aborts the whole run with qFatal, because there is no valid animation this
    // could return a reference to.
    const acs::Animation& animation(const QString& name)
    {
        const auto index = m_owl->findAnimation(u16(name));
        if (!index)
            qFatal("no animation %s", qPrintable(name));
        return m_data.animations[*index];
    }

private slots:
    void initTestCase()
    {
        m_owl = acs::CharacterFile::open(owlPath(QStringLiteral("Owl.acs")).toStdString());
        m_data = m_owl->readAll(); // decodes every image and reads every sound
    }

    void namesInBothLanguages()
    {
        // 0x0419 and 0x0409 are the Windows language identifiers for Russian and US English.
        QCOMPARE(QString::fromStdU16String(m_owl->name(0x0419)), QStringLiteral("Сова"));
        QCOMPARE(QString::fromStdU16String(m_owl->name(0x0409)), QStringLiteral("Owl"));
        QVERIFY(!m_owl->description(0x0419).empty());
        QVERIFY(!m_owl->description(0x0409).empty());
    }

    void frameSizeBalloonAndPalette()
    {
        const acs::CharacterInfo& info = m_owl->info();
        QCOMPARE(info.width, 128);
        QCOMPARE(info.height, 128);
        QCOMPARE(info.palette.size(), size_t(256));
        QVERIFY(info.flags & acs::BalloonOn);
        QVERIFY(info.balloon.has_value());
        QVERIFY(info.balloon->fontHeight < 0);
        QVERIFY(!info.balloon->fontFace.empty());
    }

    void everyImageDecodes()
    {
        QVERIFY(m_owl->imageCount() > 0);
        for (size_t i = 0; i < m_data.images.size(); ++i) {
            const acs::Image& image = m_data.images[i];
            QVERIFY2(image.present && image.width > 0 && image.height > 0,
                     qPrintable(QString::number(i)));
            // Pixels are one palette index per byte, so a 128×128 image holds 16384 of them.
            QCOMPARE(image.pixels.size(), size_t(image.width) * image.height);
            // Cropped pictures: no image is entirely transparent.
            QVERIFY(std::any_of(image.pixels.begin(), image.pixels.end(),
                                [&](uint8_t p) { return p != m_owl->info().transparentIndex; }));
        }
    }

    void everySoundDecodes()
    {
        QVERIFY(m_data.sounds.size() >= 2);
        bool adpcm = false;
        for (size_t i = 0; i < m_data.sounds.size(); ++i) {
            // Decoded as the engine decodes it, to 16-bit samples.
            const agent::DecodedSoundPtr sound = agent::decodeWave(m_data.sounds[i]);
            // Each sound must last over 100 frames: more than 100 × channels × 2 bytes of 16-bit
            // PCM, so over 200 bytes for mono.
            QVERIFY2(sound && sound->pcm.size() > 100 * sound->channels * 2,
                     qPrintable(QString::number(i)));
            // At least one sound must be Microsoft ADPCM, so that decoding path is exercised.
            adpcm = adpcm || waveFormatTag(m_data.sounds[i]) == 2; // Microsoft ADPCM
        }
        QVERIFY(adpcm);
    }

    // Every reference inside the file leads somewhere: images, sounds, branches, exits,
    // return animations, states.
    void referencesAreValid()
    {
        bool soundPlayed = false;
        for (const acs::Animation& a : m_data.animations) {
            const auto name = QString::fromStdU16String(a.name);
            QVERIFY2(!a.frames.empty(), qPrintable(name));
            // An empty return animation means none is named, so nothing needs to be looked up.
            if (!a.returnAnimation.empty())
                QVERIFY2(m_owl->findAnimation(a.returnAnimation).has_value(), qPrintable(name));
            for (const acs::Frame& f : a.frames) {
                for (const acs::FrameImage& image : f.images)
                    QVERIFY2(image.imageIndex < m_data.images.size(), qPrintable(name));
                for (const acs::MouthOverlay& overlay : f.overlays)
                    QVERIFY2(overlay.imageIndex < m_data.images.size(), qPrintable(name));
                if (f.sound != acs::NoSound) {
                    QVERIFY2(f.sound < m_data.sounds.size(), qPrintable(name));
                    soundPlayed = true;
                }
                // A frame's branch probabilities are summed, and the total may not exceed 100.
                int probability = 0;
                for (const acs::Branch& branch : f.branches) {
                    QVERIFY2(branch.targetFrame < a.frames.size(), qPrintable(name));
                    probability += branch.probability;
                }
                QVERIFY2(probability <= 100, qPrintable(name));
                // The exit must lie between -2 and the last frame index, inclusive.
                QVERIFY2(f.exit >= -2 && f.exit < static_cast<int>(a.frames.size()),
                         qPrintable(name));
            }
        }
        // At least one frame somewhere must play a sound.
        QVERIFY(soundPlayed);
    }

    void standardAnimations_data()
    {
        QTest::addColumn<QString>("name");
        // These are the animation names the checks require by name. Each becomes its own data row,
        // so a missing one is reported on its own.
        for (const char* name :
             {"Show",        "Hide",         "RestPose",  "Greet",       "Wave",     "Blink",
              "Think",       "Explain",      "Surprised", "Acknowledge", "Decline",  "Congratulate",
              "GestureLeft", "GestureRight", "GestureUp", "GestureDown", "LookLeft", "LookRight",
              "Idle1_1",     "Idle1_2",      "Idle1_3",   "Idle1_4",     "Idle2_1",  "Idle2_2",
              "Idle3_1",     "Speaking",     "MoveLeft",  "MoveRight"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void standardAnimations()
    {
        QFETCH(QString, name);
        QVERIFY(m_owl->findAnimation(u16(name)).has_value());
    }

    void states_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"SHOWING", "HIDING", "SPEAKING", "IDLINGLEVEL1", "IDLINGLEVEL2",
                                  "IDLINGLEVEL3", "GESTURINGLEFT", "GESTURINGRIGHT", "GESTURINGUP",
                                  "GESTURINGDOWN", "MOVINGLEFT", "MOVINGRIGHT"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }

    void states()
    {
        QFETCH(QString, state);
        const auto& states = m_owl->info().states;
        const auto found = std::find_if(states.begin(), states.end(), [&](const acs::State& s) {
            // State names are matched without regard to ASCII case.
            return acs::equalsIgnoringAsciiCase(s.name, u16(state));
        });
        QVERIFY(found != states.end());
        // A state must list animations, and each of them must exist.
        QVERIFY(!found->animations.empty());
        for (const std::u16string& name : found->animations)
            QVERIFY2(m_owl->findAnimation(name).has_value(),
                     qPrintable(QString::fromStdU16String(name)));
    }

    void speakingFramesHaveEveryMouth_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Speaking") << QStringLiteral("Speaking");
        QTest::newRow("RestPose") << QStringLiteral("RestPose");
    }

    void speakingFramesHaveEveryMouth()
    {
        QFETCH(QString, name);
        // Every frame of these animations must carry overlays for all seven mouth values, 0 to 6.
        // Repeats collapse in the set, so a frame with 0–5 only, or with an extra value, fails.
        for (const acs::Frame& frame : animation(name).frames) {
            std::set<int> mouths;
            for (const acs::MouthOverlay& overlay : frame.overlays) {
                mouths.insert(static_cast<int>(overlay.mouth));
                const acs::Image& image = m_data.images[overlay.imageIndex];
                // Each overlay's centre must lie inside the image it draws.
                QVERIFY(overlay.centreX < image.width && overlay.centreY < image.height);
            }
            QCOMPARE(mouths, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
        }
    }

    // The deepest idle sleeps until stopped: a certain branch back, and a way out when leaving.
    void sleepLoopsAndWakesWhenStopped()
    {
        const acs::Animation& sleep = animation(QStringLiteral("Idle3_1"));
        int loopFrame = -1;
        for (size_t i = 0; i < sleep.frames.size(); ++i) {
            for (const acs::Branch& branch : sleep.frames[i].branches) {
                // A branch taken with certainty to this frame or an earlier one is a loop that
                // never ends on its own. The last such frame found is kept.
                if (branch.probability == 100 && branch.targetFrame <= i)
                    loopFrame = static_cast<int>(i);
            }
        }
        QVERIFY(loopFrame >= 0);
        // That looping frame needs an exit, so stopping the animation can leave the loop.
        QVERIFY(sleep.frames[static_cast<size_t>(loopFrame)].exit >= 0);
    }

    void greetReturnsToRest()
    {
        const acs::Animation& greet = animation(QStringLiteral("Greet"));
        QCOMPARE(greet.transition, acs::Transition::Return);
        QCOMPARE(QString::fromStdU16String(greet.returnAnimation), QStringLiteral("RestPose"));
    }

    // Gestures stopped half-way find their way back to rest.
    void gesturesHaveExitBranches()
    {
        const acs::Animation& gesture = animation(QStringLiteral("GestureLeft"));
        // At least one frame of GestureLeft must have an exit of 0 or more.
        QVERIFY(std::any_of(gesture.frames.begin(), gesture.frames.end(),
                            [](const acs::Frame& f) { return f.exit >= 0; }));
    }

    void descriptionFileIsWindows1251WithCrLf()
    {
        QFile file(owlPath(QStringLiteral("Owl.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xD1\xEE\xE2\xE0|\xD1\xEE\xE2\xF3\r\n")); // "Сова|Сову"
        // The counts match only when every line feed is preceded by a carriage return.
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
        const QStringList lines = characters::readLines(file.fileName());
        QCOMPARE(characters::Head(lines.value(0)), QStringLiteral("Сова"));
        QCOMPARE(characters::Tail(lines.value(0)), QStringLiteral("Сову"));
        // There are two head lines, for the names and for the animations, and then 6 to 10 command
        // lines.
        QVERIFY(lines.size() >= 2 + 6 && lines.size() <= 2 + 10);
    }

    void descriptionNamesOnlyExistingAnimations()
    {
        const QStringList lines = characters::readLines(owlPath(QStringLiteral("Owl.txt")));
        QVERIFY(lines.size() >= 3);
        const characters::AnimationNames names = characters::parseAnimationLine(lines[1]);
        for (const QString& name : {names.show, names.hide, names.rest})
            QVERIFY2(m_owl->findAnimation(u16(name)).has_value(), qPrintable(name));

        // What the commands show: chains, a wait, stopping, resting, the accusative name.
        bool chained = false, waits = false, stops = false, rests = false, accusative = false;
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QString script = characters::Head(lines[i]);
            const QString caption = characters::Tail(lines[i]);
            accusative = accusative || caption.contains(QStringLiteral("%ИМЯ-В%"));
            // A command is a chain of tokens joined by '+'. A command without '+' is a single
            // token.
            const QStringList tokens =
                script.contains(u'+') ? script.split(u'+') : QStringList{script};
            chained = chained || tokens.size() > 1;
            for (const QString& token : tokens) {
                QVERIFY2(!token.isEmpty(), qPrintable(script));
                // A '$' token counts as a wait, stop or rest only inside a chain; a lone one is
                // looked up as an animation. `$5` counts as a wait because the rest of it parses
                // as a number.
                if (token.size() > 1 && token.startsWith(u'$') && tokens.size() > 1) {
                    bool number = false;
                    token.mid(1).toInt(&number);
                    waits = waits || number;
                    stops =
                        stops || token.compare(QStringLiteral("$stop"), Qt::CaseInsensitive) == 0;
                    rests =
                        rests || token.compare(QStringLiteral("$rest"), Qt::CaseInsensitive) == 0;
                    continue;
                }
                // Every other token must name an animation of the owl.
                QVERIFY2(m_owl->findAnimation(u16(token)).has_value(), qPrintable(token));
            }
        }
        // Together the commands must use chains, waits, $stop, $rest and the accusative name
        // placeholder.
        QVERIFY(chained && waits && stops && rests && accusative);
    }
};

// The test runs without a GUI application.
QTEST_GUILESS_MAIN(OwlCharacterTest)
#include "OwlCharacterTest.moc"
