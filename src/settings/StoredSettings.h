#pragma once
// What the program keeps between runs, read and written as values: the program-wide
// settings, each character's names and idle period, the character's position and the start
// at login. Every call reads or writes the store afresh; nothing is cached between calls, and
// each save replaces the file once, however many values it writes.
// Writes throw std::runtime_error with a Russian message naming the file.

#include "core/Names.h"
#include "settings/Autostart.h"
#include "settings/SettingsStore.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace settings {

struct ProgramSettings
{
    bool startAtLogin = false;
    int currentIndex = 0; // in the list of character names given to load()
    std::optional<QString> greeting;
};

struct CharacterSettings
{
    core::AssistantNames names;    // empty when not stored
    std::optional<int> idlePeriod; // empty when not stored (the watchdog is then off)
};

// What the character's menu switches: speech aloud and frame sounds.
struct SoundSettings
{
    bool speechAloud = true;
    bool soundEffects = true;
    bool operator==(const SoundSettings&) const = default;
};

// Everything a save writes.
struct SavedSettings
{
    bool startAtLogin = false;
    QString greeting; // placeholders unexpanded
    QString currentCharacter;
    core::AssistantNames names;
    int idlePeriod = 0;
    bool namesStored = true; // false: the names stand in for unreadable ones and are not kept
};

class StoredSettings
{
public:
    StoredSettings(SettingsStore& store, Autostart& autostart, QString executablePath);

    const SettingsStore& store() const { return m_store; }

    // Start-up: the start at login, the current character among `characterNames` (the last
    // entry with the stored name, as several files may hold the same character; else the
    // first) and the greeting.
    ProgramSettings loadProgram(const QStringList& characterNames) const;
    // The character's names and idle period; empty when it has no settings of its own yet.
    std::optional<CharacterSettings> loadCharacter(const QString& characterName) const;
    // The autostart entry, the greeting, the current character, and that character's names
    // and idle period.
    void save(const SavedSettings& settings);

    SoundSettings loadSound() const;
    void saveSound(const SoundSettings& sound);

    // Signed 16-bit coordinates, stored widened with their sign.
    void savePosition(int16_t left, int16_t top);
    // Where the character goes on a screen of `screen` size: the stored position, pulled back
    // when it lies within 100 pixels of the right or bottom edge or beyond, or left of or
    // above the screen; 200 pixels from both edges when nothing is stored.
    QPoint restoredPosition(QSize screen) const;

private:
    SettingsStore& m_store;
    Autostart& m_autostart;
    QString m_executablePath;
};

} // namespace settings
