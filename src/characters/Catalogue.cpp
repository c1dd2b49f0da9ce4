#include "characters/Catalogue.h"

#include "agent/Agent.h"
#include "characters/DescriptionFile.h"
#include "core/Names.h"
#include "settings/SettingsSchema.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

namespace characters {

namespace {

const QString CharacterSuffix = QStringLiteral(".acs");
const QString DescriptionSuffix = QStringLiteral(".txt");

// The files of `folder` named `name` in any letter case, the exact spelling first.
QString findFileIgnoringCase(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    QStringList matches;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches.append(entry);
    }
    if (matches.isEmpty())
        return {};
    std::sort(matches.begin(), matches.end()); // one fixed choice among "A.TXT" and "a.txt"
    return dir.filePath(matches.front());
}

} // namespace

QString CatalogueEntry::descriptionFile() const
{
    return findDescriptionFile(QFileInfo(characterFile).absolutePath(), fileBase);
}

QString readCharacterName(agent::Agent& agent, const QString& path)
{
    agent.SetConnected(true);
    agent.Characters().Load(core::CharacterId, path);
    const QString name = agent.Characters().Character(core::CharacterId)->Name();
    agent.Characters().Unload(core::CharacterId);
    return name;
}

QStringList listCharacterFiles(const QString& folder)
{
    // Without QDir::Hidden, dot files are left out; QDir::Files takes regular files and
    // symbolic links to them, never folders.
    QStringList names;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (name.endsWith(CharacterSuffix, Qt::CaseInsensitive) &&
            name.size() > CharacterSuffix.size())
            names.append(name);
    }
    // As a sorted list would order them: by the locale's collation ignoring case. Names that
    // differ only in case keep a fixed order between them.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a.toCaseFolded(), b.toCaseFolded());
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

QString findDescriptionFile(const QString& folder, const QString& fileBase)
{
    return findFileIgnoringCase(folder, fileBase + DescriptionSuffix);
}

QString userCharacterFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/velmora/characters");
}

namespace {

// The entries of one folder, in the order of its sorted files.
Catalogue scanFolder(const QString& folderPath, agent::Agent& agent,
                     const settings::SettingsStore& store, QStringList& problems)
{
    Catalogue entries;
    const QDir folder(folderPath);
    for (const QString& file : listCharacterFiles(folderPath)) {
        CatalogueEntry entry;
        entry.fileBase = file.chopped(CharacterSuffix.size());
        entry.characterFile = folder.filePath(file);
        try {
            entry.characterName = readCharacterName(agent, entry.characterFile);
        } catch (const std::exception& e) {
            problems.append(QString::fromUtf8(e.what()));
            continue;
        }
        entry.displayName = entry.characterName;
        const QString key = settings::schema::characterKey(entry.characterName);
        if (store.keyExists(key)) {
            // The stored name wins; without one the description file is not consulted.
            if (auto stored = settings::schema::read(store, key, settings::schema::NominativeName))
                entry.displayName = *stored;
        } else if (const QString description = entry.descriptionFile(); !description.isEmpty()) {
            try {
                const QString name = Head(readFirstLine(description));
                if (!core::isBlank(name))
                    entry.displayName = name;
            } catch (const std::exception& e) {
                // The character stays; only its description cannot be used.
                problems.append(QString::fromUtf8(e.what()));
            }
        }
        entries.append(entry);
    }
    return entries;
}

} // namespace

CatalogueScan scanCharacterFiles(const QStringList& folders, agent::Agent& agent,
                                 const settings::SettingsStore& store)
{
    CatalogueScan scan;
    for (const QString& folder : folders) {
        // Names held by earlier folders; within one folder several files may hold the same
        // character, as before.
        QSet<QString> earlier;
        for (const CatalogueEntry& entry : scan.entries)
            earlier.insert(entry.characterName);
        for (CatalogueEntry& entry : scanFolder(folder, agent, store, scan.problems)) {
            if (!earlier.contains(entry.characterName))
                scan.entries.append(std::move(entry));
        }
    }
    return scan;
}

} // namespace characters
