// Arbitrary bytes as a settings file: parsing, reading every value, and writing the result
// back, which must read the same again.
#include "settings/SettingsDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using settings::SettingsDocument;
    const SettingsDocument document =
        SettingsDocument::parse(QByteArrayView(data, static_cast<qsizetype>(size)));
    const QByteArray written = document.serialize();
    const SettingsDocument reread = SettingsDocument::parse(written);
    if (reread.serialize() != written || reread.keys().size() != document.keys().size())
        std::abort();
    for (const auto& [foldedPath, key] : document.keys()) {
        if (!reread.keyExists(key.path))
            std::abort();
        for (const auto& [foldedName, value] : key.values) {
            const settings::SettingsData* again = reread.value(key.path, value.name);
            if (!again || *again != value.data)
                std::abort();
        }
    }
    return 0;
}
