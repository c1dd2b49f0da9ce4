// Arbitrary bytes as character.json: either a character the writer accepts or a refusal that
// names the entry, never anything else.
#include "ManifestReader.h"
#include "acs/Error.h"
#include "acs/Writer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        tool::folder::Manifest manifest = tool::folder::readManifest(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        manifest.character.images.resize(size_t(manifest.images.size()));
        manifest.character.sounds.resize(size_t(manifest.sounds.size()));
        (void)acs::writeCharacter(manifest.character);
    } catch (const tool::folder::FolderError&) {
    } catch (const acs::Error&) {
    }
    return 0;
}
