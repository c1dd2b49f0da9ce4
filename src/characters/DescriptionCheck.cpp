#include "characters/DescriptionCheck.h"

#include "characters/CommandScript.h"
#include "characters/DescriptionFile.h"
#include "core/Names.h"

namespace characters {

std::vector<DescriptionProblem>
checkDescription(const QStringList& lines,
                 const std::function<bool(const QString& animation)>& hasAnimation)
{
    std::vector<DescriptionProblem> problems;
    auto report = [&](qsizetype index, const QString& message) {
        problems.push_back({static_cast<int>(index + 1), message});
    };

    if (lines.isEmpty()) {
        report(0, QStringLiteral("the file is empty: no names, animations or commands"));
        return problems;
    }
    if (core::isBlank(characters::Head(lines[0])) || core::isBlank(characters::Tail(lines[0])))
        report(0, QStringLiteral("a name is empty: the character's own name is used instead"));
    if (lines.size() < 2) {
        report(0, QStringLiteral("no line 2: no appearance, departure or rest animation"));
        return problems;
    }

    const characters::AnimationNames names = characters::parseAnimationLine(lines[1]);
    const std::pair<const char*, QString> roles[] = {
        {"appearance", names.show}, {"departure", names.hide}, {"rest", names.rest}};
    for (const auto& [role, name] : roles) {
        // A blank name is passed over; only a named animation the character lacks is reported.
        if (!core::isBlank(name) && !hasAnimation(name))
            report(1, QStringLiteral("%1 animation \"%2\" does not exist")
                          .arg(QLatin1StringView(role), name));
    }

    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (core::isBlank(line))
            continue;
        const QString script = characters::Head(line);
        if (core::isBlank(script)) {
            report(i, QStringLiteral("empty script: the line is skipped"));
            continue;
        }
        // Only a line containing "|" can be told its caption is empty.
        if (line.contains(u'|') && core::isBlank(characters::Tail(line)))
            report(i,
                   QStringLiteral("empty caption: the menu shows the script \"%1\"").arg(script));
        // Each empty token is reported on its own, so "+a+" gives two malformed-script problems
        // for the same line.
        for (const ScriptToken& token : parseScript(script)) {
            switch (token.kind) {
            case ScriptToken::Kind::Empty:
                report(i, QStringLiteral(
                              "malformed script \"%1\": empty token (\"++\" or \"+\" at an end)")
                              .arg(script));
                break;
            case ScriptToken::Kind::Animation:
                if (!hasAnimation(token.text))
                    report(i, QStringLiteral("unknown animation \"%1\"").arg(token.text));
                break;
            case ScriptToken::Kind::Ignored:
                report(i,
                       QStringLiteral("token \"%1\" means nothing and is ignored").arg(token.text));
                break;
            default:
                break;
            }
        }
    }
    return problems;
}

} // namespace characters
