#include "ui/Pictures.h"

static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

namespace ui::pictures {

QIcon applicationIcon()
{
    initResources();
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/velmora-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon menuImage(MenuImage image)
{
    initResources();
    static const char* const names[] = {"exit", "settings", "web", "paste", "cut", "copy"};
    return QIcon(QStringLiteral(":/pictures/menu-%1.png")
                     .arg(QLatin1StringView(names[static_cast<int>(image)])));
}

QPixmap background()
{
    initResources();
    return QPixmap(QStringLiteral(":/pictures/background.jpg"));
}

QPixmap helpIcon()
{
    initResources();
    return QPixmap(QStringLiteral(":/pictures/help.png"));
}

} // namespace ui::pictures
