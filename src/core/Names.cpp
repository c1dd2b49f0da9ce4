/*
 * Fills the two name placeholders and tests text for being blank.
 */
#include "core/Names.h"

namespace core {

QString substituteNames(const QString& text, const AssistantNames& names)
{
    QString result = text;
    result.replace(QStringLiteral("%ИМЯ-И%"), names.nominative, Qt::CaseInsensitive);
    result.replace(QStringLiteral("%ИМЯ-В%"), names.accusative, Qt::CaseInsensitive);
    return result;
}

bool isBlank(const QString& text)
{
    // Any code above 32 (space) means not blank, so an empty text counts as blank.
    for (const QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

} // namespace core
