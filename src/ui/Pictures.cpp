#include "ui/Pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <algorithm>
#include <array>

static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

namespace ui::pictures {

namespace {

// The application icon: one square picture for each size, decoded when a size is asked for and
// not kept. Windows take their pictures once (the X server keeps each window's), the tray
// icon a few small ones, and the seven decoded sizes would otherwise stay in memory for the
// life of the program. The same picture serves every mode and state.
class ApplicationIconEngine final : public QIconEngine
{
public:
    static constexpr std::array Sides{16, 22, 32, 48, 64, 128, 256};

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
        // The smallest picture that is at least as large, made smaller when it is larger.
        const int wanted = std::min(size.width(), size.height());
        const auto side =
            std::find_if(Sides.begin(), Sides.end(), [wanted](int s) { return s >= wanted; });
        // Through QImage: a QPixmap loaded from a file stays in Qt's pixmap cache.
        const QPixmap picture =
            QPixmap::fromImage(QImage(QStringLiteral(":/icons/velmora-%1.png")
                                          .arg(side == Sides.end() ? Sides.back() : *side)));
        if (picture.width() <= wanted)
            return picture;
        return picture.scaled(wanted, wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap picture = pixmap(rect.size(), mode, state);
        const QSize size = picture.size();
        painter->drawPixmap(QRect(rect.center() - QPoint(size.width(), size.height()) / 2, size),
                            picture);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(std::min(size.width(), size.height()), Sides.back());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : Sides)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QString key() const override { return QStringLiteral("velmora-application"); }
    QIconEngine* clone() const override { return new ApplicationIconEngine; }
};

} // namespace

QIcon applicationIcon()
{
    initResources();
    return QIcon(new ApplicationIconEngine); // the icon owns its engine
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
    return QPixmap(QStringLiteral(":/pictures/background.png"));
}

QPixmap helpIcon()
{
    initResources();
    return QPixmap(QStringLiteral(":/pictures/help.png"));
}

} // namespace ui::pictures
