/*
 * Lays out, places and draws a character's speech balloon. fromCharacter turns the character
 * file's flags and balloon settings into a style. prepare fixes the body size for a text, and
 * showUpTo feeds more characters into the layout as speech goes on. follow places the window
 * beside the character with placeBalloon and reshapes it, and paintEvent draws the outline from
 * balloonOutline along with the text. Without a compositor the window is cut to the outline by
 * balloonRegion; with one it stays a translucent rectangle.
 */
#include "agent/Balloon.h"

#include "acs/Types.h"
#include "agent/X11Desktop.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

namespace agent {

namespace {
QColor colour(const acs::Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The metrics are copied into the closure, so the function stays usable after the caller's metrics
// are gone.
BalloonLayout::Measure measureWith(const QFontMetricsF& metrics)
{
    return [metrics](QStringView text) { return metrics.horizontalAdvance(text.toString()); };
}
} // namespace

BalloonStyle BalloonStyle::fromCharacter(const acs::CharacterInfo& info)
{
    BalloonStyle style;
    // Every flag but BalloonSizeToText switches something off when set.
    style.enabled = (info.flags & acs::BalloonOff) == 0;
    style.sizeToText = (info.flags & acs::BalloonSizeToText) != 0;
    style.autoHide = (info.flags & acs::BalloonNoAutoHide) == 0;
    style.autoPace = (info.flags & acs::BalloonNoAutoPace) == 0;
    style.font = QFont(QStringLiteral("Sans Serif"));
    style.font.setPixelSize(13);
    // Without balloon settings, only the flags and the 13-pixel font are set; everything else
    // keeps BalloonStyle's defaults.
    if (!info.balloon)
        return style;
    const acs::BalloonInfo& b = *info.balloon;
    // Zero means the defaults of 2 lines and 28 characters per line.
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
    // The file's weight is clamped into QFont's 100–900 range, so 0 becomes 100.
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
    // The candidates are tried in this order, so a balloon goes above whenever it fits there. Each
    // window includes the tail on the side facing the character.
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
        // A candidate moves only along the character's edge, which keeps it clear of the
        // character. The std::max handles a screen narrower than the window, which then sits at
        // the screen's left or top.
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
    // The side with more room is chosen: a character 300 px below the screen's top and 100 px
    // above its bottom gets the balloon above. It is then pushed vertically too, so it may cover
    // the character.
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
    // The character's centre in window coordinates; the tail tip points at it.
    const QPoint local = c - p.window.topLeft();
    switch (p.side) {
    case BalloonSide::Above:
        p.body = QRect(0, 0, w, h);
        // The tip is kept at least 8 px in from the body's ends; a centre left of the window, with
        // local.x negative, gives 8.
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

// The whole text is wrapped at once with the same layout code the balloon uses.
QStringList wrapText(const QString& text, const QFontMetrics& metrics, int width)
{
    BalloonLayout layout(measureWith(QFontMetricsF(metrics)), width, 0);
    layout.append(text);
    return layout.lines();
}

// textWidth reads m_style, so m_style must be initialised before m_layout.
BalloonWindow::BalloonWindow(const BalloonStyle& style)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_style(style), m_layout(measureWith(QFontMetricsF(m_style.font)), textWidth(), m_style.lines)
{
    // The balloon never takes focus, activation or clicks; mouse events pass through to what lies
    // below.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(m_style.font);
    // The shape and the antialiasing both depend on whether a compositor is running, so both are
    // redone when that changes.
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
    // With a compositor an empty region is passed and transparency does the cutting; without one
    // the window is shaped to the outline.
    m_shaper.apply(*this, x11::shapeFor(composited ? QRegion() : balloonRegion(m_placement),
                                        composited, false));
}

int BalloonWindow::textWidth() const
{
    // For example, 28 characters at an average width of 7 px gives 196 px; the width is at least
    // one average character.
    return std::max(1, m_style.charsPerLine) * QFontMetrics(m_style.font).averageCharWidth();
}

void BalloonWindow::prepare(const QString& fullText)
{
    const QFontMetrics metrics(m_style.font);
    int width = textWidth();
    int lines = m_style.lines;
    m_text = fullText;
    m_shownChars = 0;
    m_layout.clear();
    // sizeToText lays out the text in 256-character pieces until it overflows the line limit. A
    // text that fits shrinks the body to its widest line, but never below four average characters:
    // "Hi" at 7 px gets 28 px. The layout is cleared afterwards because showUpTo fills it bit by
    // bit.
    if (m_style.sizeToText) {
        // Laid out only until it fills the balloon: a text that scrolls takes the full width.
        constexpr qsizetype Piece = 256;
        const QStringView text(m_text);
        for (qsizetype at = 0; at < text.size() && m_layout.lineCount() <= m_style.lines;
             at += Piece)
            m_layout.append(text.mid(at, Piece));
        if (m_layout.lineCount() <= m_style.lines) {
            lines = std::max(1, static_cast<int>(m_layout.lineCount()));
            width = std::clamp(m_layout.widest(), 4 * metrics.averageCharWidth(), width);
        }
        m_layout.clear();
    }
    // The body is the text area plus Padding on every side, and lines × lineSpacing tall.
    m_bodySize = QSize(width + 2 * Padding, lines * metrics.lineSpacing() + 2 * Padding);
}

void BalloonWindow::showUpTo(qsizetype chars)
{
    // The layout can only be appended to, so going back to fewer characters restarts it from
    // empty.
    chars = std::clamp<qsizetype>(chars, 0, m_text.size());
    if (chars == m_shownChars)
        return;
    if (chars < m_shownChars) {
        m_layout.clear();
        m_shownChars = 0;
    }
    m_layout.append(QStringView(m_text).mid(m_shownChars, chars - m_shownChars));
    m_shownChars = chars;
    update();
}

void BalloonWindow::follow(const QRect& character)
{
    // The screen under the character's centre is used, then the primary screen, then a fixed
    // 1024×768 area.
    QScreen* screen = QGuiApplication::screenAt(character.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const BalloonPlacement placement = placeBalloon(m_bodySize, character, area);
    // The shape is relative to the window, so a pure move needs only setGeometry, not a new shape.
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
    // The half-pixel inset puts the 1-px pen on pixel centres inside the window.
    const QRectF body = QRectF(placement.body).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 8, 8);
    // The tail: a triangle from the body's edge towards the character.
    const QPointF tip = placement.tailTip;
    QPolygonF tail;
    switch (placement.side) {
    case BalloonSide::Above:
        // The tail's 12-px base sits 1 px inside the body, so the union overlaps the body with no
        // seam.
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
    // An empty window yields an empty region.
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
    // Every pixel the outline touches, border included, belongs to the shape.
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
    // The first baseline is the body's top plus Padding plus the ascent; each following line is
    // lineSpacing lower.
    int y = m_placement.body.top() + Padding + metrics.ascent();
    for (const QString& line : visibleLines()) {
        painter.drawText(m_placement.body.left() + Padding, y, line);
        y += metrics.lineSpacing();
    }
}

} // namespace agent
