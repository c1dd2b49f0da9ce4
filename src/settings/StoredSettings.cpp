#include "settings/StoredSettings.h"

#include "settings/SettingsSchema.h"

#include <cstdint>

namespace settings {

namespace {

// A character placed this far from the screen's right and bottom edges; a stored position
// closer than RestoreLimit to them is pulled back there.
constexpr int DefaultInset = 200;
constexpr int RestoreLimit = 100;

} // namespace

StoredSettings::StoredSettings(SettingsStore& store, Autostart& autostart, QString executablePath)
    : m_store(store), m_autostart(autostart), m_executablePath(std::move(executablePath))
{
}

ProgramSettings StoredSettings::loadProgram(const QStringList& characterNames) const
{
    ProgramSettings result;
    result.startAtLogin = m_autostart.isEnabled();
    if (!m_store.keyExists(schema::ProgramKey))
        return result;
    if (const auto current = schema::read(m_store, schema::ProgramKey, schema::CurrentCharacter)) {
        const auto index = characterNames.lastIndexOf(*current);
        if (index >= 0)
            result.currentIndex = static_cast<int>(index);
    }
    result.greeting = schema::read(m_store, schema::ProgramKey, schema::GreetingText);
    return result;
}

std::optional<CharacterSettings> StoredSettings::loadCharacter(const QString& characterName) const
{
    const QString key = schema::characterKey(characterName);
    if (!m_store.keyExists(key))
        return std::nullopt;
    CharacterSettings result;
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
    if (settings.startAtLogin)
        m_autostart.enable(m_executablePath);
    else
        m_autostart.disable();

    const QString key = schema::characterKey(settings.currentCharacter);
    QList<SettingsWrite> values = {
        schema::value(schema::ProgramKey, schema::GreetingText, settings.greeting),
        schema::value(schema::ProgramKey, schema::CurrentCharacter, settings.currentCharacter),
    };
    if (settings.namesStored) {
        values << schema::value(key, schema::NominativeName, settings.names.nominative)
               << schema::value(key, schema::AccusativeName, settings.names.accusative);
    }
    values << schema::value(key, schema::IdlePeriod, settings.idlePeriod);
    m_store.writeValues(values);
}

SoundSettings StoredSettings::loadSound() const
{
    const auto read = [this](schema::IntegerSetting setting) {
        return schema::read(m_store, schema::SoundKey, setting).value_or(setting.fallback) != 0;
    };
    return {read(schema::SpeechAloud), read(schema::SoundEffects)};
}

void StoredSettings::saveSound(const SoundSettings& sound)
{
    m_store.writeValues({
        schema::value(schema::SoundKey, schema::SpeechAloud, sound.speechAloud ? 1 : 0),
        schema::value(schema::SoundKey, schema::SoundEffects, sound.soundEffects ? 1 : 0),
    });
}

void StoredSettings::savePosition(int16_t left, int16_t top)
{
    m_store.writeValues({
        schema::value(schema::ProgramKey, schema::PositionX, qint32{left}),
        schema::value(schema::ProgramKey, schema::PositionY, qint32{top}),
    });
}

QPoint StoredSettings::restoredPosition(QSize screen) const
{
    const auto defaultLeft = static_cast<int16_t>(screen.width() - DefaultInset);
    const auto defaultTop = static_cast<int16_t>(screen.height() - DefaultInset);
    const auto x = m_store.keyExists(schema::ProgramKey)
                       ? schema::read(m_store, schema::ProgramKey, schema::PositionX)
                       : std::nullopt;
    const auto y = x ? schema::read(m_store, schema::ProgramKey, schema::PositionY) : std::nullopt;
    if (!x || !y)
        return {defaultLeft, defaultTop};
    // Wider stored values are cut to 16 bits. A position within 100 pixels of the right or
    // bottom edge or beyond goes back to the default; one left of or above the screen (a
    // monitor removed since) is pulled onto its edge.
    int left = static_cast<int16_t>(*x);
    int top = static_cast<int16_t>(*y);
    if (left >= screen.width() - RestoreLimit)
        left = defaultLeft;
    if (top >= screen.height() - RestoreLimit)
        top = defaultTop;
    return {std::max(left, 0), std::max(top, 0)};
}

} // namespace settings
