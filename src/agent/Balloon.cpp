#include "agent/Balloon.h"

#include "acs/Types.h"
#include "agent/X11Desktop.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

namespace agent {

namespace {
QColor colour(const acs::Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}
} // namespace

BalloonStyle BalloonStyle::fromCharacter(const acs::CharacterInfo& info)
{
    BalloonStyle style;
    style.enabled = (info.flags & acs::BalloonOff) == 0;
    style.sizeToText = (info.flags & acs::BalloonSizeToText) != 0;
    style.autoHide = (info.flags & acs::BalloonNoAutoHide) == 0;
    style.autoPace = (info.flags & acs::BalloonNoAutoPace) == 0;
    style.font = QFont(QStringLiteral("Sans Serif"));
    style.font.setPixelSize(13);
    if (!info.balloon)
        return style;
    const acs::BalloonInfo& b = *info.balloon;
    style.lines = b.lines == 0 ? 2 : b.lines;
    style.charsPerLine = b.charsPerLine == 0 ? 28 : b.charsPerLine;
    style.text = colour(b.text);
    style.background = colour(b.background);
    style.border = colour(b.border);
    if (!b.fontFace.empty())
        style.font.setFamilies(
            {QString::fromStdU16String(b.fontFace), QStringLiteral("Sans Serif")});
    // A negative height is the character height in pixels; a positive one the cell height.
    const int pixels = b.fontHeight < 0 ? -b.fontHeight : b.fontHeight * 4 / 5;
    if (pixels > 0)
        style.font.setPixelSize(std::clamp(pixels, 6, 72));
    style.font.setWeight(static_cast<QFont::Weight>(std::clamp(b.fontWeight, 100, 900)));
    style.font.setItalic(b.italic);
    return style;
}

BalloonPlacement placeBalloon(QSize bodySize, const QRect& character, const QRect& screen)
{
    const int tail = BalloonWindow::TailLength;
    const int w = bodySize.width();
    const int h = bodySize.height();
    struct Candidate
    {
        BalloonSide side;
        QRect window;
    };
    const QPoint c = character.center();
    const Candidate candidates[] = {
        {BalloonSide::Above, QRect(c.x() - w / 2, character.top() - h - tail, w, h + tail)},
        {BalloonSide::Below, QRect(c.x() - w / 2, character.bottom() + 1, w, h + tail)},
        {BalloonSide::Left, QRect(character.left() - w - tail, c.y() - h / 2, w + tail, h)},
        {BalloonSide::Right, QRect(character.right() + 1, c.y() - h / 2, w + tail, h)},
    };
    // The first side whose balloon fits on the screen without covering the character after
    // being shifted along the character's edge.
    auto shifted = [&](const Candidate& k) {
        QRect r = k.window;
        if (k.side == BalloonSide::Above || k.side == BalloonSide::Below)
            r.moveLeft(std::clamp(r.left(), screen.left(),
                                  std::max(screen.left(), screen.right() - r.width() + 1)));
        else
            r.moveTop(std::clamp(r.top(), screen.top(),
                                 std::max(screen.top(), screen.bottom() - r.height() + 1)));
        return r;
    };
    Candidate chosen = candidates[0];
    bool found = false;
    for (const Candidate& k : candidates) {
        const QRect r = shifted(k);
        if (screen.contains(r)) {
            chosen = {k.side, r};
            found = true;
            break;
        }
    }
    if (!found) {
        // Nothing fits: keep it above or below, pushed onto the screen.
        chosen = {character.top() - screen.top() >= screen.bottom() - character.bottom()
                      ? BalloonSide::Above
                      : BalloonSide::Below,
                  {}};
        QRect r = shifted(chosen.side == BalloonSide::Above ? candidates[0] : candidates[1]);
        r.moveTop(std::clamp(r.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() - r.height() + 1)));
        chosen.window = r;
    }

    BalloonPlacement p;
    p.side = chosen.side;
    p.window = chosen.window;
    const QPoint local = c - p.window.topLeft();
    switch (p.side) {
    case BalloonSide::Above:
        p.body = QRect(0, 0, w, h);
        p.tailTip = {std::clamp(local.x(), 8, w - 8), h + tail - 1};
        break;
    case BalloonSide::Below:
        p.body = QRect(0, tail, w, h);
        p.tailTip = {std::clamp(local.x(), 8, w - 8), 0};
        break;
    case BalloonSide::Left:
        p.body = QRect(0, 0, w, h);
        p.tailTip = {w + tail - 1, std::clamp(local.y(), 8, h - 8)};
        break;
    case BalloonSide::Right:
        p.body = QRect(tail, 0, w, h);
        p.tailTip = {0, std::clamp(local.y(), 8, h - 8)};
        break;
    }
    return p;
}

QStringList wrapText(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    const QStringList words =
        text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString word : words) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        // A word wider than the line is split where it overflows. Each piece is measured from
        // its start, so a word of thousands of letters costs a line's worth of measuring per
        // line rather than a measure of the whole word per letter.
        if (metrics.horizontalAdvance(word) > width) {
            for (;;) {
                qsizetype n = 1;
                while (n < word.size() && metrics.horizontalAdvance(word.left(n + 1)) <= width)
                    ++n;
                if (n >= word.size())
                    break;
                lines << word.left(n);
                word = word.mid(n);
            }
        }
        line = word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

BalloonWindow::BalloonWindow(const BalloonStyle& style)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_style(style)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(m_style.font);
    connect(&x11::compositor(), &x11::SelectionOwnerWatch::ownedChanged, this, [this] {
        applyShape();
        update();
    });
}

void BalloonWindow::showEvent(QShowEvent* event)
{
    x11::skipTaskbarAndPager(*this);
    QWidget::showEvent(event);
}

void BalloonWindow::applyShape()
{
    const bool composited = x11::compositor().owned();
    m_shaper.apply(*this, x11::shapeFor(composited ? QRegion() : balloonRegion(m_placement),
                                        composited, false));
}

int BalloonWindow::textWidth() const
{
    return std::max(1, m_style.charsPerLine) * QFontMetrics(m_style.font).averageCharWidth();
}

void BalloonWindow::prepare(const QString& fullText)
{
    const QFontMetrics metrics(m_style.font);
    int width = textWidth();
    int lines = m_style.lines;
    if (m_style.sizeToText) {
        const QStringList wrapped = wrapText(fullText, metrics, width);
        lines = std::clamp(static_cast<int>(wrapped.size()), 1, m_style.lines);
        int widest = 0;
        for (const QString& line : wrapped)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        width = std::clamp(widest, 4 * metrics.averageCharWidth(), width);
    }
    m_bodySize = QSize(width + 2 * Padding, lines * metrics.lineSpacing() + 2 * Padding);
    m_shown.clear();
}

QStringList BalloonWindow::visibleLines() const
{
    QStringList lines = wrapText(m_shown, QFontMetrics(m_style.font), textWidth());
    if (lines.size() > m_style.lines)
        lines = lines.mid(lines.size() - m_style.lines);
    return lines;
}

void BalloonWindow::setShownText(const QString& text)
{
    m_shown = text;
    update();
}

void BalloonWindow::follow(const QRect& character)
{
    QScreen* screen = QGuiApplication::screenAt(character.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const BalloonPlacement placement = placeBalloon(m_bodySize, character, area);
    const bool reshape = placement.window.size() != m_placement.window.size() ||
                         placement.side != m_placement.side ||
                         placement.tailTip != m_placement.tailTip ||
                         placement.body != m_placement.body;
    m_placement = placement;
    setGeometry(m_placement.window);
    if (reshape)
        applyShape();
    update();
}

QPainterPath balloonOutline(const BalloonPlacement& placement)
{
    const QRectF body = QRectF(placement.body).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 8, 8);
    // The tail: a triangle from the body's edge towards the character.
    const QPointF tip = placement.tailTip;
    QPolygonF tail;
    switch (placement.side) {
    case BalloonSide::Above:
        tail << QPointF(tip.x() - 6, body.bottom() - 1) << tip
             << QPointF(tip.x() + 6, body.bottom() - 1);
        break;
    case BalloonSide::Below:
        tail << QPointF(tip.x() - 6, body.top() + 1) << tip << QPointF(tip.x() + 6, body.top() + 1);
        break;
    case BalloonSide::Left:
        tail << QPointF(body.right() - 1, tip.y() - 6) << tip
             << QPointF(body.right() - 1, tip.y() + 6);
        break;
    case BalloonSide::Right:
        tail << QPointF(body.left() + 1, tip.y() - 6) << tip
             << QPointF(body.left() + 1, tip.y() + 6);
        break;
    }
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    tailPath.closeSubpath();
    return path.united(tailPath);
}

QRegion balloonRegion(const BalloonPlacement& placement)
{
    if (placement.window.isEmpty())
        return QRegion();
    QImage image(placement.window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::black);
        painter.drawPath(balloonOutline(placement));
    }
    return QRegion(QBitmap::fromImage(image.createAlphaMask()));
}

void BalloonWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Smoothed edges need a compositor to blend them; without one the outline is drawn as
    // the window's shape cuts it.
    painter.setRenderHint(QPainter::Antialiasing, x11::compositor().owned());
    painter.setPen(QPen(m_style.border, 1));
    painter.setBrush(m_style.background);
    painter.drawPath(balloonOutline(m_placement));

    painter.setPen(m_style.text);
    painter.setFont(m_style.font);
    const QFontMetrics metrics(m_style.font);
    int y = m_placement.body.top() + Padding + metrics.ascent();
    for (const QString& line : visibleLines()) {
        painter.drawText(m_placement.body.left() + Padding, y, line);
        y += metrics.lineSpacing();
    }
}

} // namespace agent
