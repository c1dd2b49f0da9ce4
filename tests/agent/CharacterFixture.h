#pragma once
// A tiny character written in the test: 8×8 frames in a few colours, animations that exercise
// branches, exit branches, return animations, empty frames, states, mouth overlays and a sound.

#include "acs/Types.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <deque>
#include <vector>

namespace fixture {

// Palette indices of the fixture's images.
constexpr uint8_t Transparent = 0;
constexpr uint8_t Red = 1;
constexpr uint8_t Green = 2;
constexpr uint8_t Blue = 3;
constexpr uint8_t White = 4;

struct Options
{
    bool idleStates = true;
    bool balloon = true;
    uint32_t extraFlags = 0;
};

// The character in memory. Animations (each frame lasts 100 ms unless said otherwise):
//   RestPose        image Red
//   Wave      (1)   Red, Green, Blue, then an empty end frame; exits go back: 2→1→0→end
//   Loop      (2)   Red, Green (branch back to itself, 100 %), Blue; exits 1→2, 2 ends
//   Branchy   (2)   Red with branches 30 % → frame 2, 50 % → frame 3; Green, Blue, White
//   Skip      (2)   two empty zero-length frames, then Green
//   Gesture   (0)   Green, return animation GestureReturn (Blue)
//   Appear, Vanish  SHOWING (Green, Red) and HIDING (Blue)
//   Talk            SPEAKING: Red with mouth overlays (Closed: Green, Wide1/Wide3/Narrow/Medium:
//                   White)
//   Idle1, Idle2    IDLINGLEVEL1 (Green), IDLINGLEVEL2 (Blue)
//   Beep            Red with sound 0
//   Glance          Red; Green for no time, branching to itself 91 %, exit to 2; Blue, exit end
acs::CharacterData makeCharacter(const Options& options = {});

// A WAVE file of 16-bit PCM, mono, `frames` samples at `rate`.
std::vector<uint8_t> pcmWave(int frames, int rate = 8000, int bits = 16);

// Writes the character into `dir` and returns the path.
QString writeCharacter(const QTemporaryDir& dir, const acs::CharacterData& character,
                       const QString& fileName = QStringLiteral("Tester.acs"));

// A random source that hands out the queued values, then `fallback`.
struct FixedRandom
{
    std::deque<int> values;
    int fallback = 100;
    int operator()(int lo, int hi)
    {
        int v = fallback;
        if (!values.empty()) {
            v = values.front();
            values.pop_front();
        }
        return v < lo ? lo : v > hi ? hi : v;
    }
};

} // namespace fixture
