#pragma once
// The program's pictures: the window background, the help button's icon, the six menu
// images and the application icon in every size, drawn here.

#include <QString>

namespace owl {

// Writes background.png, help.png, menu-*.png and icons/velmora-NN.png into `folder`.
bool writePictures(const QString& folder);

} // namespace owl
