#pragma once
// Which frame comes next in an animation: branches, exit branches and skipping of empty
// frames. Plain logic without time; the character engine shows each frame for its duration.
//
// Exit mode ("leaving") follows each frame's exit index instead of its branches (n: jump to
// frame n, -2: the next frame, -1: end), which brings the character back to its neutral pose.
// Once an animation leaves, it keeps leaving until it ends.

#include "acs/Types.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace agent {

// When to leave.
enum class Leave
{
    No,     // play normally
    AtLoop, // something else waits: leave instead of branching back to an earlier frame
    Now,    // stopped: leave from the current frame on
};

class AnimationPlayer
{
public:
    using Random = std::function<int(int lo, int hi)>;

    // `animation` must outlive the player.
    AnimationPlayer(const acs::Animation& animation, Random random);

    // The first frame to show, or nothing when the animation ends before showing a frame.
    std::optional<size_t> start(Leave leave);
    // Leaving from `frame`, which showed last (a held pose): the first frame of the way back.
    std::optional<size_t> startLeavingFrom(size_t frame);
    // The frame after the current one, or nothing when the animation ends.
    std::optional<size_t> advance(Leave leave);

    size_t current() const { return m_current; }
    bool leaving() const { return m_leaving; }

    // Frames with no images and no duration are skipped, at most this many in a row; after so
    // many zero-length steps in a row the animation leaves through its exit branches, and
    // ends when it spins in those too (a file cannot make it spin).
    static constexpr size_t MaxZeroLengthSteps = 32;

private:
    std::optional<size_t> following(size_t frame, Leave leave);
    std::optional<size_t> exitFrom(size_t frame);
    std::optional<size_t> settle(std::optional<size_t> frame, Leave leave);

    const acs::Animation& m_animation;
    Random m_random;
    size_t m_current = 0;
    bool m_leaving = false;
    size_t m_zeroLengthShown = 0; // frames of duration 0 shown in a row
    size_t m_exitSteps = 0;       // frames gone through in exit mode
};

// True for a frame that shows nothing for no time (skipped in playback).
bool isEmptyFrame(const acs::Frame& frame);

} // namespace agent
