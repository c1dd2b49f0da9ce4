// Arbitrary bytes as an autostart entry: whether it is switched off is read without fault; and
// the entry the program writes for any path, the bytes taken as that path, always reads as on
// (no path can smuggle in a line that switches it off).
#include "settings/Autostart.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using settings::Autostart;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    Autostart::entryEnabled(bytes);
    if (!Autostart::entryEnabled(Autostart::entryText(QString::fromUtf8(bytes))))
        std::abort();
    return 0;
}
