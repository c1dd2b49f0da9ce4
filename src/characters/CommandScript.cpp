/*
 * Splits a command script on "+" and works out what each piece means. A script with no "+" is
 * never classified, so even "$stop" on its own comes back as one animation name.
 */
#include "characters/CommandScript.h"

namespace characters {

namespace {

ScriptToken classify(const QString& token)
{
    if (token.isEmpty())
        return {ScriptToken::Kind::Empty, token, 0};
    if (!token.startsWith(u'$'))
        return {ScriptToken::Kind::Animation, token, 0};
    const QStringView word = QStringView(token).mid(1);
    if (word.compare(QLatin1StringView("stop"), Qt::CaseInsensitive) == 0)
        return {ScriptToken::Kind::Stop, token, 0};
    if (word.compare(QLatin1StringView("rest"), Qt::CaseInsensitive) == 0)
        return {ScriptToken::Kind::Rest, token, 0};
    bool ok = false;
    // A negative count such as "$-5" parses but falls through to Ignored, as does any word that is
    // not a decimal number.
    const int ms = word.toInt(&ok, 10);
    if (ok && ms >= 0)
        return {ScriptToken::Kind::Wait, token, ms};
    return {ScriptToken::Kind::Ignored, token, 0};
}

} // namespace

QList<ScriptToken> parseScript(const QString& script)
{
    if (!script.contains(u'+'))
        return {{ScriptToken::Kind::Animation, script, 0}};
    QList<ScriptToken> tokens;
    for (const QString& token : script.split(u'+'))
        tokens.append(classify(token));
    return tokens;
}

} // namespace characters
