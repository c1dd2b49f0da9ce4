/*
 * Draws the current composed frame 1:1 in a top-level tool window and keeps its X11 shape in step
 * with the frame's mask and with whether a compositor is running. Mouse input counts only on
 * opaque mask pixels. A left press, its moves and the release make a drag, which is computed from
 * global press positions. appeared() fires after the first painted frame of each showing, and
 * drops pass through takeCharacterFiles().
 */
#include "agent/CharacterWindow.h"

#include "agent/X11Desktop.h"
#include "core/DroppedFiles.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace agent {

CharacterWindow::CharacterWindow(QSize frameSize)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setFixedSize(frameSize);
    // Made at once, so that it is placed and shaped as its own window from the start.
    winId();
    // shapeFor() depends on whether the compositor selection is owned, so the shape is rebuilt
    // whenever that changes.
    connect(&x11::compositor(), &x11::SelectionOwnerWatch::ownedChanged, this,
            &CharacterWindow::applyShape);
}

void CharacterWindow::place(QPoint topLeft)
{
    // The window's own position: a reparenting window manager keeps it there whatever frame
    // it puts around the window.
    windowHandle()->setPosition(topLeft);
}

void CharacterWindow::setFrame(ComposedFramePtr frame)
{
    // The same frame pointer again causes no repaint.
    if (frame == m_frame)
        return;
    // A new frame with an equal mask keeps the current shape, so the shaper works only when the
    // outline changes or a frame appears or goes away.
    const bool shapeChanged = !m_frame || !frame || m_frame->mask != frame->mask;
    m_frame = std::move(frame);
    if (shapeChanged)
        applyShape();
    update();
}

void CharacterWindow::applyShape()
{
    // A frame with no opaque pixel is an empty shape: the window shows nothing.
    m_shaper.apply(
        *this, x11::shapeFor(m_frame ? m_frame->mask : QRegion(), x11::compositor().owned(), true));
}

void CharacterWindow::showEvent(QShowEvent* event)
{
    // Runs on every show, so the window stays out of taskbars each time it reappears.
    x11::skipTaskbarAndPager(*this);
    m_appearing = true;
    QWidget::showEvent(event);
}

void CharacterWindow::hideEvent(QHideEvent* event)
{
    m_appearing = false;
    QWidget::hideEvent(event);
}

void CharacterWindow::paintEvent(QPaintEvent*)
{
    if (!m_frame)
        return;
    {
        QPainter painter(this);
        // Source replaces pixels, alpha included, instead of blending; the transparent parts of
        // the new frame clear what the old one drew there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Logical pixels map to whole device pixels at integral scale factors; no smoothing,
        // so the character's pixels stay sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(QPoint(0, 0), m_frame->image.size()), m_frame->image);
    }
    // With no frame the paint returns early and the flag stays set, so appeared() waits for the
    // first painted frame of this showing.
    if (m_appearing) {
        m_appearing = false;
        // Queued: the painted picture reaches the window system when this paint returns.
        QMetaObject::invokeMethod(this, &CharacterWindow::appeared, Qt::QueuedConnection);
    }
}

bool CharacterWindow::onOpaquePixel(const QPointF& local) const
{
    // The local point is rounded to whole pixels before the mask test.
    return m_frame && m_frame->mask.contains(local.toPoint());
}

int CharacterWindow::buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

void CharacterWindow::mousePressEvent(QMouseEvent* event)
{
    // A press on a transparent pixel starts no drag and opens no menu.
    if (!onOpaquePixel(event->position())) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_dragging = false;
        m_pressLocal = event->position();
        // Example: a press at global (500,300) and local (20,40) gives a top left of (480,260).
        m_pressTopLeft = (event->globalPosition() - m_pressLocal).toPoint();
        m_dragTopLeft = m_pressTopLeft;
    } else if (event->button() == Qt::RightButton) {
        emit menuRequested(event->globalPosition().toPoint());
    }
}

void CharacterWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Moves count only after a press on an opaque pixel and while the left button is still down.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint topLeft = (event->globalPosition() - m_pressLocal).toPoint();
    // A move to global (510,305) gives (490,265). A move that rounds to the same top left is
    // skipped, so dragged() is only sent for a real move.
    if (topLeft == m_dragTopLeft)
        return;
    m_dragging = true;
    m_dragTopLeft = topLeft;
    place(topLeft);
    emit dragged(topLeft);
}

void CharacterWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A drag that ends where it began reports no dragFinished().
    if (m_dragging && m_dragTopLeft != m_pressTopLeft) {
        m_dragging = false;
        emit dragFinished();
    }
    m_dragging = false;
}

void CharacterWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!onOpaquePixel(event->position())) {
        event->ignore();
        return;
    }
    const int button = buttonCode(event->button());
    // Buttons other than left, right and middle map to 0 and are not reported.
    if (button != 0)
        emit doubleClicked(button);
}

void CharacterWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Enter and move run the same file check as a drop; only a drop emits.
    core::takeCharacterFiles(*event);
}

void CharacterWindow::dragMoveEvent(QDragMoveEvent* event)
{
    core::takeCharacterFiles(*event);
}

void CharacterWindow::dropEvent(QDropEvent* event)
{
    // A drop with no character files emits nothing.
    if (const QStringList files = core::takeCharacterFiles(*event); !files.isEmpty())
        emit filesDropped(files);
}

} // namespace agent
