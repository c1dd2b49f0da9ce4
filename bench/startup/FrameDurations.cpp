// frame-durations FILE ANIMATION: each frame of the animation as the file gives it, one line per
// frame: its index, its duration in ms, its branches (frame:percent) and its images
// (index@x,y). The frame timing measurement compares the times it sees on screen with these.

#include "acs/CharacterFile.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: frame-durations FILE ANIMATION\n", stderr);
        return 2;
    }
    try {
        const auto file = acs::CharacterFile::open(argv[1]);
        const auto index = file.findAnimation(acs::fromUtf8(argv[2]));
        if (!index) {
            std::fprintf(stderr, "frame-durations: no animation %s\n", argv[2]);
            return 1;
        }
        const acs::Animation animation = file.readAnimation(*index);
        for (size_t i = 0; i < animation.frames.size(); ++i) {
            const acs::Frame& frame = animation.frames[i];
            std::printf("%zu %d ", i, 10 * frame.duration);
            for (const acs::Branch& branch : frame.branches)
                std::printf("%u:%u,", branch.targetFrame, branch.probability);
            std::printf("- ");
            for (const acs::FrameImage& image : frame.images)
                std::printf("%u@%d,%d;", image.imageIndex, image.x, image.y);
            std::printf("-\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame-durations: %s\n", e.what());
        return 1;
    }
    return 0;
}
