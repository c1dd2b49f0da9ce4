// velmora-acs check-description CHARACTER.acs DESCRIPTION.txt: reads the description file as
// the program does and lists, with line numbers, what will not work with this character:
// unknown animations in line 2 or in scripts, malformed scripts, empty captions. Exit status 0
// only when nothing is found.

#include "Command.h"
#include "ToolSupport.h"
#include "behaviour/DescriptionCheck.h"
#include "characters/DescriptionFile.h"

#include <QTextStream>

namespace tool {

int runCheckDescription(const QStringList& args)
{
    const Arguments arguments(args, {});
    const QString characterPath = arguments.positional(0, "CHARACTER.acs");
    const QString descriptionPath = arguments.positional(1, "DESCRIPTION.txt");
    const acs::CharacterFile character = openCharacter(characterPath);
    const QStringList lines = characters::readLines(descriptionPath);

    const auto problems = behaviour::checkDescription(lines, [&](const QString& animation) {
        return character.findAnimation(animation.toStdU16String()).has_value();
    });
    QTextStream out(stdout);
    for (const auto& problem : problems)
        out << descriptionPath << ':' << problem.line << ": " << problem.message << '\n';
    out << problems.size() << (problems.size() == 1 ? " problem" : " problems") << '\n';
    return problems.empty() ? 0 : 1;
}

} // namespace tool
