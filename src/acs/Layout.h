#pragma once

#include <cstddef>
#include <cstdint>

// The character file's fixed layout, shared by the reader, the name-only reader and the writer.
namespace acs::layout {

inline constexpr uint32_t Signature = 0xABCDABC3;
inline constexpr uint32_t HeaderSize = 36;
// The older character format's container, an OLE2 compound document, starts with these.
inline constexpr uint8_t CompoundDocumentSignature[8] = {0xD0, 0xCF, 0x11, 0xE0,
                                                         0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr uint32_t MaxPaletteEntries = 256;
// Gaps up to this size between the tables are read along with them.
inline constexpr uint64_t AdjacentSlack = 4096;

// Smallest encodings, for checking counts against the bytes left.
inline constexpr size_t MinStringBytes = 4;
inline constexpr size_t ListEntryBytes = 12;      // LOCATOR + u32
inline constexpr size_t AnimationEntryBytes = 12; // empty STRING + LOCATOR
inline constexpr size_t StateBytes = 6;           // empty STRING + u16
inline constexpr size_t LocalizedBytes = 14;      // u16 + three empty STRINGs
inline constexpr size_t RgbQuadBytes = 4;

} // namespace acs::layout
