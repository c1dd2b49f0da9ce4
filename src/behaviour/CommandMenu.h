#pragma once
// The character's command menu, filled from its description file: line 2 names the show,
// hide and rest animations, every later line is "script|caption".

#include "characters/DescriptionFile.h"
#include "core/Names.h"

#include <QStringList>

namespace agent {
class Commands;
}

namespace behaviour {

// Replaces the menu's commands with those of `descriptionLines` (captions with the names
// substituted; a blank caption shows the script) and returns the animations of line 2.
// Without a line 2 the animation names are empty rather than kept from a previous character,
// whose animations this one may not have.
characters::AnimationNames rebuildCommandMenu(agent::Commands& commands,
                                              const QStringList& descriptionLines,
                                              const core::AssistantNames& names);

} // namespace behaviour
