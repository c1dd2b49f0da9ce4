#pragma once
// What the character's windows ask of an X desktop beyond what Qt offers: their shape, staying
// out of taskbars and pagers, and whether a compositing manager draws the screen. On other
// platforms (offscreen tests, Wayland) the functions do nothing and no compositor is reported.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRegion>
#include <cstdint>
#include <optional>

class QWidget;

namespace agent::x11 {

// A window's shape as the X server is to be told it.
struct WindowShape
{
    // The pixels drawn on the screen; none: the whole window (a compositor blends it). An empty
    // region is a window that shows nothing, which X distinguishes from "no shape".
    std::optional<QRegion> bounding;
    // The pixels that take the mouse; none: the same as `bounding`.
    std::optional<QRegion> input;

    bool operator==(const WindowShape&) const = default;
};

// The shape of a window whose visible pixels are `opaque`: without a compositor the window is
// cut to them; with one it is left whole and, when `mouseOnOpaqueOnly`, only takes the mouse
// on them, so clicks on its transparent parts still reach what lies beneath.
WindowShape shapeFor(const QRegion& opaque, bool composited, bool mouseOnOpaqueOnly);

// `region` in device pixels at `ratio` device pixels per logical one; a pixel partly covered is
// counted whole.
QRegion toDevicePixels(const QRegion& region, qreal ratio);

// A window's shape as last told to the X server: it is told only what changes, so a window
// left whole under a compositor costs no request per frame.
class WindowShaper
{
public:
    // Applies `shape` to the window (its native window is created when it has none yet).
    void apply(QWidget& window, const WindowShape& shape);

private:
    WindowShape m_applied; // a new window has no shape
};

// Asks window managers to leave the window out of taskbars, pagers and Alt-Tab. Call it while
// the window is unmapped (from its showEvent): managers drop the property when a window is
// withdrawn, and Qt keeps what it finds there when it adds its own states.
void skipTaskbarAndPager(QWidget& window);

// Whether an X selection has an owner, followed without polling: XFixes reports every change
// of owner, including an owner that ends without giving the selection up.
class SelectionOwnerWatch : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Watches `selection` on the application's X connection; elsewhere it stays unowned.
    explicit SelectionOwnerWatch(const QByteArray& selection, QObject* parent = nullptr);
    ~SelectionOwnerWatch() override;

    bool owned() const { return m_owned; }

signals:
    void ownedChanged(bool owned);

private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    uint32_t m_selection = 0;
    uint8_t m_selectionNotify = 0; // XFixes' event code; 0: not watching
    bool m_owned = false;
};

// The compositing manager of the application's screen (the owner of _NET_WM_CM_S<screen>),
// one watch for the whole program, made on first use.
SelectionOwnerWatch& compositor();

} // namespace agent::x11
