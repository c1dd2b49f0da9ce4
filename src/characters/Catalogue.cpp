#include "characters/Catalogue.h"

#include "characters/DescriptionFile.h"
#include "settings/SettingsSchema.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace characters {

namespace {

const QString CharacterSuffix = QStringLiteral(".acs");

} // namespace

QString readCharacterName(app::AssistantState& state, agent::Agent& agent, const QString& path)
{
    agent.SetConnected(true);
    state.LastRequest = agent.Characters().Load(app::CharacterId, path);
    state.Character = agent.Characters().Character(app::CharacterId);
    const QString name = state.Character->Name();
    agent.Characters().Unload(app::CharacterId);
    return name;
}

QStringList listCharacterFiles(const QString& programFolder)
{
    // Without QDir::Hidden, dot files are left out; QDir::Files takes regular files and
    // symbolic links to them, never folders.
    QStringList names;
    const QDir folder(programFolder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (name.endsWith(CharacterSuffix, Qt::CaseSensitive) &&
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

Catalogue scanCharacterFiles(app::AssistantState& state, agent::Agent& agent,
                             settings::SettingsStore& store)
{
    const QStringList files = listCharacterFiles(state.ProgramFolder);
    Catalogue catalogue;
    for (const QString& file : files) {
        const QString fileBase = file.chopped(CharacterSuffix.size());
        const QString characterName =
            readCharacterName(state, agent, state.ProgramFolder + u'/' + fileBase + CharacterSuffix);
        QString displayName = characterName;
        const QString key = settings::schema::characterKey(characterName);
        if (store.keyExists(key)) {
            // The stored name wins; without one the description file is not consulted.
            if (auto stored = settings::schema::read(store, key, settings::schema::NominativeName))
                displayName = *stored;
        } else {
            const QString description = descriptionPath(state.ProgramFolder, fileBase);
            if (QFileInfo::exists(description)) {
                const QString name = Head(readFirstLine(description));
                if (!app::isBlank(name))
                    displayName = name;
            }
        }
        catalogue.DisplayName.append(displayName);
        catalogue.CharacterName.append(characterName);
        catalogue.FileBase.append(fileBase);
    }
    return catalogue;
}

} // namespace characters
