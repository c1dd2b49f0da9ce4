#include "agent/voice/VoiceChoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace agent::voice {
namespace {

// The voice mapping. A character's language id (its low 10 bits) or the script of the text
// picks an espeak-ng language; QChar::Script_Unknown where the script says nothing (Latin is
// shared by many languages).
struct VoiceLanguage
{
    uint16_t primaryLanguage;
    QChar::Script script;
    const char* espeak;
};
constexpr VoiceLanguage Languages[] = {
    {0x19, QChar::Script_Cyrillic, "ru"}, {0x08, QChar::Script_Greek, "el"},
    {0x0D, QChar::Script_Hebrew, "he"},   {0x01, QChar::Script_Arabic, "ar"},
    {0x04, QChar::Script_Han, "cmn"},     {0x11, QChar::Script_Hiragana, "ja"},
    {0x12, QChar::Script_Hangul, "ko"},   {0x1E, QChar::Script_Thai, "th"},
    {0x09, QChar::Script_Unknown, "en"},  {0x07, QChar::Script_Unknown, "de"},
    {0x0C, QChar::Script_Unknown, "fr"},  {0x0A, QChar::Script_Unknown, "es"},
    {0x10, QChar::Script_Unknown, "it"},  {0x16, QChar::Script_Unknown, "pt"},
    {0x13, QChar::Script_Unknown, "nl"},  {0x15, QChar::Script_Unknown, "pl"},
    {0x05, QChar::Script_Unknown, "cs"},  {0x0E, QChar::Script_Unknown, "hu"},
    {0x1D, QChar::Script_Unknown, "sv"},  {0x06, QChar::Script_Unknown, "da"},
    {0x14, QChar::Script_Unknown, "nb"},  {0x0B, QChar::Script_Unknown, "fi"},
    {0x1F, QChar::Script_Unknown, "tr"},  {0x22, QChar::Script_Unknown, "uk"},
    {0x23, QChar::Script_Unknown, "be"},  {0x02, QChar::Script_Unknown, "bg"},
};
constexpr const char* FallbackLanguage = "ru";

// File values at or above these mean "the engine's default".
constexpr uint32_t DefaultSpeed = 0xFFFF;
constexpr uint16_t DefaultPitch = 0xFFFF;
constexpr int MarkupVolumeFull = 65535;

// The voice pitch espeak-ng's Russian voices are heard at (median fundamental frequency of a
// sentence, default pitch range) for its pitch values 0, 10, ... 100, as bench/voice/
// pitch-table measures it; beyond 100 it makes no higher voice.
constexpr std::array<double, 11> MaleHz = {76.0,  76.0,  82.0,  87.5,  95.5, 104.0,
                                           113.7, 126.0, 140.4, 156.4, 170.9};
constexpr std::array<double, 11> FemaleHz = {137.0, 147.0, 156.4, 167.0, 182.2, 198.6,
                                             216.2, 239.7, 265.7, 294.0, 324.3};

// The script most letters of the text are written in.
QChar::Script mainScript(QStringView text)
{
    std::map<QChar::Script, int> letters;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (QChar::isLetter(code))
            ++letters[QChar::script(code)];
    }
    const auto best = std::max_element(letters.begin(), letters.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return best == letters.end() ? QChar::Script_Unknown : best->first;
}

// The pitch value that makes `hz` heard, between the measured ones on a logarithmic scale;
// out of the voice's reach, its lowest or highest.
int pitchStep(uint16_t hz, int gender)
{
    const std::array<double, 11>& heard = gender == 2 ? FemaleHz : MaleHz;
    if (hz <= heard.front())
        return 0;
    for (size_t i = 1; i < heard.size(); ++i) {
        if (hz <= heard[i] && heard[i] > heard[i - 1]) {
            const double part = std::log(hz / heard[i - 1]) / std::log(heard[i] / heard[i - 1]);
            return int(std::lround(10.0 * (double(i - 1) + part)));
        }
    }
    return 100;
}

} // namespace

std::vector<QByteArray> voiceLanguages(QStringView text, const std::optional<acs::VoiceInfo>& voice)
{
    std::vector<QByteArray> languages;
    const auto add = [&](const char* language) {
        if (std::find(languages.begin(), languages.end(), language) == languages.end())
            languages.emplace_back(language);
    };
    const QChar::Script script = mainScript(text);
    for (const VoiceLanguage& entry : Languages) {
        if (entry.script != QChar::Script_Unknown && entry.script == script)
            add(entry.espeak);
    }
    if (voice && voice->extra) {
        const uint16_t primary = voice->extra->languageId & 0x3FF;
        for (const VoiceLanguage& entry : Languages) {
            if (entry.primaryLanguage == primary)
                add(entry.espeak);
        }
    }
    add(FallbackLanguage);
    return languages;
}

int espeakGender(const std::optional<acs::VoiceInfo>& voice)
{
    if (!voice || !voice->extra)
        return 0;
    switch (voice->extra->gender) {
    case 1: // the file's female
        return 2;
    case 2: // the file's male
        return 1;
    default:
        return 0;
    }
}

VoiceSettings voiceSettings(const std::optional<acs::VoiceInfo>& voice, const Prosody& prosody)
{
    VoiceSettings settings;
    const int gender = espeakGender(voice);
    const auto speed = prosody.speedWpm ? std::optional<uint32_t>(uint32_t(*prosody.speedWpm))
                       : voice && voice->speed > 0 && voice->speed < DefaultSpeed
                           ? std::optional<uint32_t>(voice->speed)
                           : std::nullopt;
    if (speed)
        settings.rate =
            int(std::clamp<uint32_t>(*speed, VoiceSettings::MinRate, VoiceSettings::MaxRate));
    const auto pitch = prosody.pitchHz ? std::optional<int>(*prosody.pitchHz)
                       : voice && voice->pitch > 0 && voice->pitch < DefaultPitch
                           ? std::optional<int>(voice->pitch)
                           : std::nullopt;
    if (pitch && *pitch > 0)
        settings.pitch = pitchStep(uint16_t(std::min(*pitch, 0xFFFF)), gender);
    if (prosody.volume)
        settings.volume = std::clamp(*prosody.volume, 0, MarkupVolumeFull) * 100 / MarkupVolumeFull;
    switch (prosody.style) {
    case SpeakingStyle::Normal:
        break;
    case SpeakingStyle::Monotone:
        settings.range = 0;
        break;
    case SpeakingStyle::Whisper:
        settings.whisper = true;
        break;
    }
    if (prosody.emphasis) { // louder and higher, as a stressed word sounds
        settings.volume = std::min(settings.volume * 3 / 2, 200);
        settings.pitch = std::min(settings.pitch + 15, 100);
    }
    return settings;
}

SynthesisJob speechJob(const MarkedSpeech& speech, const std::optional<acs::VoiceInfo>& voice)
{
    SynthesisJob job;
    job.languages = voiceLanguages(speech.spokenText(), voice);
    job.espeakGender = espeakGender(voice);
    int64_t characters = 0;
    for (const SpeechPiece& piece : speech.pieces) {
        job.pieces.push_back({piece.spoken, piece.pauseMs, voiceSettings(voice, piece.prosody)});
        characters += piece.spoken.size();
    }
    // espeak-ng makes speech many times faster than it plays; this is far beyond that.
    job.timeLimitMs = 2'000 + 50 * characters;
    return job;
}

} // namespace agent::voice
