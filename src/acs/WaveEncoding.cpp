/*
 * Maps WAVE format tags to names people can read, and says which encodings the reader decodes
 * itself. `encodingName` searches the fixed table in order and falls back to the tag in hex, so
 * every 16-bit value gets a name.
 */
#include "acs/WaveEncoding.h"

#include <cstdio>
#include <utility>

namespace acs {
namespace {

constexpr std::pair<uint16_t, const char*> Names[] = {
    {0x0001, "PCM"},
    {0x0002, "Microsoft ADPCM"},
    {0x0003, "IEEE float"},
    {0x0006, "A-law"},
    {0x0007, "mu-law"},
    {0x0011, "IMA ADPCM"},
    {0x0022, "TrueSpeech"},
    {0x0031, "GSM 6.10"},
    {0x0040, "G.721 ADPCM"},
    {0x0050, "MPEG Layer-2"},
    {0x0055, "MPEG Layer-3"},
    {0x0064, "G.726 ADPCM"},
    {0x0070, "Voxware AC8"},
    {0x0075, "Voxware MetaSound"},
    {0x0130, "ACELP.net"},
    {0x0160, "Windows Media Audio 1"},
    {0x0161, "Windows Media Audio 2"},
    {0x0401, "Intel Music Coder"},
};

} // namespace

bool decodedBuiltIn(WaveEncoding encoding)
{
    return encoding == WaveEncoding::Pcm || encoding == WaveEncoding::MsAdpcm;
}

std::string encodingName(WaveEncoding encoding)
{
    const auto tag = static_cast<uint16_t>(encoding);
    for (const auto& [known, name] : Names) {
        if (known == tag)
            return name;
    }
    char text[32];
    // Four hex digits always hold a 16-bit tag, so a tag missing from the table, such as 0x1234,
    // gives "format tag 0x1234", which is 17 characters and fits the buffer.
    std::snprintf(text, sizeof text, "format tag 0x%04x", unsigned{tag});
    return text;
}

} // namespace acs
