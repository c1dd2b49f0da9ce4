#pragma once
// One drawing of the owl, described by a handful of numbers. Animations are sequences of
// poses; in-between frames are blends of two poses.

#include <cmath>

namespace owl {

// Small pictures drawn around the owl that do not move with it.
enum class Prop
{
    None,
    Zzz,
    Thought,
    Exclamation,
    Sparkles,
    Confetti,
    Question
};

struct Pose
{
    // Whole figure
    double scale = 1.0; // Show and Hide grow and shrink the owl and its branch
    double spin = 0.0;  // degrees, with the scale (Hide)
    int dx = 0;         // whole-pixel shift of the owl above the branch (hops, flight)
    int dy = 0;
    double squash = 0.0; // positive: flatter and wider (landing), negative: stretched
    double lean = 0.0;   // degrees around the feet
    double puff = 0.0;   // ruffled feathers, 0..1
    bool branch = true;

    // Head and face
    double headTurn = 0.0;  // -1 (screen left) .. 1 (screen right): the face slides sideways
    double headDip = 0.0;   // pixels the face moves down (nod)
    double eyeOpen = 1.0;   // 0 closed .. 1 open
    bool happyEyes = false; // closed eyes drawn as smiling arcs
    double lookX = 0.0;     // pupils, -1..1
    double lookY = 0.0;
    double eyeWide = 0.0;  // 0..1, surprise
    double brow = 0.0;     // -1 frown .. 1 raised
    double browTilt = 0.0; // one brow up, the other down (thinking)
    double beakOpen = 0.0; // 0..1, drawn beak opening (yawn, surprise)
    int mouth = -1;        // -1 the pose's beak; 0..6 a mouth shape while speaking

    // Wings, degrees: 0 folded against the body, 90 straight out, 180 straight up
    double wingLeft = 0.0;
    double wingRight = 0.0;

    // Things the owl holds or shows
    bool book = false;
    double pageTurn = -1.0; // -1 no page moving, 0..1 a page turning over
    Prop prop = Prop::None;
    double propPhase = 0.0; // 0..1, animates the prop

    bool operator==(const Pose&) const = default;
};

inline double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

inline int mixInt(int a, int b, double t)
{
    return a + static_cast<int>(std::lround((b - a) * t));
}

// The pose a fraction t of the way from a to b. Switches (book, prop, eye style) take b's value.
inline Pose blend(const Pose& a, const Pose& b, double t)
{
    Pose p = b;
    p.scale = mix(a.scale, b.scale, t);
    p.spin = mix(a.spin, b.spin, t);
    p.dx = mixInt(a.dx, b.dx, t);
    p.dy = mixInt(a.dy, b.dy, t);
    p.squash = mix(a.squash, b.squash, t);
    p.lean = mix(a.lean, b.lean, t);
    p.puff = mix(a.puff, b.puff, t);
    p.headTurn = mix(a.headTurn, b.headTurn, t);
    p.headDip = mix(a.headDip, b.headDip, t);
    p.eyeOpen = mix(a.eyeOpen, b.eyeOpen, t);
    p.lookX = mix(a.lookX, b.lookX, t);
    p.lookY = mix(a.lookY, b.lookY, t);
    p.eyeWide = mix(a.eyeWide, b.eyeWide, t);
    p.brow = mix(a.brow, b.brow, t);
    p.browTilt = mix(a.browTilt, b.browTilt, t);
    p.beakOpen = mix(a.beakOpen, b.beakOpen, t);
    p.wingLeft = mix(a.wingLeft, b.wingLeft, t);
    p.wingRight = mix(a.wingRight, b.wingRight, t);
    if (t < 0.5) {
        p.happyEyes = a.happyEyes;
        p.book = a.book;
    }
    return p;
}

} // namespace owl
