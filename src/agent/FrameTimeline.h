#pragma once
// One animation against time: which frame shows at a given time after its start. The frames
// follow from the animation, its random source and the leave mode at each frame's end, and
// are worked out only as far as asked, so the same questions give the same answers.

#include "agent/AnimationPlayer.h"

#include <optional>
#include <vector>

namespace agent {

class FrameTimeline
{
public:
    struct Step
    {
        size_t frame;
        int64_t startMs; // from the animation's start
        int64_t endMs;   // equal to startMs for a frame of no duration
    };

    // `animation` must outlive the timeline. With `leaveFrom`, the animation starts by leaving
    // from that frame (a held pose) through its exit branches.
    FrameTimeline(const acs::Animation& animation, AnimationPlayer::Random random,
                  std::optional<size_t> leaveFrom = {});

    // The step showing at `elapsedMs`, nullptr once the animation has ended by then. Steps
    // not worked out yet follow with `leave` as the leave mode.
    const Step* at(int64_t elapsedMs, Leave leave = Leave::No);
    // The frame showing at `elapsedMs`, nothing once the animation has ended.
    std::optional<size_t> frameAt(int64_t elapsedMs, Leave leave = Leave::No);
    // The frame showing at `elapsedMs` ends there; the steps after it are worked out anew
    // (with Leave::Now, this is a stop).
    void cutAt(int64_t elapsedMs);

    // Every step worked out so far, in order.
    const std::vector<Step>& steps() const { return m_steps; }
    // True once the animation leaves through its exit branches.
    bool leaving() const { return m_player.leaving(); }
    // When the animation ended, once known.
    std::optional<int64_t> endMs() const { return m_end; }

private:
    const acs::Animation& m_animation;
    AnimationPlayer m_player;
    std::optional<size_t> m_leaveFrom;
    std::vector<Step> m_steps;
    std::optional<int64_t> m_end;
};

} // namespace agent
