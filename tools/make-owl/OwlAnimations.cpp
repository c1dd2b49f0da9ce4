/*
 * Describes each of the owl's animations as a recipe of posed frames. Each recipe function drives
 * a Builder that appends frames one by one, tweens between poses and adds blinks. It then sets
 * each frame's exit, the frame to jump to when the animation is stopped early, and adds random
 * branches. Builder keeps the last added pose so tweens and blinks continue from it; take() ends
 * its use. owlAnimations gathers every recipe, and owlStates groups their names into states.
 * exitOf supplies the exit of a frame that was given none.
 */
#include "OwlAnimations.h"

#include <algorithm>
#include <cmath>

namespace owl {

namespace {

constexpr int Step = 8;  // hundredths: the owl moves at about 12 frames per second
constexpr int Quick = 7; // blinks and fast flaps

// Inclusive range of frame indices; the defaults describe an empty range with count 0.
struct Range
{
    int first = 0;
    int last = -1;
    int count() const { return last - first + 1; }
};

// Builds one animation frame by frame.
class Builder
{
public:
    Builder(std::string name, TransitionKind transition, std::string returnAnimation = {})
    {
        m_spec.name = std::move(name);
        m_spec.transition = transition;
        m_spec.returnAnimation = std::move(returnAnimation);
    }

    // Returns the new frame's index and makes its pose the starting point for the next tween or
    // blink.
    int add(const Pose& pose, int duration, Sound sound = Sound::None)
    {
        FrameRecipe frame;
        frame.pose = pose;
        frame.duration = duration;
        frame.sound = sound;
        m_spec.frames.push_back(frame);
        m_last = pose;
        return static_cast<int>(m_spec.frames.size()) - 1;
    }

    // Frames that move from the last added pose to `to`; the last of them shows `to`.
    // Eased at both ends.
    Range tween(const Pose& to, int steps, int duration = Step)
    {
        // The range is taken before any frame is added. The starting pose itself is not repeated.
        // Smoothstep easing with 4 steps gives factors 0.15625, 0.5, 0.84375 and 1, so the last
        // frame uses exactly factor 1.
        const Pose from = m_last;
        Range range{next(), next() + steps - 1};
        for (int i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double eased = t * t * (3.0 - 2.0 * t);
            add(blend(from, to, eased), duration);
        }
        return range;
    }

    // A blink on the last added pose.
    Range blink(int duration = Quick)
    {
        // Three frames, half, shut and half; the half frames last one less, so Quick gives 6, 7
        // and 6.
        const Pose open = m_last;
        Pose half = open;
        half.eyeOpen = 0.45;
        half.happyEyes = false;
        Pose shut = half;
        shut.eyeOpen = 0.0;
        Range range{next(), next() + 2};
        add(half, duration - 1);
        add(shut, duration);
        add(half, duration - 1);
        // Restoring the open pose makes a following tween or blink start from it, not from the
        // half-closed frame last added.
        m_last = open;
        return range;
    }

    // While leaving early, every frame of `away` jumps to the frame of `back` that looks the
    // most like it, so a stopped animation returns to rest from where it is.
    void mirrorExits(Range away, Range back)
    {
        // Early frames of the way out exit late on the way back. With four frames each way and
        // back at 10..13, the exits are 12, 11, 10, and 10 for the last frame, clamped up from 9.
        for (int i = away.first; i <= away.last; ++i) {
            const double t = static_cast<double>(i - away.first + 1) / away.count();
            const int j =
                std::clamp(back.first + static_cast<int>(std::lround((1.0 - t) * back.count())) - 1,
                           back.first, back.last);
            frame(i).exit = j;
        }
    }

    void exitsTo(Range frames, int target)
    {
        for (int i = frames.first; i <= frames.last; ++i) {
            frame(i).exit = target;
        }
    }

    void branch(int from, int target, int probability)
    {
        frame(from).branches.push_back({target, probability});
    }

    void withMouths(Range frames)
    {
        for (int i = frames.first; i <= frames.last; ++i) {
            frame(i).mouths = true;
        }
    }

    // at() throws for an index outside the recipe.
    FrameRecipe& frame(int index) { return m_spec.frames.at(static_cast<size_t>(index)); }
    int next() const { return static_cast<int>(m_spec.frames.size()); }
    const Pose& last() const { return m_last; }
    // Everything from first to the newest frame, inclusive.
    Range upTo(int first) const { return {first, next() - 1}; }

    // Moves the recipe out; the Builder is not used afterwards.
    AnimationRecipe take() { return std::move(m_spec); }

private:
    AnimationRecipe m_spec;
    Pose m_last;
};

// The default pose; exitOf treats frames showing exactly this pose as rest.
const Pose Rest{};

// Mirror image of a pose: left and right swap.
Pose mirrored(Pose p)
{
    // Only sided fields are flipped; vertical look, scale, squash and the rest stay as they are.
    std::swap(p.wingLeft, p.wingRight);
    p.headTurn = -p.headTurn;
    p.lookX = -p.lookX;
    p.lean = -p.lean;
    p.dx = -p.dx;
    p.browTilt = -p.browTilt;
    return p;
}

// Go to a pose, hold it, come back; stopped early, it returns from wherever it is.
AnimationRecipe gesture(const std::string& name, const Pose& pose, int hold, int steps = 4)
{
    // Frames: the tween away, one held frame, the tween back. The held frame exits to the start of
    // the way back.
    Builder b(name, TransitionKind::ExitBranches);
    const Range away = b.tween(pose, steps);
    const int held = b.add(pose, hold);
    const Range back = b.tween(Rest, steps);
    b.mirrorExits(away, back);
    b.exitsTo({held, held}, back.first);
    return b.take();
}

AnimationRecipe restPose()
{
    Builder b("RestPose", TransitionKind::None);
    // A single frame with mouths; it has no explicit exit, and exitOf gives -1 for it since it is
    // the default pose.
    const int f = b.add(Rest, 10);
    b.withMouths({f, f});
    return b.take();
}

AnimationRecipe show()
{
    Builder b("Show", TransitionKind::None);
    // Pops up from nothing, overshoots and settles with a little squash.
    const double scales[] = {0.12, 0.4, 0.75, 1.05};
    // Durations 6, 6, 6 and Step; the pop sounds with the first frame, and the sparkle phase moves
    // a sixth per frame.
    for (int i = 0; i < 4; ++i) {
        Pose p = Rest;
        p.scale = scales[i];
        p.eyeOpen = 0.0;
        p.prop = Prop::Sparkles;
        p.propPhase = i / 6.0;
        b.add(p, i < 3 ? 6 : Step, i == 0 ? Sound::Pop : Sound::None);
    }
    Pose settle = Rest;
    settle.squash = 0.05;
    settle.eyeOpen = 0.3;
    settle.prop = Prop::Sparkles;
    settle.propPhase = 4 / 6.0;
    b.add(settle, Step);
    Pose sparkling = Rest;
    sparkling.eyeOpen = 0.7;
    sparkling.prop = Prop::Sparkles;
    sparkling.propPhase = 5 / 6.0;
    b.add(sparkling, Step);
    // The sparkle phase wraps back to 0 after 5/6.
    sparkling.eyeOpen = 1.0;
    sparkling.propPhase = 0.0;
    b.add(sparkling, Step);
    b.blink();
    b.add(Rest, 10);
    return b.take();
}

AnimationRecipe hide()
{
    Builder b("Hide", TransitionKind::None);
    // After the crouch, the owl shrinks to nothing while spinning 25 degrees more per frame.
    b.add(Rest, 6);
    Pose crouch = Rest;
    crouch.squash = 0.1;
    crouch.happyEyes = true;
    b.add(crouch, Step, Sound::Whoosh);
    Pose stretch = crouch;
    stretch.squash = -0.05;
    stretch.prop = Prop::Sparkles;
    b.add(stretch, 6);
    const double scales[] = {0.8, 0.5, 0.22};
    for (int i = 0; i < 3; ++i) {
        Pose p = stretch;
        p.scale = scales[i];
        p.spin = (i + 1) * 25.0;
        p.propPhase = (i + 1) / 6.0;
        b.add(p, 6);
    }
    Pose gone = Rest;
    gone.scale = 0.0;
    gone.branch = false;
    gone.prop = Prop::Sparkles;
    gone.propPhase = 4 / 6.0;
    b.add(gone, Step);
    gone.prop = Prop::None;
    // A final frame one hundredth long, with the sparkles gone.
    b.add(gone, 1);
    // Leaving: there is nothing to return to, every frame goes on.
    for (int i = 0; i < b.next(); ++i) {
        b.frame(i).exit = -2;
    }
    return b.take();
}

AnimationRecipe blinkAnimation()
{
    Builder b("Blink", TransitionKind::None);
    b.blink();
    b.add(Rest, 5);
    return b.take();
}

AnimationRecipe waving(const std::string& name, bool greet)
{
    // Greet waves the right wing and returns to RestPose; Wave uses the left wing and exit
    // branches.
    Builder b(name, greet ? TransitionKind::Return : TransitionKind::ExitBranches,
              greet ? "RestPose" : "");
    Pose up = Rest;
    Pose swing = Rest;
    if (greet) {
        up.wingRight = 150;
        up.happyEyes = true;
        up.lean = 2.5;
        up.beakOpen = 0.35;
        up.headTurn = 0.2;
    } else {
        up.wingLeft = 150;
        up.lean = -2.5;
        up.brow = 0.5;
        up.lookX = 0.2;
    }
    swing = up;
    (greet ? swing.wingRight : swing.wingLeft) = 112;
    const Range away = b.tween(up, 4);
    const int waveStart = b.next();
    // Three swings of four Quick frames each, 12 frames in all.
    for (int i = 0; i < 3; ++i) {
        b.tween(swing, 2, Quick);
        b.tween(up, 2, Quick);
    }
    if (greet) {
        b.frame(waveStart).sound = Sound::Hoot;
    }
    const Range waves = b.upTo(waveStart);
    const Range back = b.tween(Rest, 4);
    b.mirrorExits(away, back);
    b.exitsTo(waves, back.first);
    return b.take();
}

AnimationRecipe think()
{
    Builder b("Think", TransitionKind::ExitBranches);
    Pose pondering = Rest;
    pondering.wingRight = 35;
    pondering.lean = 2.5;
    pondering.lookX = 0.8;
    pondering.lookY = -1;
    pondering.browTilt = 1;
    pondering.headTurn = 0.3;
    const Range away = b.tween(pondering, 4);
    const int start = b.next();
    // Three thought-bubble frames of 12; the last one is then stretched to 90.
    for (const double phase : {0.2, 0.5, 0.9}) {
        Pose p = pondering;
        p.prop = Prop::Thought;
        p.propPhase = phase;
        b.add(p, 12);
    }
    const int hold = b.next() - 1;
    b.frame(hold).duration = 90;
    pondering.prop = Prop::Thought;
    pondering.propPhase = 0.9;
    // A one-hundredth frame resets the last pose to the bubble pose, so the blink keeps the bubble
    // on screen.
    b.add(pondering, 1);
    b.blink(Quick);
    b.add(pondering, 80);
    const Range thinking = b.upTo(start);
    pondering.prop = Prop::None;
    // Frame without the bubble; the thinking frames exit to it, one before back.first, so the
    // bubble clears before the owl returns.
    b.add(pondering, Step);
    const Range back = b.tween(Rest, 4);
    b.mirrorExits(away, back);
    b.exitsTo(thinking, back.first - 1);
    return b.take();
}

AnimationRecipe explain()
{
    Builder b("Explain", TransitionKind::ExitBranches);
    Pose one = Rest;
    one.wingLeft = 72;
    one.wingRight = 18;
    one.brow = 0.5;
    one.headTurn = -0.3;
    one.lookX = -0.3;
    one.beakOpen = 0.25;
    // The second pose is the mirror of the first, so the owl explains to one side, then the other.
    Pose two = mirrored(one);
    const Range away = b.tween(one, 4);
    const int start = b.next();
    b.add(one, 40);
    b.tween(two, 4);
    b.add(two, 40);
    b.blink();
    const Range middle = b.upTo(start);
    const Range back = b.tween(Rest, 4);
    b.mirrorExits(away, back);
    b.exitsTo(middle, back.first);
    return b.take();
}

AnimationRecipe surprised()
{
    Builder b("Surprised", TransitionKind::Return, "RestPose");
    Pose crouch = Rest;
    crouch.squash = 0.1;
    crouch.eyeOpen = 0.8;
    Pose jump = Rest;
    jump.dy = -6;
    jump.squash = -0.05;
    jump.eyeWide = 1;
    jump.brow = 1;
    jump.beakOpen = 0.6;
    jump.wingLeft = 55;
    jump.wingRight = 55;
    jump.prop = Prop::Exclamation;
    Pose landed = jump;
    landed.dy = 0;
    landed.squash = 0.05;
    landed.wingLeft = 30;
    landed.wingRight = 30;
    landed.propPhase = 1;
    // Stopped during the crouch, the owl exits straight to the last frame of the way back,
    // skipping it; stopped later, it runs the whole way back. No mirrorExits is used here.
    const Range away = b.tween(crouch, 2, Quick);
    b.tween(jump, 2, Quick);
    // The frame at the top of the jump gets its own prop phase, between the jump's 0 and the
    // landing's 1.
    b.frame(b.next() - 1).pose.propPhase = 0.5;
    b.tween(landed, 2, Quick);
    b.add(landed, 70);
    const Range middle = b.upTo(away.last + 1);
    const Range back = b.tween(Rest, 5);
    b.exitsTo(away, back.last);
    b.exitsTo(middle, back.first);
    return b.take();
}

AnimationRecipe acknowledge()
{
    // No exits are set: exitOf gives -1 to the frames that come back to Rest exactly and -2 to all
    // others.
    Builder b("Acknowledge", TransitionKind::ExitBranches);
    Pose nod = Rest;
    nod.headDip = 5;
    nod.happyEyes = true;
    for (int i = 0; i < 2; ++i) {
        b.tween(nod, 3, Quick);
        b.tween(Rest, 3, Quick);
    }
    b.add(Rest, 10);
    return b.take();
}

AnimationRecipe decline()
{
    Builder b("Decline", TransitionKind::ExitBranches);
    Pose left = Rest;
    left.headTurn = -1;
    left.lookX = -0.4;
    left.brow = -0.7;
    left.eyeOpen = 0.75;
    Pose right = mirrored(left);
    // Reaches the left pose in two quick frames, then sweeps right, left and right in three frames
    // each.
    const Range away = b.tween(left, 2, Quick);
    const int start = b.next();
    b.tween(right, 3, Quick);
    b.tween(left, 3, Quick);
    b.tween(right, 3, Quick);
    const Range middle = b.upTo(start);
    const Range back = b.tween(Rest, 3);
    b.mirrorExits(away, back);
    b.exitsTo(middle, back.first);
    return b.take();
}

AnimationRecipe congratulate()
{
    Builder b("Congratulate", TransitionKind::Return, "RestPose");
    Pose crouch = Rest;
    crouch.squash = 0.1;
    crouch.happyEyes = true;
    crouch.wingLeft = 40;
    crouch.wingRight = 40;
    Pose cheer = Rest;
    cheer.happyEyes = true;
    cheer.beakOpen = 0.55;
    cheer.wingLeft = 155;
    cheer.wingRight = 155;
    cheer.dy = -6;
    cheer.squash = 0.0;
    cheer.prop = Prop::Confetti;
    Pose down = cheer;
    down.dy = 0;
    down.squash = 0.05;
    down.wingLeft = 130;
    down.wingRight = 130;
    const Range away = b.tween(crouch, 2, Quick);
    const int start = b.next();
    double phase = 0.0;
    // Three jumps of two tweens of three frames, 18 frames. The confetti phase advances a sixth
    // per frame and wraps at 1.
    for (int i = 0; i < 3; ++i) {
        for (const Pose& target : {cheer, down}) {
            const Range r = b.tween(target, 3, Quick);
            for (int f = r.first; f <= r.last; ++f) {
                b.frame(f).pose.propPhase = phase;
                phase = std::fmod(phase + 1.0 / 6.0, 1.0);
            }
        }
    }
    Pose settle = down;
    settle.prop = Prop::None;
    b.add(settle, Step);
    const Range middle = b.upTo(start);
    const Range back = b.tween(Rest, 4);
    // Stopped during the crouch, the owl exits to the final frame; later frames exit to the settle
    // frame before the way back, which drops the confetti.
    b.exitsTo(away, back.last);
    b.exitsTo(middle, back.first - 1);
    return b.take();
}

AnimationRecipe speaking()
{
    Builder b("Speaking", TransitionKind::None);
    Pose lively = Rest;
    lively.brow = 0.4;
    lively.headTurn = 0.15;
    lively.wingRight = 22;
    const int first = b.add(Rest, 10);
    b.tween(lively, 2, 10);
    b.add(lively, 40);
    b.tween(Rest, 2, 10);
    b.add(Rest, 10);
    // Every frame from the first on carries mouths.
    b.withMouths(b.upTo(first));
    return b.take();
}

AnimationRecipe flight(const std::string& name, bool toLeft)
{
    Builder b(name, TransitionKind::ExitBranches);
    Pose up = Rest;
    up.dy = -4;
    up.wingLeft = 115;
    up.wingRight = 115;
    up.lean = -7.5;
    up.lookX = -1;
    up.headTurn = -0.5;
    Pose down = up;
    down.dy = -6;
    down.wingLeft = 35;
    down.wingRight = 35;
    // MoveRight uses the mirror of the left-flying poses.
    if (!toLeft) {
        up = mirrored(up);
        down = mirrored(down);
    }
    // Three quick frames up, then three flaps of four quick frames each.
    const Range away = b.tween(up, 3, Quick);
    const int start = b.next();
    for (int i = 0; i < 3; ++i) {
        b.tween(down, 2, Quick);
        b.tween(up, 2, Quick);
    }
    const Range flying = b.upTo(start);
    const Range back = b.tween(Rest, 3);
    b.mirrorExits(away, back);
    b.exitsTo(flying, back.first);
    return b.take();
}

// Idles: rest frames end at once when leaving; frames away from rest find their way back.

AnimationRecipe idleLookAround()
{
    Builder b("Idle1_1", TransitionKind::None);
    b.add(Rest, 60);
    b.blink();
    // Frame 0 is a 60-long rest, the blink is frames 1 to 3, and this rest is frame 4; the branch
    // below can skip the blink.
    const int afterBlink = b.add(Rest, 40);
    b.branch(0, afterBlink, 50); // blink only sometimes
    Pose aside = Rest;
    aside.lookX = -0.7;
    aside.lookY = 0.25;
    const Range away = b.tween(aside, 2);
    const int held = b.add(aside, 70);
    const Range blink = b.blink();
    b.add(aside, 30);
    const Range back = b.tween(Rest, 2);
    // From the held look the owl sometimes skips its blink and goes on to the final 30-long hold.
    b.branch(held, blink.last + 1, 40);
    b.add(Rest, 30);
    b.mirrorExits(away, back);
    // Holds and blink exit to the way back; the rest frames keep the default exit of exitOf.
    b.exitsTo({held, blink.last + 1}, back.first);
    return b.take();
}

AnimationRecipe idleLeftRight()
{
    Builder b("Idle1_2", TransitionKind::None);
    b.add(Rest, 30);
    Pose left = Rest;
    left.headTurn = -0.7;
    left.lookX = -1;
    Pose right = mirrored(left);
    const Range away = b.tween(left, 3);
    const int holdLeft = b.add(left, 60);
    const Range blink = b.blink();
    b.branch(holdLeft, blink.last + 1, 50);
    b.tween(right, 4);
    b.add(right, 60);
    // From the left hold through the right hold, blink and the sweep included.
    const Range middle = b.upTo(away.last + 1);
    const Range back = b.tween(Rest, 3);
    b.add(Rest, 20);
    b.mirrorExits(away, back);
    b.exitsTo(middle, back.first);
    return b.take();
}

AnimationRecipe idleRuffle()
{
    Builder b("Idle1_3", TransitionKind::None);
    b.add(Rest, 30);
    Pose puffed = Rest;
    puffed.puff = 1;
    puffed.wingLeft = 22;
    puffed.wingRight = 22;
    puffed.eyeOpen = 0.55;
    Pose shakeLeft = puffed;
    shakeLeft.lean = -2.5;
    shakeLeft.wingLeft = 30;
    Pose shakeRight = mirrored(shakeLeft);
    const Range away = b.tween(puffed, 2);
    const int start = b.next();
    for (int i = 0; i < 2; ++i) {
        // Each shake is 1, 2 and 1 quick frames; two shakes make 8 frames.
        b.tween(shakeLeft, 1, Quick);
        b.tween(shakeRight, 2, Quick);
        b.tween(puffed, 1, Quick);
    }
    const Range middle = b.upTo(start);
    const Range back = b.tween(Rest, 3);
    b.add(Rest, 10);
    b.blink();
    b.add(Rest, 20);
    b.mirrorExits(away, back);
    b.exitsTo(middle, back.first);
    return b.take();
}

AnimationRecipe idleCurious()
{
    Builder b("Idle1_4", TransitionKind::None);
    b.add(Rest, 20);
    Pose curious = Rest;
    curious.lookX = 0.6;
    curious.lookY = -1;
    curious.headTurn = 0.3;
    curious.lean = 2.5;
    curious.brow = 0.6;
    const Range away = b.tween(curious, 4);
    const int held = b.add(curious, 80);
    const Range blink = b.blink();
    b.branch(held, blink.last + 1, 50);
    b.add(curious, 40);
    // From the held look to the last curious frame, blink included.
    const Range middle = b.upTo(held);
    const Range back = b.tween(Rest, 4);
    b.add(Rest, 20);
    b.mirrorExits(away, back);
    b.exitsTo(middle, back.first);
    return b.take();
}

AnimationRecipe idleYawn()
{
    Builder b("Idle2_1", TransitionKind::None);
    b.add(Rest, 20);
    Pose yawn = Rest;
    yawn.beakOpen = 1;
    yawn.eyeOpen = 0;
    yawn.wingLeft = 60;
    yawn.wingRight = 60;
    yawn.squash = -0.05;
    // Five slow frames of 9 into the yawn.
    const Range away = b.tween(yawn, 5, 9);
    const int held = b.add(yawn, 90);
    Pose sleepy = Rest;
    sleepy.eyeOpen = 0.45;
    // Here the way back leads to a sleepy pose, not Rest, so the yawn's early exits land in it.
    const Range back = b.tween(sleepy, 4, 9);
    b.add(sleepy, 60);
    b.tween(Rest, 2, 9);
    b.add(Rest, 20);
    b.mirrorExits(away, back);
    b.exitsTo({held, held}, back.first);
    // The sleepy hold exits to the first frame of the final tween to Rest.
    b.exitsTo({back.last + 1, back.last + 1}, back.last + 2);
    return b.take();
}

AnimationRecipe idleRead()
{
    Builder b("Idle2_2", TransitionKind::None);
    b.add(Rest, 20);
    Pose holding = Rest;
    holding.wingLeft = 24;
    holding.wingRight = 24;
    Pose reading = holding;
    reading.book = true;
    reading.lookY = 0.9;
    reading.headDip = 2;
    const Range away = b.tween(holding, 2);
    b.add(reading, 30);
    const int start = b.next();
    // The eyes follow the lines of the open book, twice, with a page turn between.
    const auto readPage = [&b, &reading]() {
        for (const double x : {-0.7, 0.0, 0.7}) {
            Pose p = reading;
            p.lookX = x;
            b.add(p, 30);
        }
        for (const double x : {-0.7, 0.0, 0.7}) {
            Pose p = reading;
            p.lookX = x;
            p.lookY = 1;
            b.add(p, 30);
        }
    };
    readPage();
    // Four page-turn frames between the two readings.
    for (const double turn : {0.12, 0.35, 0.6, 0.85}) {
        Pose p = reading;
        p.pageTurn = turn;
        b.add(p, Step);
    }
    readPage();
    // A one-hundredth frame resets the last pose to plain reading, so the blink does not keep the
    // eyes on the last line.
    b.add(reading, 1);
    b.blink();
    b.add(reading, 30);
    const Range middle = b.upTo(start);
    b.add(holding, Step);
    const Range back = b.tween(Rest, 2);
    b.add(Rest, 20);
    b.mirrorExits(away, back);
    // The first reading frame and all reading frames exit to the holding frame before the way
    // back, so the book is closed first.
    b.exitsTo({away.last + 1, away.last + 1}, back.first - 1);
    b.exitsTo(middle, back.first - 1);
    return b.take();
}

AnimationRecipe idleSleep()
{
    Builder b("Idle3_1", TransitionKind::None);
    b.add(Rest, 30);
    Pose drowsy = Rest;
    drowsy.eyeOpen = 0.45;
    drowsy.headDip = 2;
    const Range away = b.tween(drowsy, 3, 12);
    b.add(drowsy, 50);
    b.blink(10);
    Pose asleep = drowsy;
    asleep.eyeOpen = 0.0;
    asleep.headDip = 4;
    asleep.squash = 0.05;
    const Range dozing = b.tween(asleep, 3, 12);
    const int loopStart = b.next();
    // Six Zzz frames of 15; the squash goes to 0 on the second and fifth frames, so the owl
    // breathes twice per loop.
    for (int i = 0; i < 6; ++i) {
        Pose p = asleep;
        p.prop = Prop::Zzz;
        p.propPhase = i / 6.0;
        p.squash = (i % 3 == 1) ? 0.0 : 0.05; // slow breathing
        b.add(p, 15);
    }
    const Range loop = b.upTo(loopStart);
    // The last sleeping frame always branches back to the loop's start.
    b.branch(loop.last, loopStart, 100); // sleeps until something happens
    // Waking up, reached only while leaving.
    Pose startled = Rest;
    startled.eyeWide = 0.6;
    startled.brow = 0.8;
    // The wake-up frames come after a loop that always branches back, so they are reached only
    // through exits.
    const int wake = b.add(drowsy, Step);
    b.tween(startled, 2, Step);
    b.add(startled, 30);
    b.tween(Rest, 3);
    // Everything from leaving rest to the end of dozing, and the sleep loop, exits into waking;
    // frame 0 keeps the default.
    b.exitsTo({away.first, dozing.last}, wake);
    b.exitsTo(loop, wake);
    return b.take();
}

} // namespace

// A frame without an explicit exit gets -1 when it shows exactly the default pose and -2
// otherwise, the value Hide uses so that leaving plays on.
int exitOf(const FrameRecipe& frame)
{
    if (frame.exit) {
        return *frame.exit;
    }
    return frame.pose == Pose{} ? -1 : -2;
}

std::vector<AnimationRecipe> owlAnimations()
{
    // Poses shared by the gesture and look animations; each right-hand version is the mirror of
    // the left.
    Pose pointLeft = Rest;
    pointLeft.wingLeft = 88;
    pointLeft.headTurn = -0.6;
    pointLeft.lookX = -1;
    pointLeft.lean = -2.5;
    pointLeft.brow = 0.3;
    Pose pointUp = Rest;
    pointUp.wingRight = 168;
    pointUp.lookY = -1;
    pointUp.lookX = 0.4;
    pointUp.brow = 0.5;
    pointUp.lean = 2.5;
    Pose pointDown = Rest;
    pointDown.wingLeft = 42;
    pointDown.lookY = 1;
    pointDown.lookX = -0.5;
    pointDown.headDip = 3;
    pointDown.lean = -2.5;
    Pose lookLeft = Rest;
    lookLeft.headTurn = -1;
    lookLeft.lookX = -1;

    std::vector<AnimationRecipe> all;
    all.push_back(restPose());
    all.push_back(show());
    all.push_back(hide());
    all.push_back(waving("Greet", true));
    all.push_back(waving("Wave", false));
    all.push_back(blinkAnimation());
    all.push_back(think());
    all.push_back(explain());
    all.push_back(surprised());
    all.push_back(acknowledge());
    all.push_back(decline());
    all.push_back(congratulate());
    all.push_back(gesture("GestureLeft", pointLeft, 120));
    all.push_back(gesture("GestureRight", mirrored(pointLeft), 120));
    all.push_back(gesture("GestureUp", pointUp, 120));
    all.push_back(gesture("GestureDown", pointDown, 120));
    all.push_back(gesture("LookLeft", lookLeft, 100, 3));
    all.push_back(gesture("LookRight", mirrored(lookLeft), 100, 3));
    all.push_back(idleLookAround());
    all.push_back(idleLeftRight());
    all.push_back(idleRuffle());
    all.push_back(idleCurious());
    all.push_back(idleYawn());
    all.push_back(idleRead());
    all.push_back(idleSleep());
    all.push_back(speaking());
    all.push_back(flight("MoveLeft", true));
    all.push_back(flight("MoveRight", false));
    return all;
}

std::vector<StateRecipe> owlStates()
{
    // State names in alphabetical order; each animation name listed here is one that owlAnimations
    // builds.
    return {
        {"GESTURINGDOWN", {"GestureDown"}},
        {"GESTURINGLEFT", {"GestureLeft"}},
        {"GESTURINGRIGHT", {"GestureRight"}},
        {"GESTURINGUP", {"GestureUp"}},
        {"HIDING", {"Hide"}},
        {"IDLINGLEVEL1", {"Idle1_1", "Idle1_2", "Idle1_3", "Idle1_4"}},
        {"IDLINGLEVEL2", {"Idle2_1", "Idle2_2"}},
        {"IDLINGLEVEL3", {"Idle3_1"}},
        {"MOVINGLEFT", {"MoveLeft"}},
        {"MOVINGRIGHT", {"MoveRight"}},
        {"SHOWING", {"Show"}},
        {"SPEAKING", {"Speaking"}},
    };
}

} // namespace owl
