#pragma once
// A character's name without opening the file as a character: for listing many files at
// start-up. It reads what CharacterFile::open reads (the header and the four tables) and makes
// the same checks on it, but keeps only the localized names, so it allocates almost nothing.
//
// It answers only for a file that CharacterFile::open accepts, with the name that
// CharacterFile::name gives; for any file open would refuse, and for any it cannot read, it
// returns nothing, and the caller opens the file in full for the verdict and its message.

#include "acs/ReadLimits.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace acs {

std::optional<std::u16string> readNameOnly(const std::filesystem::path& path, uint16_t languageId,
                                           const ReadLimits& limits = {});
std::optional<std::u16string> readNameOnly(std::span<const uint8_t> bytes, uint16_t languageId,
                                           const ReadLimits& limits = {});

} // namespace acs
