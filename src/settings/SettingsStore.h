#pragma once
// The per-user settings store, kept like the registry under HKEY_CURRENT_USER: keys with named
// string and 32-bit integer values, in one human-readable UTF-8 file (see SettingsDocument.h),
// by default $XDG_CONFIG_HOME/velmora/settings.reg. Every operation reads the file afresh;
// every write replaces it atomically (temporary file + rename). Reads never fail: a missing,
// unreadable, oversized or damaged file, or a value of the other type, reads as missing.
// Writes throw std::runtime_error with a Russian message naming the file.
//
// Rewriting a file drops the lines it could not read: garbage, unknown value types, bytes that
// are not UTF-8, and values of the program's settings that have the wrong type or lie outside
// their range (SettingsSchema.h), which read as missing. So before it rewrites such a file the store copies it, as it was, to
// filePath() + ".damaged" (replacing an older copy) and tells the user once through
// core::reportError(); a file that is clean again after the rewrite is not copied again.

#include "settings/SettingsDocument.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace settings {

// A larger settings file is read as empty and never overwritten; the store never writes one.
constexpr qint64 MaxSettingsFileBytes = qint64{4} * 1024 * 1024;

// One value to write: `name` under `key`.
struct SettingsWrite
{
    QString key;
    QString name;
    SettingsData data;
};

// The user's home folder: $HOME, or without it the account's home from the password database.
QString userHome();
// The user's configuration folder: $XDG_CONFIG_HOME, or userHome() + "/.config".
QString userConfigHome();

class SettingsStore
{
public:
    SettingsStore(); // the default file
    explicit SettingsStore(QString filePath);

    // userConfigHome() + "/velmora/settings.reg"
    static QString defaultFilePath();
    const QString& filePath() const { return m_path; }
    // filePath() + ".damaged"
    QString damagedCopyPath() const;

    // What opening the key without creating it would tell: whether it exists.
    bool keyExists(const QString& key) const;
    void createKey(const QString& key); // with its missing parents

    std::optional<QString> readString(const QString& key, const QString& name) const;
    std::optional<qint32> readInteger(const QString& key, const QString& name) const;

    // All of these create the key when it is missing.
    void writeString(const QString& key, const QString& name, const QString& value);
    void writeInteger(const QString& key, const QString& name, qint32 value);
    // Every value in one replacement of the file: the file holds all of them or none.
    void writeValues(const QList<SettingsWrite>& values);
    void deleteValue(const QString& key, const QString& name);

    // While a ReadOnce lives, the store's reads share one reading of the file instead of
    // reading it afresh for each value: a scan of a thousand characters asks for thousands.
    // The store's own writes keep that reading up to date; another program's are seen after.
    class ReadOnce
    {
    public:
        explicit ReadOnce(const SettingsStore& store);
        ~ReadOnce();
        ReadOnce(const ReadOnce&) = delete;
        ReadOnce& operator=(const ReadOnce&) = delete;

    private:
        const SettingsStore& m_store;
        bool m_outermost; // a ReadOnce inside another leaves the reading to the outer one
    };

private:
    // The file's settings: read afresh, or the reading a ReadOnce keeps.
    std::shared_ptr<const SettingsDocument> read() const;
    // Reads the file, lets `change` edit it and writes it back when `change` returns true.
    template <typename Change> void update(Change change);
    void keepDamagedCopy(const SettingsDocument& document, const QByteArray& original);
    void write(const SettingsDocument& document);

    QString m_path;
    mutable std::shared_ptr<const SettingsDocument> m_readOnce; // while a ReadOnce lives
};

} // namespace settings
