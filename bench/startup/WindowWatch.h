#pragma once
// What the probes that watch a program's windows from outside share: a connection to the X
// display that hears of every new top-level window and can follow the drawing into it (DAMAGE),
// and the windows' titles.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <xcb/damage.h>
#include <xcb/xcb.h>

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct WindowWatch
{
    xcb_connection_t* x;
    uint8_t damageEvent; // the DAMAGE extension's first event number
    xcb_atom_t netWmName;

    // The window's title: _NET_WM_NAME (UTF-8) as Qt sets it, else WM_NAME.
    std::string title(xcb_window_t window) const
    {
        for (const xcb_atom_t property : {netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
            const Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(
                    x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                    nullptr),
                &std::free);
            if (reply && xcb_get_property_value_length(reply.get()) > 0)
                return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                        static_cast<size_t>(xcb_get_property_value_length(reply.get()))};
        }
        return {};
    }
};

// Nothing, after saying why as `program` on standard error, without a display or without DAMAGE.
inline std::optional<WindowWatch> watchNewWindows(const char* program)
{
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "%s: cannot connect to the X display\n", program);
        return std::nullopt;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "%s: the X server has no DAMAGE extension\n", program);
        return std::nullopt;
    }
    std::free(xcb_damage_query_version_reply(
        x, xcb_damage_query_version(x, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    static const char netWmName[] = "_NET_WM_NAME";
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof netWmName - 1, netWmName), nullptr),
        &std::free);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(x);
    return WindowWatch{x, damage->first_event, atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE)};
}
