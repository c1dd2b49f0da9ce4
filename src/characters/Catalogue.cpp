#include "characters/Catalogue.h"

#include "agent/Agent.h"
#include "characters/DescriptionFile.h"
#include "core/Names.h"
#include "settings/SettingsSchema.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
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

CatalogueScan scanCharacterFiles(const QString& programFolder, agent::Agent& agent,
                                 const settings::SettingsStore& store)
{
    CatalogueScan scan;
    const QDir folder(programFolder);
    for (const QString& file : listCharacterFiles(programFolder)) {
        CatalogueEntry entry;
        entry.fileBase = file.chopped(CharacterSuffix.size());
        entry.characterFile = folder.filePath(file);
        try {
            entry.characterName = readCharacterName(agent, entry.characterFile);
        } catch (const std::exception& e) {
            scan.problems.append(QString::fromUtf8(e.what()));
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
                scan.problems.append(QString::fromUtf8(e.what()));
            }
        }
        scan.entries.append(entry);
    }
    return scan;
}

} // namespace characters
