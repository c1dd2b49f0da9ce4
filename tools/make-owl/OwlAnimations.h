#pragma once
// The owl's animations as poses with timing, branches and exit branches, before drawing.

#include "Pose.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// Sounds of the character, by their index in its audio list.
enum class Sound : int
{
    None = -1,
    Pop = 0,
    Whoosh = 1,
    Hoot = 2
};

struct BranchRecipe
{
    int target = 0;
    int probability = 0;
};

struct FrameRecipe
{
    Pose pose;
    int duration = 8;        // hundredths of a second
    std::optional<int> exit; // unset: -1 on the rest pose, "go on" elsewhere
    std::vector<BranchRecipe> branches;
    Sound sound = Sound::None;
    bool mouths = false; // carries the seven mouth overlays
};

enum class TransitionKind : uint8_t
{
    Return = 0,
    ExitBranches = 1,
    None = 2
};

struct AnimationRecipe
{
    std::string name;
    TransitionKind transition = TransitionKind::None;
    std::string returnAnimation;
    std::vector<FrameRecipe> frames;
};

struct StateRecipe
{
    std::string name;
    std::vector<std::string> animations;
};

std::vector<AnimationRecipe> owlAnimations();
std::vector<StateRecipe> owlStates();

// Exit index of a frame after defaults are applied.
int exitOf(const FrameRecipe& frame);

} // namespace owl
