#pragma once
// What a character acts out for one request, as a sequence of phases: leave the pose held
// after an earlier animation, play an animation, play its return animation. One frame timer
// moves it on; each phase is a FrameTimeline, so the frame at any time follows from the start
// time, the random source and the leave mode.
//
// An animation with exit branches (transition type 1) that ends by itself holds its last
// pose; the next LeaveHeldPose phase leaves it through its exit branches.

#include "agent/FrameTimeline.h"
#include "core/Clock.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace acs {
class CharacterFile;
}

namespace agent {

class FrameCache;

class Performance
{
public:
    struct Phase
    {
        enum class Kind
        {
            LeaveHeldPose, // nothing when no pose is held
            Animation,
            ReturnOf, // the return animation of `animation`, when it has one and it is wanted
        };
        Kind kind;
        size_t animation = 0;
    };

    struct Hooks
    {
        std::function<Leave()> leaveMode;
        // Each frame as its time comes (frames of no duration too), in order.
        std::function<void(size_t animation, size_t frame)> frameShown;
        // Whether the return animation `animation` should play (not when it comes next anyway).
        std::function<bool(size_t animation)> wantsReturn;
        // A phase could not be read (a damaged animation record); the performance has ended.
        std::function<void()> failed;
    };

    Performance(FrameCache& frames, const acs::CharacterFile& file, core::Clock& clock,
                AnimationPlayer::Random random, Hooks hooks);

    // Plays `phases` one after another from now, then calls `done`. Whatever played before
    // ends without its `done`.
    void perform(std::vector<Phase> phases, std::function<void()> done = {});
    // The frame showing now ends at once; what follows goes as the leave mode says.
    void hurry();
    // What to call when the phases are over (replaces the earlier one).
    void whenDone(std::function<void()> done) { m_done = std::move(done); }
    // Ends at once without calling `done`.
    void cancel();

    bool active() const { return m_timeline != nullptr; }
    // The animation playing now.
    std::optional<size_t> animation() const;
    const std::optional<std::pair<size_t, size_t>>& heldPose() const { return m_held; }
    void dropHeldPose() { m_held.reset(); }

private:
    void tick();
    // Starts the next phase that has something to play; false when none is left.
    bool startPhase(int64_t at);
    void endPhase();

    FrameCache& m_frames;
    const acs::CharacterFile& m_file;
    core::Clock& m_clock;
    AnimationPlayer::Random m_random;
    Hooks m_hooks;

    std::vector<Phase> m_phases;
    size_t m_nextPhase = 0;
    std::function<void()> m_done;
    size_t m_animation = 0;
    std::shared_ptr<const acs::Animation> m_record;
    std::unique_ptr<FrameTimeline> m_timeline;
    int64_t m_phaseStart = 0;
    size_t m_reported = 0;     // steps of the timeline already shown
    uint64_t m_generation = 0; // changes with every perform() and cancel()
    std::optional<std::pair<size_t, size_t>> m_held;
    core::ScheduledCall m_timer;
};

} // namespace agent
