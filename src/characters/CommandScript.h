#pragma once
// A command script: animation names and control tokens joined by "+", with no escaping and
// no trimming. "$stop" stops the last request, "$rest" plays the rest animation, "$N" waits N
// milliseconds; any other "$" token is ignored. A script without "+" is one animation name.

#include <QList>
#include <QString>

namespace characters {

struct ScriptToken
{
    enum class Kind
    {
        Animation, // play `text`
        Stop,
        Rest,
        Wait,    // wait `waitMs` milliseconds
        Ignored, // a "$" token that means nothing
        Empty,   // two "+" in a row or a "+" at either end: the script is malformed
    };
    Kind kind = Kind::Animation;
    QString text;
    int waitMs = 0;
};

QList<ScriptToken> parseScript(const QString& script);

} // namespace characters
