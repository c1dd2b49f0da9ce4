#pragma once
// From the character's voice info and the text to an espeak-ng job: which language speaks,
// male or female, and speed, pitch and volume in espeak-ng's units.

#include "acs/Types.h"
#include "agent/voice/SpeechMarkup.h"
#include "agent/voice/Synthesizer.h"

#include <QByteArray>
#include <QStringView>
#include <optional>
#include <vector>

namespace agent::voice {

// Languages to try, best first: the language of the text's script (Cyrillic: Russian,
// whatever the character's language), then the character's language, then Russian.
std::vector<QByteArray> voiceLanguages(QStringView text,
                                       const std::optional<acs::VoiceInfo>& voice);

// The character's gender in espeak_VOICE's code (1 male, 2 female; the file has 1 female,
// 2 male); 0 when the file does not say.
int espeakGender(const std::optional<acs::VoiceInfo>& voice);

// The character's speed and pitch in espeak-ng's ranges, with the markup's changes on top.
VoiceSettings voiceSettings(const std::optional<acs::VoiceInfo>& voice, const Prosody& prosody);

// The whole job: one piece per markup piece, in the same order.
SynthesisJob speechJob(const MarkedSpeech& speech, const std::optional<acs::VoiceInfo>& voice);

} // namespace agent::voice
