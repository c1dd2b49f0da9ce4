#pragma once
// Which of the character's seven mouth pictures shows for an espeak-ng phoneme.

#include "acs/Types.h"

#include <QByteArrayView>
#include <optional>

namespace agent::voice {

// `phoneme` is espeak-ng's own phoneme name as its phoneme events give it ("a", "t;", "@-",
// "tS", "_:"). Nothing for marks that are no sound of their own (a lone ";" that softens the
// consonant before it): the mouth stays as it is.
std::optional<acs::Mouth> mouthForPhoneme(QByteArrayView phoneme);

// How velmora-acs names a mouth kind.
const char* mouthName(acs::Mouth mouth);

} // namespace agent::voice
