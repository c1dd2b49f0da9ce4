/*
 * Tells the X server what Qt has no call for, through Qt's own xcb connection: SHAPE regions for a
 * window's drawn and mouse-taking pixels, skip atoms in _NET_WM_STATE, and XFixes notices of a
 * selection's owner. Each entry first asks connection(), which is null off X11, and then does
 * nothing. WindowShaper remembers the last shape it sent, and compositor() keeps one
 * SelectionOwnerWatch per program.
 */
#include "agent/X11Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace agent::x11 {

namespace {

// xcb replies are allocated with malloc, so Reply releases them with free.
struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Null when there is no QGuiApplication or Qt runs on another platform, such as offscreen or
// Wayland.
xcb_connection_t* connection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// All requests go out before the first reply is awaited, so the round trips overlap. A failed
// reply gives XCB_ATOM_NONE, and the atoms come back in the order of `names`.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c, std::initializer_list<const char*> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name));
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    return atoms;
}

void setShapeKind(xcb_connection_t* c, xcb_window_t window, xcb_shape_kind_t kind,
                  const std::optional<QRegion>& region, qreal ratio)
{
    // No region removes that kind of shape, through a SHAPE mask of no pixmap. An empty region
    // sends zero rectangles, which sets an empty shape.
    if (!region) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, window, 0, 0, XCB_PIXMAP_NONE);
        return;
    }
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : toDevicePixels(*region, ratio))
        rectangles.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                              static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<uint32_t>(rectangles.size()), rectangles.data());
}

// The root window and number of the screen the application runs on.
std::optional<std::pair<xcb_window_t, int>> applicationScreen(xcb_connection_t* c)
{
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // With no name, xcb_parse_display reads DISPLAY, and screen 0 is used when it cannot parse it.
    // A screen number past the server's screens gives no result.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screen)
            return std::pair{it.data->root, screen};
    }
    return std::nullopt;
}

} // namespace

// Traced: without a compositor the window is cut to `opaque`, and with one it is left whole.
// Without mouseOnOpaqueOnly, input is an empty region in both cases. With it, input is `opaque`
// when composited and stays none, following the cut, when not.
WindowShape shapeFor(const QRegion& opaque, bool composited, bool mouseOnOpaqueOnly)
{
    WindowShape shape;
    if (!composited)
        shape.bounding = opaque;
    else if (mouseOnOpaqueOnly)
        shape.input = opaque;
    if (!mouseOnOpaqueOnly)
        shape.input = QRegion();
    return shape;
}

QRegion toDevicePixels(const QRegion& region, qreal ratio)
{
    if (ratio == 1.0)
        return region;
    QRegion scaled;
    for (const QRect& r : region) {
        const int left = static_cast<int>(std::floor(r.left() * ratio));
        const int top = static_cast<int>(std::floor(r.top() * ratio));
        // QRect::right() is the last pixel column, so +1 gives the edge. For example,
        // QRect(1,1,3,1) at 1.5 gives left 1, top 1, right 6 and bottom 3, which is
        // QRect(1,1,5,2).
        const int right = static_cast<int>(std::ceil((r.right() + 1) * ratio));
        const int bottom = static_cast<int>(std::ceil((r.bottom() + 1) * ratio));
        scaled += QRect(left, top, right - left, bottom - top);
    }
    return scaled;
}

void WindowShaper::apply(QWidget& window, const WindowShape& shape)
{
    xcb_connection_t* c = connection();
    // Nothing is sent off X or when the shape equals the last one applied, and each kind goes out
    // only when it changed. winId() creates the native window when there is none.
    if (!c || shape == m_applied)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const qreal ratio = window.devicePixelRatioF();
    if (shape.bounding != m_applied.bounding)
        setShapeKind(c, id, XCB_SHAPE_SK_BOUNDING, shape.bounding, ratio);
    if (shape.input != m_applied.input)
        setShapeKind(c, id, XCB_SHAPE_SK_INPUT, shape.input, ratio);
    m_applied = shape;
}

void skipTaskbarAndPager(QWidget& window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::vector<xcb_atom_t> atoms =
        internAtoms(c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    const xcb_atom_t netWmState = atoms[0];
    std::vector<xcb_atom_t> states;
    // Reads up to 1024 values of the current state. Only a format-32 ATOM property is kept;
    // otherwise the property is replaced by the two skip atoms alone. The value length is in
    // bytes, hence the division by 4.
    const Reply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        states.assign(values, values + xcb_get_property_value_length(current.get()) / 4);
    }
    for (const xcb_atom_t wanted : {atoms[1], atoms[2]}) {
        if (std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
}

SelectionOwnerWatch::SelectionOwnerWatch(const QByteArray& selection, QObject* parent)
    : QObject(parent)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const auto screen = applicationScreen(c);
    // Without X, XFixes, the application's screen or a version reply, the constructor returns with
    // m_selectionNotify 0 and no filter installed, so no owner is ever reported.
    if (!xfixes || !xfixes->present || !screen)
        return;
    // Each client says which XFixes version it speaks before its first request.
    const Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (!version)
        return;
    m_selection = internAtoms(c, {selection.constData()})[0];
    m_selectionNotify = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    QCoreApplication::instance()->installNativeEventFilter(this);
    xcb_xfixes_select_selection_input(c, screen->first, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Asked after listening, so that a change in between is not missed.
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    m_owned = owner && owner->owner != XCB_NONE;
}

SelectionOwnerWatch::~SelectionOwnerWatch() = default;

bool SelectionOwnerWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit of response_type marks an event sent by another client, so it is masked off
    // before the code is compared.
    if ((event->response_type & 0x7F) != m_selectionNotify)
        return false;
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notify->selection != m_selection)
        return false;
    // Only a new owner counts as owned; a destroyed owner window or a closed client leaves the
    // selection unowned. The filter returns false so that Qt still handles every event.
    const bool owned = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                       notify->owner != XCB_NONE;
    if (owned != m_owned) {
        m_owned = owned;
        emit ownedChanged(owned);
    }
    return false;
}

SelectionOwnerWatch& compositor()
{
    // A QPointer, so a watch deleted with the application is made anew on the next call. The name
    // ends in the screen number, for example "_NET_WM_CM_S0", and screen 0 is used without X.
    static QPointer<SelectionOwnerWatch> watch;
    if (!watch) {
        xcb_connection_t* c = connection();
        const auto screen = c ? applicationScreen(c) : std::nullopt;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen ? screen->second : 0);
        watch = new SelectionOwnerWatch(name, QCoreApplication::instance());
    }
    return *watch;
}

} // namespace agent::x11
