/*
 * Puts the character's two names into a text and tests whether a text is blank.
 */
#include "core/AssistantState.h"

namespace app {

QString SubstituteNames(const AssistantState& state, const QString& text)
{
    QString result = text;
    // The nominative pass runs first, so a nominative name containing "%ИМЯ-В%" is replaced in the
    // second pass too.
    result.replace(QStringLiteral("%ИМЯ-И%"), state.NominativeName, Qt::CaseInsensitive);
    result.replace(QStringLiteral("%ИМЯ-В%"), state.AccusativeName, Qt::CaseInsensitive);
    return result;
}

bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

} // namespace app
