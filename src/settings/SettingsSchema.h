#pragma once
// Every stored setting in one place: its key, value name, type and accepted range, read and
// written only through the typed functions below.
//
//   key                               value name           type     accepted  when missing
//   Software\Velmora v2               Текущий-персонаж     string             first character
//   Software\Velmora v2               Файл-персонажа       string             catalogue read first
//   Software\Velmora v2               Текст-приветствия    string             greeting kept
//   Software\Velmora v2               X, Y                 integer  any       screen − 200
//   Software\Velmora v2\<character>   Имя-в-именительном   string             from the description
//   Software\Velmora v2\<character>   Имя-в-винительном    string             from the description
//   Software\Velmora v2\<character>   Без-простоя          integer  0 … 999   0 (off)
//   Software\Velmora\Звук             Озвучивать-речь      integer  0, 1      1 (on)
//   Software\Velmora\Звук             Звуковые-эффекты     integer  0, 1      1 (on)
//
// A value of the wrong type, or an integer outside its accepted range (a hand-edited file),
// reads as missing: the store skips it like a line it cannot understand (see usable()). The
// start at login is not in the store: it is the autostart entry.

#include "settings/SettingsDocument.h"
#include "settings/SettingsStore.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <limits>
#include <optional>

namespace settings::schema {

inline const QString ProgramKey = QStringLiteral("Software\\Velmora v2");
// The character's own name, used unchanged as the subkey name.
inline QString characterKey(const QString& characterName)
{
    return ProgramKey + u'\\' + characterName;
}

struct StringSetting
{
    QStringView name;
};

struct IntegerSetting
{
    QStringView name;
    qint32 minimum = std::numeric_limits<qint32>::min();
    qint32 maximum = std::numeric_limits<qint32>::max();
    qint32 fallback = 0; // what a missing value means, where the program uses one
};

// Under ProgramKey.
inline constexpr StringSetting CurrentCharacter{u"Текущий-персонаж"};
// The full path of the current character's file, so that the next start can bring it before
// reading the whole catalogue.
inline constexpr StringSetting CurrentCharacterFile{u"Файл-персонажа"};
inline constexpr StringSetting GreetingText{u"Текст-приветствия"};
// The character's left and top edges: signed 16-bit screen coordinates widened with their
// sign. Wider stored values are accepted and cut to 16 bits when used.
inline constexpr IntegerSetting PositionX{u"X"};
inline constexpr IntegerSetting PositionY{u"Y"};

// Under characterKey(name).
inline constexpr StringSetting NominativeName{u"Имя-в-именительном"};
inline constexpr StringSetting AccusativeName{u"Имя-в-винительном"};
// Seconds; the period field takes at most three digits.
inline constexpr IntegerSetting IdlePeriod{u"Без-простоя", 0, 999, 0};

// Speech aloud and frame sounds, switched in the character's menu: a key of their own, outside
// ProgramKey, so that no character's name can clash with it. 1 on, 0 off; missing means on.
inline const QString SoundKey = QStringLiteral("Software\\Velmora\\Звук");
inline constexpr IntegerSetting SpeechAloud{u"Озвучивать-речь", 0, 1, 1};
inline constexpr IntegerSetting SoundEffects{u"Звуковые-эффекты", 0, 1, 1};

// Whether the program can use `data`, found in the file as the value `name` of the key
// `keyPath`: a value of one of the settings above with the wrong type, or outside its accepted
// range, cannot be used; any other value can.
inline bool usable(const QString& keyPath, const QString& name, const SettingsData& data)
{
    const auto same = [](QStringView a, QStringView b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const bool isText = std::holds_alternative<QString>(data);
    const auto fits = [&data](IntegerSetting setting) {
        const auto* number = std::get_if<qint32>(&data);
        return number && *number >= setting.minimum && *number <= setting.maximum;
    };
    if (same(keyPath, ProgramKey)) {
        if (same(name, CurrentCharacter.name) || same(name, CurrentCharacterFile.name) ||
            same(name, GreetingText.name))
            return isText;
        if (same(name, PositionX.name))
            return fits(PositionX);
        if (same(name, PositionY.name))
            return fits(PositionY);
    } else if (keyPath.startsWith(ProgramKey + u'\\', Qt::CaseInsensitive)) {
        if (same(name, NominativeName.name) || same(name, AccusativeName.name))
            return isText;
        if (same(name, IdlePeriod.name))
            return fits(IdlePeriod);
    } else if (same(keyPath, SoundKey)) {
        if (same(name, SpeechAloud.name))
            return fits(SpeechAloud);
        if (same(name, SoundEffects.name))
            return fits(SoundEffects);
    }
    return true;
}

inline std::optional<QString> read(const SettingsStore& store, const QString& key,
                                   StringSetting setting)
{
    return store.readString(key, setting.name.toString());
}

inline std::optional<qint32> read(const SettingsStore& store, const QString& key,
                                  IntegerSetting setting)
{
    const auto value = store.readInteger(key, setting.name.toString());
    if (value && (*value < setting.minimum || *value > setting.maximum))
        return std::nullopt;
    return value;
}

// A value to give SettingsStore::writeValues().
inline SettingsWrite value(const QString& key, StringSetting setting, const QString& text)
{
    return {key, setting.name.toString(), text};
}

// Kept within the setting's range, so that nothing written is refused when it is read back.
inline SettingsWrite value(const QString& key, IntegerSetting setting, qint32 number)
{
    return {key, setting.name.toString(), std::clamp(number, setting.minimum, setting.maximum)};
}

} // namespace settings::schema
