#pragma once
// Draws the owl in a pose. The owl, its branch and the props around it come out as separate
// layers so that the frame cutter can share the branch and the props between frames and
// store the owl once per shape with whole-pixel offsets.

#include "Pose.h"

#include <QImage>
#include <QPoint>
#include <optional>
#include <vector>

namespace owl {

constexpr int FrameSize = 128;

// A picture and where its top-left corner goes in the frame.
struct Sprite
{
    QImage image;
    QPoint at;
};

struct Drawing
{
    std::vector<Sprite> top; // drawn over the body, top first: props, wings, brows, beak, eyes
    QImage body;             // frame-sized: the owl's body and face disc (the whole scene
                             // while it grows or shrinks), drawn as if dx = dy = 0
    QPoint bodyOffset;
    std::optional<Sprite> branch; // under everything
};

Drawing paintPose(const Pose& pose);

// The owl without its wings in one frame-sized picture, drawn as if dx = dy = 0: where the
// mouth overlays are cut from.
QImage paintFace(const Pose& pose);

// The owl's head alone, filling a square of `size` pixels (the application icon).
QImage paintHead(int size);

} // namespace owl
