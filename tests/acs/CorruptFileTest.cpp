// Corrupt character files, made by damaging a small written character: each must give an
// acs::Error with the right code and a message that names the file and the block, and never
// crash.

#include "BitStream.h"
#include "NameVerdicts.h"
#include "SampleCharacter.h"
#include "acs/ByteWriter.h"
#include "acs/CharacterFile.h"
#include "acs/Writer.h"

#include <QtTest>
#include <functional>

using acstest::Bytes;
using acstest::get32;
using acstest::put32;

namespace {

// An offset and size pair as stored in the file's locators.
struct Block
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

void put16(Bytes& b, size_t at, uint16_t v)
{
    // Writes v low byte first; `at` must leave room for two bytes.
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

size_t stringSize(const Bytes& b, size_t at)
{
    // A 32-bit unit count, then two bytes per unit plus a terminator; an empty string has no
    // terminator, so n = 4 takes 14 bytes and n = 0 takes 4.
    const uint32_t n = get32(b, at);
    return 4 + (n ? 2 * (size_t(n) + 1) : 0);
}

// Where the writer put things, found the plain way (the file is known to be valid).
struct Layout
{
    explicit Layout(const Bytes& b)
    {
        // Four 8-byte locators start at byte 4: info at 4, animation list at 12, image list at 20,
        // audio list at 28, so the header ends at 36.
        for (size_t i = 0; i < 4; ++i)
            header[i] = {get32(b, 4 + 8 * i), get32(b, 8 + 8 * i)};
        size_t at = animationList().offset + 4;
        // The animation list is a count, then for each entry a name string and its 8-byte locator;
        // the locator's offset is what is kept.
        for (uint32_t i = get32(b, at - 4); i > 0; --i) {
            at += stringSize(b, at);
            animationEntries.push_back(at);
            at += 8;
        }
        // Image entries follow the count at 12 bytes each; the first 8 hold the locator.
        for (uint32_t i = 0; i < get32(b, imageList().offset); ++i)
            imageEntries.push_back(imageList().offset + 4 + 12 * i);
    }
    Block info() const { return header[0]; }
    Block animationList() const { return header[1]; }
    Block imageList() const { return header[2]; }
    Block audioList() const { return header[3]; }
    Block animation(const Bytes& b, size_t i) const
    {
        return {get32(b, animationEntries[i]), get32(b, animationEntries[i] + 4)};
    }
    Block image(const Bytes& b, size_t i) const
    {
        return {get32(b, imageEntries[i]), get32(b, imageEntries[i] + 4)};
    }
    // Offset of the frame count in animation record i.
    size_t frameCount(const Bytes& b, size_t i) const
    {
        // An animation record starts with its name, one transition byte and a second string; the
        // 16-bit frame count comes next.
        size_t at = animation(b, i).offset;
        at += stringSize(b, at) + 1;
        return at + stringSize(b, at);
    }

    Block header[4];
    std::vector<size_t> animationEntries; // offsets of the record locators
    std::vector<size_t> imageEntries;
};

// Appends a new record for image `index` and points the image list at it.
void replaceImage(Bytes& b, const Layout& layout, size_t index, const Bytes& record)
{
    // The old record stays where it was; the entry now points at the former end of the file.
    put32(b, layout.imageEntries[index], uint32_t(b.size()));
    put32(b, layout.imageEntries[index] + 4, uint32_t(record.size()));
    b.insert(b.end(), record.begin(), record.end());
}

Bytes compressedImageRecord(uint16_t width, uint16_t height, const Bytes& stream)
{
    acs::ByteWriter out;
    // Record offsets: kind 1 at 0, width at 1, height at 3, compressed flag 1 at 5, data size at
    // 6, data from 10; the patches below rely on these.
    out.u8(1);
    out.u16(width);
    out.u16(height);
    out.u8(1);
    out.u32(uint32_t(stream.size()));
    out.bytes(stream);
    // Two zero 32-bit words close the record.
    out.u32(0);
    out.u32(0);
    return out.take();
}

using Patch = std::function<void(Bytes&, const Layout&)>;
using Change = std::function<void(acs::CharacterData&)>;

} // namespace

// Registered so the std::function types, the enum and the limits can sit in QTest data columns.
Q_DECLARE_METATYPE(Patch)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(acs::ErrorCode)
Q_DECLARE_METATYPE(acs::ReadLimits)

class CorruptFileTest : public QObject
{
    Q_OBJECT

private slots:
    void corruptFiles_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Patch>("patch");
        QTest::addColumn<acs::ErrorCode>("code");
        QTest::addColumn<QString>("where"); // the block the message names

        // A no-op change for rows that keep the sample character as it is.
        const Change sample = [](acs::CharacterData&) {};
        const auto row = [&](const char* name, const Patch& patch, acs::ErrorCode code,
                             const char* where, const Change& change = {}) {
            QTest::newRow(name) << (change ? change : sample) << patch << code
                                << QString::fromUtf8(where);
        };

        // A file cut short inside each top-level block.
        const auto truncateIn = [](Block (Layout::*block)() const) {
            return [block](Bytes& b, const Layout& l) {
                // Cuts the file halfway into the block: a block at 100 of size 40 leaves 120
                // bytes.
                b.resize((l.*block)().offset + (l.*block)().size / 2);
            };
        };
        row("truncated in character info", truncateIn(&Layout::info), acs::ErrorCode::OutOfBounds,
            "character info");
        row("truncated in animation list", truncateIn(&Layout::animationList),
            acs::ErrorCode::OutOfBounds, "animation list");
        row("truncated in image list", truncateIn(&Layout::imageList), acs::ErrorCode::OutOfBounds,
            "image list");
        row("truncated in audio list", truncateIn(&Layout::audioList), acs::ErrorCode::OutOfBounds,
            "audio list");
        // 20 bytes stop inside the locator table that needs 36, so the code is Truncated, not
        // OutOfBounds.
        row(
            "header cut short", [](Bytes& b, const Layout&) { b.resize(20); },
            acs::ErrorCode::Truncated, "header");

        // Blocks whose locator is one byte short: reads must stop at the block's end.
        const auto shorten = [](size_t (*locatorAt)(const Bytes&, const Layout&)) {
            return [locatorAt](Bytes& b, const Layout& l) {
                // Each locator keeps the block's size 4 bytes after its offset.
                const size_t at = locatorAt(b, l) + 4;
                put32(b, at, get32(b, at) - 1);
            };
        };
        // 4 and 20 are the info and image list locators in the header.
        row("character info one byte short",
            shorten([](const Bytes&, const Layout&) -> size_t { return 4; }),
            acs::ErrorCode::Truncated, "character info");
        row("image list one byte short",
            shorten([](const Bytes&, const Layout&) -> size_t { return 20; }),
            acs::ErrorCode::Truncated, "image list");
        // Animation 0 is named Show in the sample; the message must carry the index and the quoted
        // name.
        row("animation record one byte short",
            shorten([](const Bytes&, const Layout& l) { return l.animationEntries[0]; }),
            acs::ErrorCode::Truncated, "animation 0 \"Show\"");
        row("image record one byte short",
            shorten([](const Bytes&, const Layout& l) { return l.imageEntries[1]; }),
            acs::ErrorCode::Truncated, "image 1");
        // A block one byte longer than what its reader consumes must be refused as trailing bytes.
        row(
            "character info one byte long",
            [](Bytes& b, const Layout&) { put32(b, 8, get32(b, 8) + 1); },
            acs::ErrorCode::TrailingBytes, "character info");

        row(
            "bad signature", [](Bytes& b, const Layout&) { b[0] ^= 1; },
            acs::ErrorCode::BadSignature, "header");
        row(
            "locator outside the file",
            [](Bytes& b, const Layout&) { put32(b, 20, uint32_t(b.size())); },
            acs::ErrorCode::OutOfBounds, "image list");
        // 0xFFFFFFF0 + 0x20 is 0x100000010, which wraps to 0x10 in 32 bits and would look like a
        // small block inside the file.
        row(
            "locator overflowing 32 bits",
            [](Bytes& b, const Layout&) {
                put32(b, 28, 0xFFFFFFF0);
                put32(b, 32, 0x20);
            },
            acs::ErrorCode::OutOfBounds, "audio list");
        row(
            "string without terminator",
            [](Bytes& b, const Layout& l) {
                // The first entry's name: its terminator sits 2n bytes after the 4-byte count, so
                // this needs a non-empty name.
                const size_t at = l.animationList().offset + 4;
                b[at + 4 + 2 * get32(b, at)] = 'X';
            },
            acs::ErrorCode::BadValue, "animation list");
        // 0x1000001 units overrun the block too, yet the expected code is LimitExceeded, so the
        // limit is checked first; 0x10000 below only runs past the block.
        row(
            "string too long",
            [](Bytes& b, const Layout& l) { put32(b, l.animationList().offset + 4, 0x1000001); },
            acs::ErrorCode::LimitExceeded, "animation list");
        row(
            "string past the block",
            [](Bytes& b, const Layout& l) { put32(b, l.animationList().offset + 4, 0x10000); },
            acs::ErrorCode::Truncated, "animation list");
        // A count of 0xFFFFFFFF with few bytes left must stop at the block's end.
        row(
            "animation count beyond the block",
            [](Bytes& b, const Layout& l) { put32(b, l.animationList().offset, 0xFFFFFFFF); },
            acs::ErrorCode::Truncated, "animation list");
        row(
            "image count beyond the block",
            [](Bytes& b, const Layout& l) { put32(b, l.imageList().offset, 0x10000000); },
            acs::ErrorCode::Truncated, "image list");
        row(
            "zero frames", [](Bytes& b, const Layout& l) { put16(b, l.frameCount(b, 1), 0); },
            acs::ErrorCode::EmptyAnimation, "animation 1 \"Blink\"");
        row(
            "the older format's container",
            [](Bytes& b, const Layout&) {
                const uint8_t compoundDocument[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
                // Overwrites the first 8 bytes with another container's signature, which the
                // reader must report as the older format.
                std::copy(std::begin(compoundDocument), std::end(compoundDocument), b.begin());
            },
            acs::ErrorCode::OlderFormat, "header");
        row(
            "frame count beyond the block",
            [](Bytes& b, const Layout& l) { put16(b, l.frameCount(b, 0), 0xFFFF); },
            acs::ErrorCode::Truncated, "animation 0");
        row(
            "transition type 3",
            [](Bytes& b, const Layout& l) {
                // The byte right after the name is the transition type.
                const size_t at = l.animation(b, 2).offset;
                b[at + stringSize(b, at)] = 3;
            },
            acs::ErrorCode::BadValue, "animation 2 \"Empty\"");
        row(
            "overlay mouth above 6",
            [](Bytes& b, const Layout& l) { b[l.frameCount(b, 0) + 2 + 10] = 7; },
            acs::ErrorCode::BadValue, "animation 0",
            [](acs::CharacterData& c) {
                acs::Frame frame;
                frame.overlays = {{acs::Mouth::Narrow, false, 0, 0, 0, 0, 0}};
                c.animations[0].frames = {frame};
            });
        row(
            "image kind 2", [](Bytes& b, const Layout& l) { b[l.image(b, 0).offset] = 2; },
            acs::ErrorCode::BadValue, "image 0");
        row(
            "compression flag 2",
            [](Bytes& b, const Layout& l) { b[l.image(b, 2).offset + 5] = 2; },
            acs::ErrorCode::BadValue, "image 2");
        row(
            "image too large",
            [](Bytes& b, const Layout& l) {
                // A 65535 by 65535 image must fail on the size limit.
                put16(b, l.image(b, 0).offset + 1, 0xFFFF);
                put16(b, l.image(b, 0).offset + 3, 0xFFFF);
            },
            acs::ErrorCode::LimitExceeded, "image 0");
        row(
            "bad compressed container",
            [](Bytes& b, const Layout& l) { b[l.image(b, 1).offset + 10] = 1; },
            acs::ErrorCode::BadCompression, "image 1");
        row(
            "overlong back-reference",
            [](Bytes& b, const Layout& l) {
                // A 1x1 image whose copy reaches 5 back with only one byte written.
                const Bytes stream =
                    acstest::Stream().literal(1).nearCopy(5, 0, 0).end().container();
                replaceImage(b, l, 4, compressedImageRecord(1, 1, stream));
            },
            acs::ErrorCode::BadCompression, "image 4");
        row(
            "copy past the image",
            [](Bytes& b, const Layout& l) {
                // A copy longer than the 1x1 image's pixels.
                const Bytes stream =
                    acstest::Stream().literal(1).nearCopy(1, 3, 0).end().container();
                replaceImage(b, l, 4, compressedImageRecord(1, 1, stream));
            },
            acs::ErrorCode::BadCompression, "image 4");
        row(
            "image data stops short",
            [](Bytes& b, const Layout& l) {
                // One literal for a 2x2 image leaves the data short of its pixels.
                const Bytes stream = acstest::Stream().literal(1).end().container();
                replaceImage(b, l, 4, compressedImageRecord(2, 2, stream));
            },
            acs::ErrorCode::BadCompression, "image 4");
        row(
            "bad region header",
            [](Bytes& b, const Layout& l) {
                // Raw 3x4 image: 10 bytes of fields, 4x4 pixels, 8 bytes of region sizes.
                b[l.image(b, 4).offset + 10 + 16 + 8] = 31;
            },
            acs::ErrorCode::BadRegion, "image 4 region", [](acs::CharacterData&) {});
        row(
            "character size too large",
            [](Bytes& b, const Layout& l) {
                // minor, major, localized locator, GUID: the size follows at 28.
                put16(b, l.info().offset + 28, 0xFFFF);
                put16(b, l.info().offset + 30, 0xFFFF);
            },
            acs::ErrorCode::LimitExceeded, "character info");
        row(
            "palette of 257 colours",
            [](Bytes& b, const Layout& l) { put32(b, l.info().offset + 41, 257); },
            acs::ErrorCode::BadValue, "character info",
            [](acs::CharacterData& c) {
                // Without voice or balloon the palette count sits at info offset 41, where the
                // patch writes 257.
                c.info.flags = acs::BalloonOff;
                c.info.voice.reset();
                c.info.balloon.reset();
            });
    }
    void corruptFiles()
    {
        QFETCH(Change, change);
        QFETCH(Patch, patch);
        QFETCH(acs::ErrorCode, code);
        QFETCH(QString, where);
        acs::CharacterData character = acstest::sampleCharacter();
        // The row's change edits the sample before writing; the patch then damages the written
        // bytes.
        change(character);
        // Raw images keep image 4's region at a known place for the region row.
        const bool raw = QByteArray(QTest::currentDataTag()) == "bad region header";
        // Only the region row is written with raw images.
        Bytes bytes = acs::writeCharacter(character, {!raw});
        // Layout(bytes) is built before the patch runs, so its offsets describe the valid file
        // even as the patch changes it.
        patch(bytes, Layout(bytes));
        // The catalogue's name-only read takes exactly the files that open takes.
        QCOMPARE(acstest::nameOnlyVerdict(bytes, 0x0409), acstest::openVerdict(bytes, 0x0409));
        try {
            acs::CharacterFile::fromBytes(bytes, "corrupt.acs").readAll();
            QFAIL("no error");
        } catch (const acs::Error& error) {
            // A wrong code fails with the message shown; the message checks below then require the
            // file name, the block and an offset.
            QVERIFY2(error.code() == code, error.what());
            // For people: the file, the block and the place.
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.startsWith(QStringLiteral("corrupt.acs: ") + where), error.what());
            QVERIFY2(message.contains(QStringLiteral("offset")), error.what());
        }
    }

    // A reader given tighter limits refuses what the defaults take.
    void callerLimits_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<acs::ReadLimits>("limits");
        QTest::addColumn<QString>("where");

        const Change sample = [](acs::CharacterData&) {};
        acs::ReadLimits strings;
        strings.maxStringUnits = 12; // the balloon's font face has 13
        QTest::newRow("string") << sample << strings << "character info";
        acs::ReadLimits canvas;
        // The sample's 24x16 canvas needs 384 bytes, one over this limit, so character info fails.
        canvas.maxImageBytes = 24 * 16 - 1;
        QTest::newRow("canvas") << sample << canvas << "character info";
        acs::ReadLimits image;
        image.maxImageBytes = 100; // image 0 has 24 × 16 bytes
        // Shrinking the character to 8x8 keeps its canvas under 100 bytes, so the first failure
        // moves to image 0.
        QTest::newRow("image") << Change([](acs::CharacterData& c) {
            c.info.width = c.info.height = 8;
        }) << image << "image 0";
    }
    void callerLimits()
    {
        QFETCH(Change, change);
        QFETCH(acs::ReadLimits, limits);
        QFETCH(QString, where);
        acs::CharacterData character = acstest::sampleCharacter();
        change(character);
        const Bytes bytes = acs::writeCharacter(character);
        // Reads once with default limits to show they take the file, so the error below comes from
        // the tighter limits alone.
        acs::CharacterFile::fromBytes(bytes).readAll();
        // Name-only and full reads must agree under the same limits.
        QCOMPARE(acstest::nameOnlyVerdict(bytes, 0x0409, limits),
                 acstest::openVerdict(bytes, 0x0409, limits));
        try {
            acs::CharacterFile::fromBytes(bytes, "limited.acs", limits).readAll();
            QFAIL("no error");
        } catch (const acs::Error& error) {
            QVERIFY2(error.code() == acs::ErrorCode::LimitExceeded, error.what());
            QVERIFY2(QString::fromUtf8(error.what()).startsWith("limited.acs: " + where),
                     error.what());
        }
    }

    void missingFileNamesTheFile()
    {
        try {
            // A path that does not exist must fail with CannotRead and name that path.
            acs::CharacterFile::open("no-such-character.acs");
            QFAIL("no error");
        } catch (const acs::Error& error) {
            QCOMPARE(error.code(), acs::ErrorCode::CannotRead);
            QVERIFY2(QString::fromUtf8(error.what()).contains("no-such-character.acs"),
                     error.what());
        }
    }

    void everyTruncationFailsCleanly()
    {
        // No prefix of a small file opens: each throws acs::Error for a short file or a block
        // outside it, and nothing else.
        const Bytes bytes = acs::writeCharacter(acstest::sampleCharacter());
        // Prefix sizes 0, 7, 14 and so on, up to the last one below the full size.
        for (size_t size = 0; size < bytes.size(); size += 7) {
            try {
                acs::CharacterFile::fromBytes(Bytes(bytes.begin(), bytes.begin() + ptrdiff_t(size)))
                    .readAll();
                QFAIL(
                    qPrintable(QStringLiteral("prefix of %1 bytes read without error").arg(size)));
            } catch (const acs::Error& error) {
                // Any other acs::ErrorCode fails here.
                QVERIFY2(error.code() == acs::ErrorCode::Truncated ||
                             error.code() == acs::ErrorCode::OutOfBounds,
                         error.what());
            }
        }
    }
};

QTEST_GUILESS_MAIN(CorruptFileTest)
#include "CorruptFileTest.moc"
