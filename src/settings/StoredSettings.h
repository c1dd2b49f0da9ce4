#pragma once
// What the program keeps between runs, read and written as values: the program-wide
// settings, each character's names and idle period, the character's position and the start
// at login. Every call reads or writes the store afresh, and each save replaces the file once,
// however many values it writes. Values whose write failed (a full disk) are kept and written
// with the next save, so a change made meanwhile is not lost once the disk has room again.
// Writes throw SaveError with a Russian message for each part that failed, naming its file.

#include "core/Names.h"
#include "settings/Autostart.h"
#include "settings/SettingsStore.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace settings {

// The longest greeting kept: a long pasted document still fits (the balloon's cost does not grow
// with the text), and even in 4-byte characters it stays far below the store's 4 MiB limit.
constexpr qsizetype MaxGreetingLength = 100000;

// A save that failed in one or more of its independent parts (the settings file, the autostart
// entry): one message for each, in Russian; what() holds them all, one a line.
class SaveError : public std::runtime_error
{
public:
    explicit SaveError(const QStringList& messages);
    const QStringList& messages() const { return m_messages; }

private:
    QStringList m_messages;
};

struct ProgramSettings
{
    bool startAtLogin = false;
    int currentIndex = 0; // in the list of character names given to load()
    std::optional<QString> greeting;
};

// The current character as the last save left it: its own name and its file.
struct StoredCharacter
{
    QString name;
    QString file; // full path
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
    QString currentFile;     // the current character's file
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
    // The current character's name and file; none unless both are stored.
    std::optional<StoredCharacter> storedCharacter() const;
    // The character's names and idle period; empty when it has no settings of its own yet.
    std::optional<CharacterSettings> loadCharacter(const QString& characterName) const;
    // The autostart entry, the greeting, the current character, and that character's names
    // and idle period. The entry is written or removed only when the start at login differs
    // from what it says, so an entry the user has not changed through the program stays as it
    // is. The settings file is written whether or not the entry could be; a greeting longer
    // than MaxGreetingLength is refused with a message and the stored one kept.
    void save(const SavedSettings& settings);

    SoundSettings loadSound() const;
    void saveSound(const SoundSettings& sound);

    // Signed 16-bit coordinates, stored widened with their sign.
    void savePosition(int16_t left, int16_t top);
    // The character's stored left and top, cut to 16 bits; none when either is missing.
    std::optional<QPoint> storedPosition() const;
    // Writes what earlier failed writes left (a drag on a full disk), if anything: at the end of
    // the run, so that nothing the user did is lost once the disk has room again.
    void saveLeftovers();

private:
    // Writes `values` after those a failed write left; on failure keeps them all for the next.
    void write(const QList<SettingsWrite>& values);

    SettingsStore& m_store;
    Autostart& m_autostart;
    QString m_executablePath;
    QList<SettingsWrite> m_unsaved;
};

} // namespace settings
