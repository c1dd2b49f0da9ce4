#pragma once
// The program's pictures, from the resources built into it.

#include <QIcon>
#include <QPixmap>

namespace ui::pictures {

enum class MenuImage
{
    Exit,
    Settings,
    Web,
    Paste,
    Cut,
    Copy
};

QIcon applicationIcon();
QIcon menuImage(MenuImage image);
QPixmap background(); // settings window and rename dialog
QPixmap helpIcon();   // 16 × 16, drawn on the help button

} // namespace ui::pictures
