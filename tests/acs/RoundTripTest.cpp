// Writer → reader round trips, the localized-field rule and lazy reading.

#include "SampleCharacter.h"
#include "acs/CharacterFile.h"
#include "acs/Writer.h"

#include <QtTest>
#include <functional>

using Change = std::function<void(acs::CharacterData&)>;
// Registers Change so that a std::function can be a QTest data column.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(std::vector<acs::LocalizedInfo>)

class RoundTripTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("compressed");
        // Each Change edits the sample before it is written; none leaves it as it is.
        const Change none = [](acs::CharacterData&) {};
        QTest::newRow("compressed images") << none << true;
        QTest::newRow("raw images") << none << false;
        QTest::newRow("no voice, no balloon, no tray icon") << Change([](acs::CharacterData& c) {
            // The flags are set to match the removed voice and balloon, since the writer refuses a
            // voice flag without voice info.
            c.info.flags = acs::VoiceOff | acs::BalloonOff;
            c.info.voice.reset();
            c.info.balloon.reset();
            c.info.trayIcon.reset();
        }) << true;
        QTest::newRow("voice without extra")
            << Change([](acs::CharacterData& c) { c.info.voice->extra.reset(); }) << true;
        QTest::newRow("empty strings") << Change([](acs::CharacterData& c) {
            c.info.balloon->fontFace.clear();
            c.info.voice->extra->style.clear();
            c.info.localized = {{0x0409, u"", u"", u""}};
            c.info.states = {{u"", {u""}}, {u"EMPTY", {}}};
            c.animations[0].returnAnimation.clear();
        }) << true;
        QTest::newRow("no states, languages, sounds or images")
            << Change([](acs::CharacterData& c) {
                   c.info.states.clear();
                   c.info.localized.clear();
                   // The tray icon is replaced by a default-constructed one rather than removed.
                   c.info.trayIcon = acs::TrayIcon{};
                   c.sounds.clear();
                   c.images.clear();
               })
            << false;
        QTest::newRow("short palette, surrogate pair") << Change([](acs::CharacterData& c) {
            // 255 palette entries instead of a full table, and a name that needs a UTF-16
            // surrogate pair.
            c.info.palette.resize(255);
            c.info.localized[0].name = u"Sample \U0001F600";
        }) << true;
        QTest::newRow("only kind-0 and tiny images") << Change([](acs::CharacterData& c) {
            acs::Image none;
            none.present = false;
            c.images = {none, acstest::patternImage(1, 1, 0), acstest::patternImage(1, 5, 9),
                        acstest::patternImage(6, 1, 9), none};
        }) << true;
    }
    void roundTrip()
    {
        QFETCH(Change, change);
        QFETCH(bool, compressed);
        acs::CharacterData original = acstest::sampleCharacter();
        change(original);
        // The braced option's first member chooses compressed or raw image data; fromBytes parses
        // the result, and readAll must give back data equal to the edited original.
        const auto bytes = acs::writeCharacter(original, {compressed});
        const auto file = acs::CharacterFile::fromBytes(bytes, "sample.acs");
        QCOMPARE(file.readAll(), original);
    }

    void regionsAreComputedFromPixels()
    {
        // A hollow square: rows with two runs between full rows, in merged bands.
        acs::Image image;
        image.width = 4;
        image.height = 4;
        // Pixel value 0 marks the hole: a 4×4 ring of 1s around a 2×2 centre.
        image.pixels = {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1};
        // Read as left, top, right and bottom with exclusive right and bottom edges: row 0 whole,
        // then rows 1 and 2, which share the same two runs, merged into one band at columns 0 and
        // 3, then row 3 whole.
        const std::vector<acs::RegionRect> expected = {
            {0, 0, 4, 1}, {0, 1, 1, 3}, {3, 1, 4, 3}, {0, 3, 4, 4}};
        QCOMPARE(acs::computeRegion(image, 0), expected);

        acs::CharacterData c = acstest::sampleCharacter();
        c.images = {image};
        c.images[0].region.clear(); // ignored by the writer
        // The region read back must equal the one computed from the pixels.
        const auto back = acs::CharacterFile::fromBytes(acs::writeCharacter(c)).readImage(0);
        QCOMPARE(back.region, expected);
    }

    void writerRefusesWhatCannotBeStored_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("problem");
        QTest::newRow("pixels do not fit the size")
            << Change([](acs::CharacterData& c) { c.images[1].pixels.pop_back(); })
            << "image 1 has";
        QTest::newRow("voice flag without voice")
            << Change([](acs::CharacterData& c) { c.info.voice.reset(); }) << "no voice info";
        QTest::newRow("mouth 7") << Change([](acs::CharacterData& c) {
            c.animations[0].frames[1].overlays[0].mouth = static_cast<acs::Mouth>(7);
        }) << "mouth overlay 7";
        QTest::newRow("300 branches")
            << Change([](acs::CharacterData& c) { c.animations[0].frames[0].branches.resize(300); })
            << "branches";
    }
    void writerRefusesWhatCannotBeStored()
    {
        QFETCH(Change, change);
        QFETCH(QString, problem);
        acs::CharacterData c = acstest::sampleCharacter();
        change(c);
        try {
            acs::writeCharacter(c);
            QFAIL("no error");
        } catch (const acs::Error& error) {
            // Only a substring of the message is matched, so each row names its problem without
            // pinning the full wording.
            QVERIFY2(QString::fromUtf8(error.what()).contains(problem), error.what());
        }
    }

    // Real files hold animations without frames; such a file is written as it was: the
    // animation is listed by name and reading it says it has none.
    void animationWithoutFramesIsKept()
    {
        acs::CharacterData c = acstest::sampleCharacter();
        c.animations[1].frames.clear();
        const auto file = acs::CharacterFile::fromBytes(acs::writeCharacter(c));
        QCOMPARE(file.animations().size(), c.animations.size());
        QVERIFY(file.animations()[1].name == c.animations[1].name);
        try {
            file.readAnimation(1);
            QFAIL("an animation without frames was read");
        } catch (const acs::Error& error) {
            QCOMPARE(error.code(), acs::ErrorCode::EmptyAnimation);
        }
        QCOMPARE(file.readAnimation(0).frames.size(), c.animations[0].frames.size());
    }

    void languageSelection_data()
    {
        using Entries = std::vector<acs::LocalizedInfo>;
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        const Entries entries = {
            {0x0409, u"US", u"", u""},        {0x0419, u"", u"", u""}, {0x0819, u"RU-MD", u"", u""},
            {0x0809, u"UK", u"", u""},        {0x0C09, u"", u"", u""}, {0x0407, u"DE", u"", u""},
            {0x0407, u"DE second", u"", u""},
        };
        QTest::newRow("exact id") << entries << 0x0409 << "US";
        QTest::newRow("first of two exact") << entries << 0x0407 << "DE";
        // 0x0419's own name is empty, so 0x0819, which shares its primary language, supplies it.
        QTest::newRow("exact but empty: same primary language") << entries << 0x0419 << "RU-MD";
        // 0x1009 has no entry; 0x0409, 0x0809 and 0x0C09 share its primary language 0x009, and the
        // last of them with a non-empty name, UK, wins over US, while 0x0C09's empty name is
        // passed over.
        QTest::newRow("same primary language, last one") << entries << 0x1009 << "UK";
        QTest::newRow("exact empty English: last English") << entries << 0x0C09 << "UK";
        QTest::newRow("unknown language: last English") << entries << 0x040C << "UK";
        // With no English entry, or no entries at all, the result is an empty string rather than
        // an error.
        QTest::newRow("no English") << Entries{{0x0407, u"DE", u"", u""}} << 0x040C << "";
        QTest::newRow("nothing at all") << Entries{} << 0x0409 << "";
    }
    void languageSelection()
    {
        QFETCH(std::vector<acs::LocalizedInfo>, entries);
        QFETCH(int, language);
        QFETCH(QString, expected);
        const auto name =
            acs::chooseLocalized(entries, uint16_t(language), acs::LocalizedField::Name);
        QCOMPARE(QString::fromStdU16String(name), expected);
    }

    void localizedFieldsAreChosenSeparately()
    {
        const auto file =
            acs::CharacterFile::fromBytes(acs::writeCharacter(acstest::sampleCharacter()));
        QCOMPARE(QString::fromStdU16String(file.name(0x0419)), QStringLiteral("Образец"));
        // The Russian entry has no description: the last English one is used.
        QCOMPARE(QString::fromStdU16String(file.description(0x0419)),
                 QStringLiteral("A sample character"));
        QCOMPARE(QString::fromStdU16String(file.extra(0x0809)), QStringLiteral("Hello~~Bye"));
    }

    void animationsAreFoundIgnoringAsciiCase()
    {
        const auto file =
            acs::CharacterFile::fromBytes(acs::writeCharacter(acstest::sampleCharacter()));
        QCOMPARE(file.findAnimation(u"show"), std::optional<size_t>(0));
        QCOMPARE(file.findAnimation(u"BLINK"), std::optional<size_t>(1));
        QCOMPARE(file.findAnimation(u"Blin"), std::nullopt);
        QVERIFY(!acs::equalsIgnoringAsciiCase(u"Ä", u"ä")); // ASCII letters only
    }

    void openingReadsNoImageData()
    {
        // Every image record overwritten with garbage: opening and naming still work, reading
        // an image fails.
        const acs::CharacterData sample = acstest::sampleCharacter();
        auto bytes = acs::writeCharacter(sample);
        // Image list entries start after a 4-byte count and take 12 bytes each, the first 4
        // holding the image's offset and the next 4 its size; entry 2 sits at listOffset + 28.
        const auto entryOffset = [&](uint32_t listOffset, size_t i) {
            return listOffset + 4 + 12 * i;
        };
        // Little-endian 32-bit read from the file bytes.
        const auto u32 = [&](size_t at) {
            return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                   uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
        };
        // The header's image-list locator sits at byte 20.
        const uint32_t imageList = u32(20);
        for (size_t i = 0; i < sample.images.size(); ++i) {
            const uint32_t at = u32(entryOffset(imageList, i));
            const uint32_t size = u32(entryOffset(imageList, i) + 4);
            std::fill_n(bytes.begin() + at, size, uint8_t(0xEE));
        }
        const auto file = acs::CharacterFile::fromBytes(bytes);
        QCOMPARE(QString::fromStdU16String(file.name(0x0409)), QStringLiteral("Sample"));
        // Animations read back equal to the sample's first one, so only image data was touched.
        QCOMPARE(file.readAnimation(0), sample.animations[0]);
        QVERIFY_THROWS_EXCEPTION(acs::Error, file.readImage(0));
    }

    void utf8Conversion()
    {
        QCOMPARE(acs::toUtf8(u"Джинн"), std::string("Джинн"));
        QCOMPARE(acs::fromUtf8("Колобок \xF0\x9F\x98\x80"), std::u16string(u"Колобок \U0001F600"));
        // An overlong two-byte sequence gives one replacement character per byte, and the b after
        // it is still decoded.
        QCOMPARE(acs::fromUtf8("a\xC0\xAF"
                               "b"),
                 std::u16string(u"a\uFFFD\uFFFD"
                                "b"));
        // A lone high surrogate becomes the three UTF-8 bytes of the replacement character.
        QCOMPARE(acs::toUtf8(std::u16string(1, char16_t(0xD800))), std::string("\xEF\xBF\xBD"));
    }
};

QTEST_GUILESS_MAIN(RoundTripTest)
#include "RoundTripTest.moc"
