// velmora-acs sound FILE INDEX -o OUT.wav: sound INDEX of the character, decoded (in any codec
// libavcodec knows), as a 16-bit PCM WAVE file of the same rate and channels.

#include "Command.h"
#include "ToolSupport.h"
#include "codec/LibraryDecoder.h"

namespace tool {

int runSound(const QStringList& args)
{
    const Arguments arguments(args, withLimitOptions({QStringLiteral("-o")}));
    arguments.requireCount(2);
    const acs::CharacterFile file = openCharacter(arguments);
    if (file.soundCount() == 0)
        throw UsageError(QStringLiteral("the character has no sounds"));
    const uint32_t index = parseNumber(arguments.positional(1, "INDEX"),
                                       uint32_t(file.soundCount() - 1), "sound index");
    const auto output = arguments.option(QStringLiteral("-o"));
    if (!output)
        throw UsageError(QStringLiteral("missing -o OUT.wav"));
    saveFile(pcmWaveFile(file.decodeSound(index, codec::decodeSound)), *output);
    return 0;
}

} // namespace tool
