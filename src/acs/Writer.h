#pragma once
// Writing a complete, valid character file from an in-memory character.

#include "acs/Types.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace acs {

struct WriteOptions
{
    bool compressImages = true; // pixel data and regions compressed; false stores them raw
};

// Regions are computed from the pixels (the non-transparent ones); `Image::region` is ignored.
// Throws acs::Error for a character that cannot be written (sizes out of range, bad indices).
std::vector<uint8_t> writeCharacter(const CharacterData& character,
                                    const WriteOptions& options = {});
void writeCharacterFile(const std::filesystem::path& path, const CharacterData& character,
                        const WriteOptions& options = {});

// The region of an image's non-transparent pixels as rectangles, one band of rows at a time.
std::vector<RegionRect> computeRegion(const Image& image, uint8_t transparentIndex);

} // namespace acs
