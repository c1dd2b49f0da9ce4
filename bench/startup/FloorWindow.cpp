// floor-window [--title TEXT] [--every MS] IMAGE...: the least a Qt Widgets program does to put
// a picture on the screen: one frameless window of the first image's size, painted with it.
// Velmora's start-up time and memory are measured against it. With several images it shows
// them in turn every MS (100 by default), each with the window shaped to its opaque pixels,
// as the least an animated character costs: Velmora's processor time is measured against that.

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace {

struct Picture
{
    QImage image;
    QRegion shape; // made once, as Velmora keeps each frame's mask with it
};

class PictureWindow : public QWidget
{
public:
    explicit PictureWindow(std::vector<Picture> pictures)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          m_pictures(std::move(pictures))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(m_pictures.front().image.size());
    }

    void next()
    {
        m_shown = (m_shown + 1) % m_pictures.size();
        setMask(m_pictures[m_shown].shape);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_pictures[m_shown].image);
    }

private:
    std::vector<Picture> m_pictures;
    size_t m_shown = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    QString title = QStringLiteral("floor");
    int every = 100;
    std::vector<Picture> pictures;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--title") && !args.isEmpty()) {
            title = args.takeFirst();
        } else if (arg == QLatin1String("--every") && !args.isEmpty()) {
            every = args.takeFirst().toInt();
        } else {
            const QImage image(arg);
            if (image.isNull())
                return 1;
            pictures.push_back({image.convertToFormat(QImage::Format_ARGB32_Premultiplied), {}});
        }
    }
    if (pictures.empty())
        return 2;
    const bool animated = pictures.size() > 1;
    if (animated) {
        for (Picture& picture : pictures)
            picture.shape = QRegion(QBitmap::fromImage(picture.image.createAlphaMask()));
    }
    PictureWindow window(std::move(pictures));
    window.setWindowTitle(title);
    window.move(100, 100);
    window.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &window, &PictureWindow::next);
    if (animated)
        timer.start(every);
    return QApplication::exec();
}
