#pragma once
// The word balloon: a frameless, always-on-top, translucent tool window beside the character,
// drawn with QPainter in the character's balloon colours and font. It stays out of taskbars,
// lets the mouse through, and without a compositing manager is cut to its outline.

#include "agent/BalloonLayout.h"
#include "agent/X11Desktop.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace acs {
struct CharacterInfo;
}

namespace agent {

struct BalloonStyle
{
    bool enabled = true;     // false: the character speaks without a balloon
    bool sizeToText = false; // shrink to the text instead of the full lines × characters
    bool autoHide = true;    // hide a moment after the text is done
    bool autoPace = true;    // show the text word by word (else all at once)
    int lines = 2;
    int charsPerLine = 28;
    QFont font;
    QColor text{0, 0, 0};
    QColor background{255, 255, 225};
    QColor border{0, 0, 0};

    // The character's own settings, or neat defaults where the file has none.
    static BalloonStyle fromCharacter(const acs::CharacterInfo& info);
};

// Where the balloon goes relative to the character.
enum class BalloonSide
{
    Above,
    Below,
    Left,
    Right
};

struct BalloonPlacement
{
    QRect window; // the whole window: body and tail
    QRect body;   // the rounded text box, in window coordinates
    BalloonSide side = BalloonSide::Above;
    QPoint tailTip; // where the tail points, in window coordinates
};

// Puts a body of `bodySize` beside `character`, inside `screen`: above if it fits, else below,
// then left or right; always shifted fully onto the screen.
BalloonPlacement placeBalloon(QSize bodySize, const QRect& character, const QRect& screen);

// The balloon's outline: the rounded body and the tail towards the character, in window
// coordinates, drawn with a one-pixel pen.
QPainterPath balloonOutline(const BalloonPlacement& placement);
// The pixels that the outline, filled and drawn without smoothing, covers.
QRegion balloonRegion(const BalloonPlacement& placement);

// Breaks `text` into lines no wider than `width` pixels (long words are split).
QStringList wrapText(const QString& text, const QFontMetrics& metrics, int width);

class BalloonWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BalloonWindow(const BalloonStyle& style);

    // Sizes the balloon for the whole text that will be spoken, none of it shown yet.
    void prepare(const QString& fullText);
    // Shows the text up to `chars` (the last `lines` lines show). Text already shown is not
    // laid out again: the lines grow by what is new.
    void showUpTo(qsizetype chars);
    QString shownText() const { return m_text.left(m_shownChars); }
    QStringList visibleLines() const { return m_layout.lines(); }
    // Places the balloon beside the character's rectangle on its screen.
    void follow(const QRect& character);

    const BalloonPlacement& placement() const { return m_placement; }

    static constexpr int Padding = 6;
    static constexpr int TailLength = 14;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int textWidth() const;
    void applyShape();

    BalloonStyle m_style;
    QString m_text;
    qsizetype m_shownChars = 0;
    BalloonLayout m_layout;
    QSize m_bodySize;
    BalloonPlacement m_placement;
    x11::WindowShaper m_shaper;
};

} // namespace agent
