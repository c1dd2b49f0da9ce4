#pragma once
// Assembles the bundled character: draws every frame, builds the palette, cuts the frames
// into images and fills in the character's names, balloon, states and sounds.

#include "acs/Types.h"

#include <QByteArray>

namespace owl {

acs::CharacterData buildOwl();

// The description file beside the character, as Windows-1251 bytes with CR LF line ends.
QByteArray owlDescriptionFile();

} // namespace owl
