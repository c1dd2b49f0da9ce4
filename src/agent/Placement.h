#pragma once
// Where a character goes on the desktop: the one rule for a first position, a position read
// back from the settings and a position the user dragged the character to. Every monitor's
// available area counts (the screen less its panels); the primary one takes what lies on none.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace agent {

struct Monitor
{
    QRect geometry;  // the whole screen
    QRect available; // without the panels that reserve space on it
};

struct Desktop
{
    QList<Monitor> monitors;
    qsizetype primary = 0; // index into monitors
};

// The monitors as the window system reports them now (one 1024×768 screen when none).
Desktop currentDesktop();

// A character of `size` shown for the first time: 200 pixels in from the primary screen's
// right and bottom edges when it fits there, otherwise moved left and up just enough to lie
// inside the available area, never left of or above it.
QPoint firstPosition(QSize size, const Desktop& desktop);

// A stored or dragged position, kept when enough of the character stays on the monitor that
// holds most of it to take hold of it again; otherwise that coordinate goes where a first
// position on that monitor would. A position on no monitor goes to the primary one.
QPoint keptPosition(QPoint position, QSize size, const Desktop& desktop);

} // namespace agent
