#include "agent/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace agent {

namespace {

// The first position's distance from the screen's right and bottom edges.
constexpr int Inset = 200;
// What must stay on screen along each axis to take hold of a character again: half of it,
// at least this much (or all of a smaller one). Half, since the corner of a large character is
// often transparent.
constexpr int Grip = 100;

const Monitor& primaryOf(const Desktop& desktop)
{
    static const Monitor fallback{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)};
    if (desktop.monitors.isEmpty())
        return fallback;
    return desktop.monitors[std::clamp<qsizetype>(desktop.primary, 0, desktop.monitors.size() - 1)];
}

// `wanted` moved towards `low` just enough for [wanted, wanted + extent) to end by `end`, but
// never below `low`.
int fitted(int wanted, int extent, int low, int end)
{
    return std::max(low, std::min(wanted, end - extent));
}

QPoint firstOn(const Monitor& monitor, QSize size)
{
    const QRect& area = monitor.available;
    const QPoint wanted = monitor.geometry.topLeft() + QPoint(monitor.geometry.width() - Inset,
                                                              monitor.geometry.height() - Inset);
    return {fitted(wanted.x(), size.width(), area.left(), area.left() + area.width()),
            fitted(wanted.y(), size.height(), area.top(), area.top() + area.height())};
}

int needed(int extent)
{
    return std::min(extent, std::max(Grip, extent / 2));
}

} // namespace

Desktop currentDesktop()
{
    Desktop desktop;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            desktop.primary = desktop.monitors.size();
        desktop.monitors.append({screen->geometry(), screen->availableGeometry()});
    }
    return desktop;
}

QPoint firstPosition(QSize size, const Desktop& desktop)
{
    return firstOn(primaryOf(desktop), size);
}

QPoint keptPosition(QPoint position, QSize size, const Desktop& desktop)
{
    const QRect character(position, size.expandedTo(QSize(1, 1)));
    const Monitor* holder = nullptr;
    qint64 most = 0;
    for (const Monitor& monitor : desktop.monitors) {
        const QRect shared = monitor.available.intersected(character);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > most) {
            most = area;
            holder = &monitor;
        }
    }
    if (!holder)
        holder = &primaryOf(desktop);
    const QRect& area = holder->available;
    const QPoint first = firstOn(*holder, size);
    // Left of or above the area: onto its edge. Too little left inside its right or bottom
    // edge: where a first position would be.
    int left = std::max(position.x(), area.left());
    int top = std::max(position.y(), area.top());
    if (area.left() + area.width() - left < needed(size.width()))
        left = first.x();
    if (area.top() + area.height() - top < needed(size.height()))
        top = first.y();
    return {left, top};
}

} // namespace agent
