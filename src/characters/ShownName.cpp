/*
 * Decides the names a character is shown by: chooserName for each item of a scan and loadedNames
 * for the character being loaded, both falling back to the character's own name.
 */
#include "characters/ShownName.h"

#include "characters/DescriptionFile.h"

namespace characters {

QString chooserName(const QString& characterName, bool hasSettings,
                    const std::optional<QString>& stored,
                    const std::function<QString()>& descriptionHead)
{
    // With settings, descriptionHead is never called, so the description file stays closed.
    if (hasSettings)
        return stored ? *stored : characterName;
    const QString head = descriptionHead();
    return core::isBlank(head) ? characterName : head;
}

core::AssistantNames loadedNames(const QString& characterName, core::AssistantNames stored,
                                 const std::optional<QString>& descriptionLine)
{
    // Stored names are kept only as a complete pair.
    if (!core::isBlank(stored.nominative) && !core::isBlank(stored.accusative))
        return stored;
    // Both names are replaced, also one that the settings had supplied.
    core::AssistantNames names;
    if (descriptionLine)
        names = {Head(*descriptionLine), Tail(*descriptionLine)};
    if (core::isBlank(names.nominative))
        names.nominative = characterName;
    if (core::isBlank(names.accusative))
        names.accusative = characterName;
    return names;
}

} // namespace characters
