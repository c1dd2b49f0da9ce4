// Fuzz target: the decompressor. The first two bytes choose the output size; the rest is the
// compressed stream. Whatever decodes must re-encode and decode to the same bytes.

#include "acs/Compression.h"
#include "acs/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t outputSize = size_t(data[0]) | size_t(data[1]) << 8;
    const std::span<const uint8_t> input(data + 2, size - 2);
    for (const bool requireFull : {true, false}) {
        try {
            const auto output = acs::decompress(input, outputSize, requireFull);
            if (acs::decompress(acs::compress(output), output.size()) != output)
                std::abort();
        } catch (const acs::Error&) {
        }
    }
    return 0;
}
