#pragma once
// The character on the desktop: a frameless, per-pixel transparent, always-on-top tool window
// that never takes the keyboard focus and stays out of taskbars. It takes the mouse only on
// opaque pixels; a left drag moves it, a double-click and the right button are reported to the
// engine, and so are character files dropped onto it (taken as a copy: a file manager never
// moves them away). Without a compositing manager the window is cut to the frame's opaque
// pixels.

#include "agent/FrameCache.h"
#include "agent/X11Desktop.h"

#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QWidget>

namespace agent {

class CharacterWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CharacterWindow(QSize frameSize);

    // Puts the window's own top left (not its window manager's frame's) at `topLeft`.
    void place(QPoint topLeft);
    void setFrame(ComposedFramePtr frame);
    const ComposedFramePtr& frame() const { return m_frame; }

    // Mouse buttons as the control reports them: 1 left, 2 right, 4 middle.
    static int buttonCode(Qt::MouseButton button);

signals:
    void dragged(QPoint topLeft); // the window moved under a left drag
    void dragFinished();          // a left drag that moved the window
    void doubleClicked(int button);
    void menuRequested(QPoint global);
    void filesDropped(const QStringList& characterFiles);
    // The window has painted its first frame since it was shown: the character is on the
    // screen. Once per showing.
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool onOpaquePixel(const QPointF& local) const;
    void applyShape();

    ComposedFramePtr m_frame;
    x11::WindowShaper m_shaper;
    bool m_appearing = false; // shown, no frame painted yet
    bool m_pressed = false;
    bool m_dragging = false;
    // Where the window stood and where in it the button went down. Both come from the press
    // itself (its global and local positions), not from what the window manager last reported
    // of the window, which a reparenting one reports relative to its frame or late.
    QPoint m_pressTopLeft;
    QPointF m_pressLocal;
    QPoint m_dragTopLeft;
};

} // namespace agent
