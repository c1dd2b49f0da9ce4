/*
 * Turns the program's settings into store values and back, reading each one through the schema so
 * that a missing or unusable value comes back empty or falls back to a default. Every write goes
 * through write(), which keeps the values of a failed write in m_unsaved and puts them in front of
 * the next batch, so one replacement of the file carries both. save() runs its parts
 * independently: an autostart failure still lets the file be written, and every message is
 * gathered into one SaveError thrown at the end.
 */
#include "settings/StoredSettings.h"

#include "settings/SettingsSchema.h"

#include <cstdint>

namespace settings {

namespace {

QString messageOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

SaveError::SaveError(const QStringList& messages)
    : std::runtime_error(messages.join(u'\n').toStdString()), m_messages(messages)
{
}

StoredSettings::StoredSettings(SettingsStore& store, Autostart& autostart, QString executablePath)
    : m_store(store), m_autostart(autostart), m_executablePath(std::move(executablePath))
{
}

ProgramSettings StoredSettings::loadProgram(const QStringList& characterNames) const
{
    ProgramSettings result;
    // The start at login comes from the autostart entry, not the file, so it is filled in even
    // when the program key is missing.
    result.startAtLogin = m_autostart.isEnabled();
    if (!m_store.keyExists(schema::ProgramKey))
        return result;
    if (const auto current = schema::read(m_store, schema::ProgramKey, schema::CurrentCharacter)) {
        // With names {"A", "B", "A"} and "A" stored, the index is 2; a name not in the list gives
        // -1 and leaves currentIndex at 0.
        const auto index = characterNames.lastIndexOf(*current);
        if (index >= 0)
            result.currentIndex = static_cast<int>(index);
    }
    result.greeting = schema::read(m_store, schema::ProgramKey, schema::GreetingText);
    return result;
}

std::optional<StoredCharacter> StoredSettings::storedCharacter() const
{
    auto name = schema::read(m_store, schema::ProgramKey, schema::CurrentCharacter);
    auto file = schema::read(m_store, schema::ProgramKey, schema::CurrentCharacterFile);
    // An empty path counts as not stored, just like a missing name or file.
    if (!name || !file || file->isEmpty())
        return std::nullopt;
    return StoredCharacter{std::move(*name), std::move(*file)};
}

std::optional<CharacterSettings> StoredSettings::loadCharacter(const QString& characterName) const
{
    const QString key = schema::characterKey(characterName);
    if (!m_store.keyExists(key))
        return std::nullopt;
    CharacterSettings result;
    // A missing name becomes an empty string, so a key with only one name gives one empty field.
    result.names.nominative =
        schema::read(m_store, key, schema::NominativeName).value_or(QString());
    result.names.accusative =
        schema::read(m_store, key, schema::AccusativeName).value_or(QString());
    // A period outside 0..999 (a hand-edited file) counts as missing: the watchdog is off.
    result.idlePeriod = schema::read(m_store, key, schema::IdlePeriod);
    return result;
}

void StoredSettings::save(const SavedSettings& settings)
{
    QStringList failures;
    try {
        // The try also covers isEnabled(), so the file is still written if reading the entry
        // throws.
        if (settings.startAtLogin != m_autostart.isEnabled()) {
            if (settings.startAtLogin)
                m_autostart.enable(m_executablePath);
            else
                m_autostart.disable();
        }
    } catch (const std::exception& e) {
        failures += messageOf(e);
    }

    // Names and period go under the key of the character being saved, not of whichever one was
    // loaded.
    const QString key = schema::characterKey(settings.currentCharacter);
    QList<SettingsWrite> values{
        schema::value(schema::ProgramKey, schema::CurrentCharacter, settings.currentCharacter),
        schema::value(schema::ProgramKey, schema::CurrentCharacterFile, settings.currentFile),
    };
    // Leaving the names out keeps whatever the file already holds under that key.
    if (settings.namesStored) {
        values << schema::value(key, schema::NominativeName, settings.names.nominative)
               << schema::value(key, schema::AccusativeName, settings.names.accusative);
    }
    // The period is always written, so a period of 0 is stored rather than left missing.
    values << schema::value(key, schema::IdlePeriod, settings.idlePeriod);
    // size() counts UTF-16 units: 100001 of them write nothing for the greeting, but the rest of
    // the save still goes ahead.
    if (settings.greeting.size() <= MaxGreetingLength)
        values += schema::value(schema::ProgramKey, schema::GreetingText, settings.greeting);
    else
        failures += QStringLiteral("Текст приветствия длиннее %1 знаков не сохранён: сохранён "
                                   "прежний текст.")
                        .arg(MaxGreetingLength);
    try {
        // A store failure arrives as a SaveError, whose what() becomes one message among the
        // others.
        write(values);
    } catch (const std::exception& e) {
        failures += messageOf(e);
    }
    if (!failures.isEmpty())
        throw SaveError(failures);
}

void StoredSettings::write(const QList<SettingsWrite>& values)
{
    // The values just given replace those of the same names that an earlier failure left.
    for (const SettingsWrite& value : values) {
        // The match ignores case. If a failed drag left PositionX = 10 and this batch brings
        // PositionX = 20, only 20 stays in the backlog.
        m_unsaved.removeIf([&value](const SettingsWrite& old) {
            return old.key.compare(value.key, Qt::CaseInsensitive) == 0 &&
                   old.name.compare(value.name, Qt::CaseInsensitive) == 0;
        });
    }
    m_unsaved += values;
    try {
        // The whole backlog goes in one writeValues() call, so the file takes all of it or none.
        m_store.writeValues(m_unsaved);
    } catch (const std::exception& e) {
        // m_unsaved is not cleared here, so the next write, or saveLeftovers(), tries these values
        // again.
        throw SaveError({messageOf(e)});
    }
    m_unsaved.clear();
}

void StoredSettings::saveLeftovers()
{
    // An empty batch only retries the backlog.
    if (!m_unsaved.isEmpty())
        write({});
}

SoundSettings StoredSettings::loadSound() const
{
    const auto read = [this](schema::IntegerSetting setting) {
        // A missing value takes the setting's fallback, and any non-zero value counts as on.
        return schema::read(m_store, schema::SoundKey, setting).value_or(setting.fallback) != 0;
    };
    return {read(schema::SpeechAloud), read(schema::SoundEffects)};
}

void StoredSettings::saveSound(const SoundSettings& sound)
{
    write({
        schema::value(schema::SoundKey, schema::SpeechAloud, sound.speechAloud ? 1 : 0),
        schema::value(schema::SoundKey, schema::SoundEffects, sound.soundEffects ? 1 : 0),
    });
}

void StoredSettings::savePosition(int16_t left, int16_t top)
{
    // Widening keeps the sign, so a left of -5 is stored as -5 rather than 65531.
    write({
        schema::value(schema::ProgramKey, schema::PositionX, qint32{left}),
        schema::value(schema::ProgramKey, schema::PositionY, qint32{top}),
    });
}

std::optional<QPoint> StoredSettings::storedPosition() const
{
    // Y is read only when X was found.
    const auto x = m_store.keyExists(schema::ProgramKey)
                       ? schema::read(m_store, schema::ProgramKey, schema::PositionX)
                       : std::nullopt;
    const auto y = x ? schema::read(m_store, schema::ProgramKey, schema::PositionY) : std::nullopt;
    if (!x || !y)
        return std::nullopt;
    // Wider stored values are cut to 16 bits.
    return QPoint(static_cast<int16_t>(*x), static_cast<int16_t>(*y));
}

} // namespace settings
