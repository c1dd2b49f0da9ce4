#pragma once
// The assistant's two names and the texts they are put into. Russian needs the name in two
// grammatical cases: the nominative for the chooser and "%ИМЯ-И%", the accusative for the
// "Прогнать …" and "Переименовать …" captions and "%ИМЯ-В%".

#include "core/Version.h"

#include <QString>

namespace core {

// The fixed identifier under which every character is loaded, so at most one is loaded.
inline const QString CharacterId = QStringLiteral("Tavrix");
// Window caption, application title and tray tip.
inline const QString ApplicationTitle = QString::fromLatin1(ProgramTitle);
// The author's web site, opened from the credit label and the tray menu.
inline const QString AuthorSite = QStringLiteral("https://velmora.org");

struct AssistantNames
{
    QString nominative;
    QString accusative;
    bool operator==(const AssistantNames&) const = default;
};

// `text` with every "%ИМЯ-И%" replaced by the nominative name, then, in that result, every
// "%ИМЯ-В%" by the accusative name. Placeholders match ignoring letter case.
QString substituteNames(const QString& text, const AssistantNames& names);

// Empty once leading and trailing characters with codes 0 to 32 are removed.
bool isBlank(const QString& text);

} // namespace core
