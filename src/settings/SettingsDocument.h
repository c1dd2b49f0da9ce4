#pragma once
// The settings file in memory: registry-like keys ("Software\Velmora v2\Сова") holding named
// string and 32-bit integer values, read from and written to a human-readable UTF-8 text:
//
//   ; Velmora settings
//   [Software\Velmora v2]
//   "Текущий-персонаж"="Сова"
//   "X"=dword:fffffe70
//
// In quoted names and strings, \" \\ \n and \r stand for the quote, the backslash, LF and CR.
// As in the registry, key and value names match ignoring letter case, and a key exists when
// it or any key below it is listed. Lines that cannot be understood are skipped, so a damaged
// file keeps its good parts readable; the document counts them, since writing it back would
// lose them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <map>
#include <variant>

namespace settings {

using SettingsData = std::variant<QString, qint32>;

struct SettingsValue
{
    QString name; // as first written
    SettingsData data;
};

struct SettingsKey
{
    QString path;                            // as first written, normalised
    std::map<QString, SettingsValue> values; // by case-folded name
};

// A key path with empty components (doubled, leading or trailing "\") removed and control
// characters, which a section line cannot hold, replaced by U+FFFD.
QString normalizeKeyPath(const QString& key);

// Whether the program can use a value read from the file; one it cannot use is skipped like a
// line that cannot be understood.
using ValueCheck =
    std::function<bool(const QString& keyPath, const QString& name, const SettingsData& data)>;

class SettingsDocument
{
public:
    static SettingsDocument parse(QByteArrayView bytes, const ValueCheck& usable = {});
    QByteArray serialize() const;

    bool keyExists(const QString& key) const;
    const SettingsData* value(const QString& key, const QString& name) const;

    // Each returns whether the document changed.
    bool createKey(const QString& key); // with its missing parents
    bool setValue(const QString& key, const QString& name, const SettingsData& data);
    bool removeValue(const QString& key, const QString& name);

    const std::map<QString, SettingsKey>& keys() const { return m_keys; }

    // Lines of the parsed text that hold something other than a comment, a section or a usable
    // value under a section, or bytes that are not UTF-8: serialize() cannot give them back.
    int unreadableLines() const { return m_unreadableLines; }
    int firstUnreadableLine() const { return m_firstUnreadableLine; } // 1-based; 0: none

private:
    SettingsKey& ensureKey(const QString& normalizedPath, bool& changed);
    void noteUnreadable(int lineNumber);

    std::map<QString, SettingsKey> m_keys; // by case-folded path
    int m_unreadableLines = 0;
    int m_firstUnreadableLine = 0;
};

} // namespace settings
