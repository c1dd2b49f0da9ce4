#pragma once
// The settings window dims while it hands control to something else: every 50 ms its opacity
// moves 50 steps (of 255) towards 105 (fading out) or 255 (fading in), and the fade ends on
// the tick that finds it there. Driven by the clock, so tests move time themselves.

#include "core/Clock.h"

#include <functional>

namespace ui {

class WindowFade
{
public:
    static constexpr int StepMs = 50;
    static constexpr int Step = 50;
    static constexpr int Dimmed = 105;
    static constexpr int Opaque = 255;

    // `apply` sets the window's opacity (0 to 255) on every tick.
    WindowFade(core::Clock& clock, std::function<void(int opacity)> apply);

    // `done` runs when the fade has ended, or at once when another fade replaces it (so that
    // nothing waiting for it is left waiting).
    void fadeOut(std::function<void()> done);
    void fadeIn(std::function<void()> done);
    int opacity() const { return m_opacity; }
    bool running() const { return m_next.pending(); }

private:
    void begin(bool in, std::function<void()> done);
    void step();

    core::Clock& m_clock;
    std::function<void(int)> m_apply;
    int m_opacity = Opaque;
    bool m_in = false;
    std::function<void()> m_done;
    core::ScheduledCall m_next;
};

} // namespace ui
