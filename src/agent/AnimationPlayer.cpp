/*
 * Works out the order of frames for one animation, without time. start, startLeavingFrom and
 * advance each pick a candidate frame and hand it to settle, which skips empty frames and turns to
 * exit mode when zero-length frames pile up. following chooses the next frame by branch
 * probabilities or in sequence, and exitFrom walks the exit indices under a step cap. m_leaving,
 * m_zeroLengthShown and m_exitSteps are shared by all of them, so a run must begin with start or
 * startLeavingFrom before advance is called.
 */
#include "agent/AnimationPlayer.h"

#include <utility>

namespace agent {

bool isEmptyFrame(const acs::Frame& frame)
{
    return frame.images.empty() && frame.duration == 0;
}

AnimationPlayer::AnimationPlayer(const acs::Animation& animation, Random random)
    : m_animation(animation), m_random(std::move(random))
{
}

// The counters are reset so that a replay does not inherit the zero-length or exit counts of the
// previous run; Leave::Now begins in exit mode at once.
std::optional<size_t> AnimationPlayer::start(Leave leave)
{
    m_zeroLengthShown = 0;
    m_exitSteps = 0;
    m_leaving = leave == Leave::Now;
    if (m_animation.frames.empty())
        return std::nullopt;
    return settle(size_t{0}, leave);
}

// The held frame itself is not shown again: settle starts from the frame its exit index leads to,
// and an out-of-range frame ends the animation.
std::optional<size_t> AnimationPlayer::startLeavingFrom(size_t frame)
{
    m_zeroLengthShown = 0;
    m_exitSteps = 0;
    m_leaving = true;
    if (frame >= m_animation.frames.size())
        return std::nullopt;
    return settle(exitFrom(frame), Leave::Now);
}

// Only Leave::Now makes leaving stick here; Leave::AtLoop affects just the branch choice in
// following. m_current is the frame the last start, startLeavingFrom or advance returned.
std::optional<size_t> AnimationPlayer::advance(Leave leave)
{
    if (leave == Leave::Now)
        m_leaving = true;
    return settle(following(m_current, leave), leave);
}

std::optional<size_t> AnimationPlayer::exitFrom(size_t frame)
{
    const auto& frames = m_animation.frames;
    // Exit mode never runs longer than one pass over the frames plus a margin, so exit
    // indices that point at each other cannot keep a stopped animation alive.
    if (++m_exitSteps > frames.size() + MaxZeroLengthSteps)
        return std::nullopt;
    // ExitEnd ends the animation; any other negative index falls through to the next frame. For
    // example, exit 3 goes to frame 3, while exit -2 on frame 5 of 6 gives 6, which is past the
    // end and ends it.
    const int16_t exit = frames[frame].exit;
    if (exit == acs::ExitEnd)
        return std::nullopt;
    const size_t next = exit >= 0 ? static_cast<size_t>(exit) : frame + 1;
    return next < frames.size() ? std::optional(next) : std::nullopt;
}

std::optional<size_t> AnimationPlayer::following(size_t frame, Leave leave)
{
    if (m_leaving)
        return exitFrom(frame);
    const auto& frames = m_animation.frames;
    const acs::Frame& f = frames[frame];
    if (!f.branches.empty()) {
        // r runs from 1 to 100 and each branch's probability is subtracted in turn. With branches
        // of 30 and 50 and r = 45, the first fails, r becomes 15 and the second is taken; with r =
        // 90 neither is taken and play goes on to the next frame.
        int r = m_random(1, 100);
        for (const acs::Branch& branch : f.branches) {
            if (branch.probability >= r) {
                if (branch.targetFrame >= frames.size())
                    return std::nullopt;
                // A branch back is a loop: with something waiting, leave instead.
                if (branch.targetFrame <= frame && leave == Leave::AtLoop) {
                    m_leaving = true;
                    return exitFrom(frame);
                }
                return branch.targetFrame;
            }
            r -= branch.probability;
        }
    }
    return frame + 1 < frames.size() ? std::optional(frame + 1) : std::nullopt;
}

std::optional<size_t> AnimationPlayer::settle(std::optional<size_t> frame, Leave leave)
{
    size_t skipped = 0;
    while (frame) {
        const acs::Frame& f = m_animation.frames[*frame];
        const bool empty = isEmptyFrame(f);
        // Empty frames are counted only within this call, through skipped; shown frames of
        // duration 0 are counted across calls in m_zeroLengthShown. The 33rd empty frame in a row
        // therefore triggers leaving.
        const bool spinning = empty ? ++skipped > MaxZeroLengthSteps
                                    : f.duration == 0 && m_zeroLengthShown >= MaxZeroLengthSteps;
        if (spinning) {
            // Time stands still here: leave through the exit branches, as a stop would.
            if (m_leaving)
                return std::nullopt;
            m_leaving = true;
            skipped = 0;
            m_zeroLengthShown = 0;
            frame = exitFrom(*frame);
            continue;
        }
        if (empty) {
            frame = following(*frame, leave);
            continue;
        }
        // Any frame with a duration breaks the run of zero-length frames.
        m_zeroLengthShown = f.duration == 0 ? m_zeroLengthShown + 1 : 0;
        m_current = *frame;
        return frame;
    }
    return std::nullopt;
}

} // namespace agent
