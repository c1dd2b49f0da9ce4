/*
 * Runs a fade as a chain of one-shot clock calls: begin cancels the pending tick and settles the
 * earlier callback, and each step moves the opacity by Step and schedules the next tick until it
 * finds the target already reached.
 */
#include "ui/WindowFade.h"

namespace ui {

WindowFade::WindowFade(core::Clock& clock, std::function<void(int)> apply)
    : m_clock(clock), m_apply(std::move(apply))
{
}

void WindowFade::fadeOut(std::function<void()> done)
{
    begin(false, std::move(done));
}

void WindowFade::fadeIn(std::function<void()> done)
{
    begin(true, std::move(done));
}

void WindowFade::begin(bool in, std::function<void()> done)
{
    m_next.cancel();
    if (auto replaced = std::exchange(m_done, {}))
        replaced();
    m_in = in;
    m_done = std::move(done);
    m_next = m_clock.schedule(StepMs, [this] { step(); });
}

void WindowFade::step()
{
    bool ended = false;
    if (m_in) {
        if (m_opacity == Opaque)
            ended = true;
        else
            m_opacity += Step;
    } else {
        // Fading out from 255 goes 205, 155, 105 and ends on the fourth tick, 200 ms in; that
        // ending tick still applies the value once more.
        if (m_opacity <= Dimmed)
            ended = true;
        else
            m_opacity -= Step;
    }
    m_apply(m_opacity);
    if (!ended) {
        m_next = m_clock.schedule(StepMs, [this] { step(); });
        return;
    }
    if (auto done = std::exchange(m_done, {}))
        done();
}

} // namespace ui
