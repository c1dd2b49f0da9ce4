#pragma once
// The character on the desktop: a frameless, per-pixel transparent, always-on-top tool window
// that never takes the keyboard focus. It takes the mouse only on opaque pixels; a left drag
// moves it, a double-click and the right button are reported to the engine.

#include "agent/FrameCache.h"

#include <QPoint>
#include <QWidget>

namespace agent {

class CharacterWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CharacterWindow(QSize frameSize);

    void setFrame(ComposedFramePtr frame);
    const ComposedFramePtr& frame() const { return m_frame; }

    // Mouse buttons and keys as the control reports them: 1 left, 2 right, 4 middle;
    // 1 Shift, 2 Ctrl, 4 Alt.
    static int buttonCode(Qt::MouseButton button);
    static int shiftCode(Qt::KeyboardModifiers modifiers);

signals:
    void dragged(QPoint topLeft); // the window moved under a left drag
    void dragFinished(int button, int shift, QPoint global);
    void doubleClicked(int button, int shift, QPoint global);
    void menuRequested(QPoint global);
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

private:
    bool onOpaquePixel(const QPointF& local) const;

    ComposedFramePtr m_frame;
    bool m_appearing = false; // shown, no frame painted yet
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_pressTopLeft;
};

} // namespace agent
