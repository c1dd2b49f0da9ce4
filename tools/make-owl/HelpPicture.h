#pragma once
// The help page's picture of an author's change: one frame of the owl as the file holds it,
// and the same frame after one of its images has been painted over in an image editor and the
// character built again, side by side.

#include "acs/Types.h"

#include <QImage>

namespace owl {

QImage helpPicture(const acs::CharacterData& owl);

} // namespace owl
