// velmora-acs check-description CHARACTER.acs DESCRIPTION.txt: reads the description file as
// the program does and lists, with line numbers, what will not work with this character:
// lines that are not text, unknown animations in line 2 or in scripts, malformed scripts,
// empty captions. Exit status 0 only when nothing is found.

#include "Command.h"
#include "ToolSupport.h"
#include "characters/DescriptionCheck.h"
#include "characters/DescriptionFile.h"

#include <QTextStream>

namespace tool {

int runCheckDescription(const QStringList& args)
{
    const Arguments arguments(args, {});
    const QString characterPath = arguments.positional(0, "CHARACTER.acs");
    const QString descriptionPath = arguments.positional(1, "DESCRIPTION.txt");
    const acs::CharacterFile character = openCharacter(characterPath);
    const characters::DescriptionText description = characters::readDescription(descriptionPath);

    const auto problems = characters::checkDescription(
        characters::splitLines(description.text), [&](const QString& animation) {
            return character.findAnimation(animation.toStdU16String()).has_value();
        });
    QTextStream out(stdout);
    for (const characters::RefusedLine& refused : description.refused)
        out << descriptionPath << ':' << refused.number << ": not text (control character 0x"
            << QString::number(refused.code, 16).rightJustified(2, u'0').toUpper() << ")\n";
    for (const auto& problem : problems)
        out << descriptionPath << ':' << problem.line << ": " << problem.message << '\n';
    const auto count = problems.size() + static_cast<size_t>(description.refused.size());
    out << count << (count == 1 ? " problem" : " problems") << '\n';
    return count == 0 ? 0 : 1;
}

} // namespace tool
