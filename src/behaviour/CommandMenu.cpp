/*
 * Rebuilds the menu from scratch on each call, so no command of an earlier character or
 * description survives; the animation names it returns come from the same lines.
 */
#include "behaviour/CommandMenu.h"

#include "agent/Agent.h"

namespace behaviour {

characters::AnimationNames rebuildCommandMenu(agent::Commands& commands,
                                              const QStringList& descriptionLines,
                                              const core::AssistantNames& names)
{
    commands.RemoveAll();
    // Index 0 is the first line and index 1 the animation line, so commands start at index 2. A
    // blank line or a blank script adds nothing.
    for (qsizetype i = 2; i < descriptionLines.size(); ++i) {
        const QString& line = descriptionLines[i];
        if (core::isBlank(line))
            continue;
        const QString script = characters::Head(line);
        QString caption = core::substituteNames(characters::Tail(line), names);
        if (core::isBlank(script))
            continue;
        if (core::isBlank(caption))
            caption = script;
        commands.Add(script, caption, false, true, true);
    }
    return descriptionLines.size() >= 2 ? characters::parseAnimationLine(descriptionLines[1])
                                        : characters::AnimationNames{};
}

} // namespace behaviour
