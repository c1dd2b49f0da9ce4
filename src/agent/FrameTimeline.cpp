/*
 * Turns an AnimationPlayer's frame sequence into timed steps, asking the player for more only
 * until the last step reaches the queried time, so answers already given never change. The first
 * step either starts normally or leaves a held frame. cutAt() ends the last step early, so the
 * next query moves the player on from that moment.
 */
#include "agent/FrameTimeline.h"

namespace agent {

FrameTimeline::FrameTimeline(const acs::Animation& animation, AnimationPlayer::Random random,
                             std::optional<size_t> leaveFrom)
    : m_animation(animation), m_player(animation, std::move(random)), m_leaveFrom(leaveFrom)
{
}

const FrameTimeline::Step* FrameTimeline::at(int64_t elapsedMs, Leave leave)
{
    while (!m_end && (m_steps.empty() || m_steps.back().endMs <= elapsedMs)) {
        const int64_t start = m_steps.empty() ? 0 : m_steps.back().endMs;
        // Only the first step starts or leaves the player; later ones advance it with the leave
        // mode of this call.
        const std::optional<size_t> next = !m_steps.empty() ? m_player.advance(leave)
                                           : m_leaveFrom ? m_player.startLeavingFrom(*m_leaveFrom)
                                                         : m_player.start(leave);
        if (!next) {
            m_end = start;
            break;
        }
        // Durations are hundredths of a second: 5 gives 50 ms. A zero-duration step ends where it
        // starts, so the loop goes past it at once.
        m_steps.push_back({*next, start, start + m_animation.frames[*next].duration * int64_t{10}});
    }
    if (m_end && elapsedMs >= *m_end)
        return nullptr;
    // The last step whose time covers `elapsedMs`; steps of no duration give way at once.
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
        if (it->startMs <= elapsedMs)
            return &*it;
    }
    return nullptr;
}

std::optional<size_t> FrameTimeline::frameAt(int64_t elapsedMs, Leave leave)
{
    const Step* step = at(elapsedMs, leave);
    return step ? std::optional(step->frame) : std::nullopt;
}

void FrameTimeline::cutAt(int64_t elapsedMs)
{
    // Nothing to cut once the end is known or before the last step begins.
    if (m_end || m_steps.empty() || m_steps.back().startMs > elapsedMs)
        return;
    m_steps.back().endMs = std::max(m_steps.back().startMs, elapsedMs);
}

} // namespace agent
