/*
 * Parses character.json text into character data plus the raw image and sound lists, checking each
 * value it reads and stopping at the first bad one with a FolderError that says where it is. Entry
 * wraps one JSON object with a dotted path such as character.animations[3].frames[2], and every
 * typed getter goes through value(), so a missing or wrong value is always reported with its
 * place. readManifest checks formatVersion first, then reads the character's settings, voice,
 * balloon, tray icon, languages and states, then animations with their frames, checking image and
 * frame indices against list lengths. Return names are checked only once all animations are read,
 * since one may name a later one. Image and sound entries are only shape-checked and returned as
 * they stand; their files are not loaded here.
 */
#include "ManifestReader.h"

#include "CharacterFolder.h"
#include "acs/CharacterFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tool::folder {
namespace {

// A palette longer than this is refused before any of its colours is parsed.
constexpr size_t MaxColours = 256;

// One object of the manifest with where it is ("animations[3] \"Wave\" frames[2]"), so that
// every value read from it can be named in a message.
class Entry
{
public:
    // where is the path used in every message about this object; element extends it with '.' and a
    // key for child objects.
    Entry(QJsonObject object, QString where)
        : m_object(std::move(object)), m_where(std::move(where))
    {
    }

    // Throws, never returns. An empty key names the object itself; otherwise the key is appended,
    // giving messages such as "character.json: character.animations[0].frames[1].duration:
    // missing".
    [[noreturn]] void fail(const QString& key, const QString& problem) const
    {
        const QString place = key.isEmpty() ? m_where : m_where + QLatin1Char('.') + key;
        throw FolderError(QStringLiteral("%1: %2: %3").arg(ManifestName, place, problem));
    }
    // has tests presence only: a key present with null counts as present, and the typed getters
    // then refuse the null.
    bool has(const char* key) const { return m_object.contains(QLatin1String(key)); }
    QJsonValue value(const char* key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // QJsonObject::value gives an undefined value only for an absent key, so a present null
        // passes here and is refused by the getter that called.
        if (value.isUndefined())
            fail(QLatin1String(key), QStringLiteral("missing"));
        return value;
    }
    int64_t integer(const char* key, int64_t min, int64_t max) const
    {
        const QJsonValue v = value(key);
        // A non-number becomes NaN, which fails every comparison below, so one test covers wrong
        // types, values out of range and fractions: 3.5 fails the trunc test, 70000 for a uint16_t
        // fails the maximum.
        const double number = v.isDouble() ? v.toDouble() : std::nan("");
        // In range before the conversion, which is undefined for a double beyond int64_t.
        if (!(number >= double(min) && number <= double(max)) || std::trunc(number) != number)
            fail(QLatin1String(key),
                 QStringLiteral("must be a whole number from %1 to %2").arg(min).arg(max));
        return int64_t(number);
    }
    template <typename T> T number(const char* key) const
    {
        // The range comes from T: number<uint8_t> accepts 0 to 255 and number<int16_t> accepts
        // -32768 to 32767.
        return T(integer(key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
    QString string(const char* key) const
    {
        const QJsonValue v = value(key);
        if (!v.isString())
            fail(QLatin1String(key), QStringLiteral("must be a text"));
        return v.toString();
    }
    std::u16string text(const char* key) const { return string(key).toStdU16String(); }
    bool boolean(const char* key) const
    {
        const QJsonValue v = value(key);
        if (!v.isBool())
            fail(QLatin1String(key), QStringLiteral("must be true or false"));
        return v.toBool();
    }
    QJsonArray array(const char* key) const
    {
        const QJsonValue v = value(key);
        if (!v.isArray())
            fail(QLatin1String(key), QStringLiteral("must be a list"));
        return v.toArray();
    }
    // object and item both go through element, which refuses anything but an object and extends
    // the path with the key or key[index].
    Entry object(const char* key) const { return element(value(key), QLatin1String(key)); }
    // Element `index` of list `key`, an object.
    Entry item(const char* key, const QJsonArray& list, qsizetype index) const
    {
        // The path part is key[index], such as frames[2]; callers pass list as the array they read
        // from key and index below its size.
        return element(list[index], QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(index));
    }
    acs::Guid guid(const char* key) const
    {
        const auto guid = parseGuid(string(key));
        if (!guid)
            fail(QLatin1String(key),
                 QStringLiteral("must be a GUID like {01234567-89ab-cdef-0123-456789abcdef}"));
        return *guid;
    }
    acs::Rgb color(const char* key) const
    {
        const auto colour = parseColor(string(key));
        if (!colour)
            fail(QLatin1String(key), QStringLiteral("must be a colour like #1a2b3c"));
        return *colour;
    }
    // "MAJOR.MINOR"
    std::pair<uint16_t, uint16_t> version(const char* key) const
    {
        // Exactly two parts separated by one dot, each fitting a uint16_t: "2.1" gives {2, 1},
        // while "2", "2.1.0" and "2.70000" fail.
        const QStringList parts = string(key).split(QLatin1Char('.'));
        bool majorOk = false;
        bool minorOk = false;
        const uint major = parts.value(0).toUShort(&majorOk);
        const uint minor = parts.value(1).toUShort(&minorOk);
        if (parts.size() != 2 || !majorOk || !minorOk)
            fail(QLatin1String(key), QStringLiteral("must be a version like 2.1"));
        return {uint16_t(major), uint16_t(minor)};
    }
    uint16_t language(const char* key) const
    {
        bool ok = false;
        // Base 0 lets toUInt read "0x0409" as hex and plain digits as decimal; anything above
        // 0xFFFF is refused.
        const uint id = string(key).toUInt(&ok, 0);
        if (!ok || id > 0xFFFF)
            fail(QLatin1String(key), QStringLiteral("must be a language id like 0x0409"));
        return uint16_t(id);
    }
    const QString& where() const { return m_where; }

private:
    Entry element(const QJsonValue& value, const QString& key) const
    {
        if (!value.isObject())
            fail(key, QStringLiteral("must be an object"));
        return {value.toObject(), m_where + QLatin1Char('.') + key};
    }

    QJsonObject m_object;
    QString m_where;
};

// Matches the text exactly, case included, against name(value) for each value in all; without a
// match the message lists every accepted name. fail is [[noreturn]], so nothing is returned after
// it.
template <typename Enum, size_t N>
Enum named(const Entry& entry, const char* key, const char* (*name)(Enum), const Enum (&all)[N])
{
    const QString text = entry.string(key);
    for (const Enum value : all) {
        if (text == QLatin1String(name(value)))
            return value;
    }
    QStringList names;
    for (const Enum value : all)
        names << QLatin1String(name(value));
    entry.fail(QLatin1String(key),
               QStringLiteral("\"%1\" is none of %2").arg(text, names.join(QStringLiteral(", "))));
}

acs::VoiceInfo readVoice(const Entry& json)
{
    // The extra fields are read only when "language" is present, and then dialect, gender, age and
    // style are all required.
    acs::VoiceInfo voice{json.guid("engine"), json.guid("mode"), json.number<uint32_t>("speed"),
                         json.number<uint16_t>("pitch"), std::nullopt};
    if (json.has("language"))
        voice.extra = acs::VoiceInfo::Extra{json.language("language"), json.text("dialect"),
                                            json.number<uint16_t>("gender"),
                                            json.number<uint16_t>("age"), json.text("style")};
    return voice;
}

acs::BalloonInfo readBalloon(const Entry& json)
{
    return {json.number<uint8_t>("lines"),
            json.number<uint8_t>("charactersPerLine"),
            json.color("text"),
            json.color("background"),
            json.color("border"),
            json.text("font"),
            json.number<int32_t>("fontHeight"),
            json.number<int32_t>("fontWeight"),
            json.boolean("italic"),
            json.number<uint8_t>("fontFlag")};
}

// With AbortOnBase64DecodingErrors a character outside the base64 alphabet makes decoding fail
// instead of being skipped.
QByteArray base64(const Entry& json, const char* key)
{
    const auto decoded = QByteArray::fromBase64Encoding(json.string(key).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        json.fail(QLatin1String(key), QStringLiteral("must be base64"));
    return *decoded;
}

std::vector<uint8_t> toBytes(const QByteArray& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// frameCount is the length of the enclosing animation, so a branch may target any of its frames,
// earlier or later, but none past the end.
acs::Frame readFrame(const Entry& json, size_t frameCount, size_t imageCount)
{
    acs::Frame frame;
    frame.duration = json.number<uint16_t>("duration");
    if (json.has("sound"))
        frame.sound = uint16_t(json.integer("sound", 0, acs::NoSound - 1));
    if (json.has("exit")) {
        // exit takes two forms: the text "end" for ExitEnd, or a frame number from 0 to 32767.
        if (json.value("exit").isString()) {
            if (json.string("exit") != QLatin1String("end"))
                json.fail(QStringLiteral("exit"),
                          QStringLiteral("must be a frame number or \"end\""));
            frame.exit = acs::ExitEnd;
        } else {
            frame.exit = int16_t(json.integer("exit", 0, std::numeric_limits<int16_t>::max()));
        }
    }
    // Shared by images and mouths: the index must be below the length of the manifest's images
    // list, which counts null and size-only entries because they keep their positions.
    const auto checkImage = [&](const Entry& entry) {
        const auto index =
            uint32_t(entry.integer("image", 0, std::numeric_limits<uint32_t>::max()));
        if (index >= imageCount)
            entry.fail(
                QStringLiteral("image"),
                QStringLiteral("no image %1 (the images list has %2)").arg(index).arg(imageCount));
        return index;
    };
    const QJsonArray images = json.array("images");
    for (qsizetype i = 0; i < images.size(); ++i) {
        const Entry image = json.item("images", images, i);
        frame.images.push_back(
            {checkImage(image), image.number<int16_t>("x"), image.number<int16_t>("y")});
    }
    if (json.has("branches")) {
        const QJsonArray branches = json.array("branches");
        // Each probability is 0 to 100 and their sum over the frame's branches may not pass 100:
        // 60 and 50 fail with a total of 110.
        unsigned total = 0;
        for (qsizetype i = 0; i < branches.size(); ++i) {
            const Entry branch = json.item("branches", branches, i);
            const auto target = branch.number<uint16_t>("frame");
            if (target >= frameCount)
                branch.fail(QStringLiteral("frame"),
                            QStringLiteral("no frame %1 (the animation has %2)")
                                .arg(target)
                                .arg(frameCount));
            const auto probability = uint16_t(branch.integer("probability", 0, 100));
            total += probability;
            frame.branches.push_back({target, probability});
        }
        if (total > 100)
            json.fail(QStringLiteral("branches"),
                      QStringLiteral("the probabilities add up to %1, more than 100").arg(total));
    }
    if (json.has("mouths")) {
        // The accepted mouth names are the ones mouthName gives for these seven values.
        static const acs::Mouth mouths[] = {
            acs::Mouth::Closed, acs::Mouth::Wide1,  acs::Mouth::Wide2, acs::Mouth::Wide3,
            acs::Mouth::Wide4,  acs::Mouth::Medium, acs::Mouth::Narrow};
        const QJsonArray overlays = json.array("mouths");
        for (qsizetype i = 0; i < overlays.size(); ++i) {
            const Entry overlay = json.item("mouths", overlays, i);
            frame.overlays.push_back(
                {named(overlay, "mouth", mouthName, mouths), overlay.boolean("replace"),
                 checkImage(overlay), overlay.number<int16_t>("x"), overlay.number<int16_t>("y"),
                 overlay.number<uint16_t>("centreX"), overlay.number<uint16_t>("centreY")});
        }
    }
    return frame;
}

acs::Animation readAnimation(const Entry& json, size_t imageCount)
{
    // The accepted transition names are the ones transitionName gives for these three values.
    static const acs::Transition transitions[] = {
        acs::Transition::Return, acs::Transition::ExitBranches, acs::Transition::None};
    acs::Animation animation;
    animation.name = json.text("name");
    animation.transition = named(json, "transition", transitionName, transitions);
    if (json.has("return"))
        animation.returnAnimation = json.text("return");
    // An animation without frames is kept, as real files have them: it is listed and never
    // played (`check` notes it).
    const QJsonArray frames = json.array("frames");
    // Each frame gets the animation's full frame count so its branch targets are checked against
    // the whole animation.
    for (qsizetype i = 0; i < frames.size(); ++i)
        animation.frames.push_back(
            readFrame(json.item("frames", frames, i), size_t(frames.size()), imageCount));
    return animation;
}

} // namespace

Manifest readManifest(const QByteArray& text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const auto before = text.left(parseError.offset);
        throw FolderError(QStringLiteral("%1: line %2: %3")
                              .arg(ManifestName)
                              .arg(before.count('\n') + 1)
                              .arg(parseError.errorString()));
    }
    if (!document.isObject())
        throw FolderError(QStringLiteral("%1: must hold one object").arg(ManifestName));
    const Entry json(document.object(), QStringLiteral("character"));
    // The format version is checked before any other field is read, so a manifest of another
    // version fails here first.
    if (json.integer("formatVersion", 0, std::numeric_limits<int>::max()) != ManifestVersion)
        json.fail(QStringLiteral("formatVersion"),
                  QStringLiteral("this tool reads version %1").arg(ManifestVersion));

    acs::CharacterData character;
    acs::CharacterInfo& info = character.info;
    std::tie(info.majorVersion, info.minorVersion) = json.version("version");
    info.guid = json.guid("guid");
    info.width = json.number<uint16_t>("width");
    info.height = json.number<uint16_t>("height");
    info.transparentIndex = json.number<uint8_t>("transparentIndex");
    info.flags = json.number<uint32_t>("flags");
    std::tie(info.animationSetMajor, info.animationSetMinor) = json.version("animationSetVersion");
    const QJsonArray palette = json.array("palette");
    if (size_t(palette.size()) > MaxColours)
        json.fail(QStringLiteral("palette"),
                  QStringLiteral("%1 colours, at most %2").arg(palette.size()).arg(MaxColours));
    for (qsizetype i = 0; i < palette.size(); ++i) {
        const auto colour = parseColor(palette[i].toString());
        if (!colour)
            json.fail(QStringLiteral("palette[%1]").arg(i),
                      QStringLiteral("must be a colour like #1a2b3c"));
        info.palette.push_back(*colour);
    }
    if (json.has("voice"))
        info.voice = readVoice(json.object("voice"));
    if (json.has("balloon"))
        info.balloon = readBalloon(json.object("balloon"));
    if (json.has("trayIcon")) {
        const Entry tray = json.object("trayIcon");
        info.trayIcon =
            acs::TrayIcon{toBytes(base64(tray, "mask")), toBytes(base64(tray, "color"))};
    }
    const QJsonArray languages = json.array("languages");
    for (qsizetype i = 0; i < languages.size(); ++i) {
        const Entry entry = json.item("languages", languages, i);
        info.localized.push_back({entry.language("language"), entry.text("name"),
                                  entry.text("description"), entry.text("extra")});
    }
    const QJsonArray states = json.array("states");
    for (qsizetype i = 0; i < states.size(); ++i) {
        const Entry entry = json.item("states", states, i);
        acs::State state{entry.text("name"), {}};
        for (const QJsonValue& name : entry.array("animations")) {
            if (!name.isString())
                entry.fail(QStringLiteral("animations"), QStringLiteral("must be a list of names"));
            state.animations.push_back(name.toString().toStdU16String());
        }
        info.states.push_back(std::move(state));
    }

    // images is read before animations because frames check their image indices against its
    // length.
    const QJsonArray images = json.array("images");
    const QJsonArray animations = json.array("animations");
    for (qsizetype i = 0; i < animations.size(); ++i)
        character.animations.push_back(
            readAnimation(json.item("animations", animations, i), size_t(images.size())));
    // Second pass, once every name is known: a return name is compared ignoring ASCII case against
    // all animation names, later ones and the animation's own included.
    for (qsizetype i = 0; i < animations.size(); ++i) {
        const std::u16string& target = character.animations[size_t(i)].returnAnimation;
        const bool known =
            target.empty() || std::any_of(character.animations.begin(), character.animations.end(),
                                          [&](const acs::Animation& a) {
                                              return acs::equalsIgnoringAsciiCase(a.name, target);
                                          });
        if (!known)
            json.item("animations", animations, i)
                .fail(QStringLiteral("return"), QStringLiteral("no animation named \"%1\"")
                                                    .arg(QString::fromStdU16String(target)));
    }
    for (qsizetype i = 0; i < images.size(); ++i) {
        // An object is a size-only image and must have width or height 0, as extract writes for an
        // image with no pixels; a string is a PNG file name and null an absent image, neither
        // looked at further here.
        if (images[i].isObject()) {
            const Entry size = json.item("images", images, i);
            if (size.number<uint16_t>("width") != 0 && size.number<uint16_t>("height") != 0)
                size.fail({}, QStringLiteral("an image without a file has no pixels: its width "
                                             "or height is 0"));
        } else if (!images[i].isString() && !images[i].isNull()) {
            json.fail(QStringLiteral("images[%1]").arg(i),
                      QStringLiteral("must be a PNG file name, null or a size"));
        }
    }
    QStringList sounds;
    for (const QJsonValue& sound : json.array("sounds")) {
        if (!sound.isString())
            json.fail(QStringLiteral("sounds"), QStringLiteral("must be a list of WAV file names"));
        sounds << sound.toString();
    }
    // The images array and the sound names are returned as they are; the PNG and WAV files they
    // name are not read here.
    return {std::move(character), images, sounds};
}

} // namespace tool::folder
