#include "agent/voice/PhonemeMouths.h"

#include <array>
#include <string_view>

namespace agent::voice {
namespace {

struct MouthGroup
{
    acs::Mouth mouth;
    std::array<std::string_view, 12> phonemes; // espeak-ng names without length or soft marks
};

// One row per group of sounds; the comment says why the group gets its mouth. Russian and
// English names are both here, since a Russian voice reads Latin words in English.
constexpr MouthGroup Groups[] = {
    // Silence and the lip-closing consonants (п б м): the lips meet.
    {acs::Mouth::Closed, {"_", "p", "b", "m"}},
    // Open vowels (а, and English "father", "my", "now"): the jaw drops furthest.
    {acs::Mouth::Wide1, {"a", "A", "aI", "aU", "&"}},
    // Half-open vowels (unstressed о/а, э, е, the neutral vowel): open, less than for а.
    {acs::Mouth::Wide2, {"V", "E", "e", "eI", "3", "@", "@2", "a2"}},
    // Close spread vowels (и, ы) and й: lips spread, the teeth almost together.
    {acs::Mouth::Wide3, {"i", "I", "y", "j", "i2"}},
    // Tongue consonants (т д н л р с з к г х ц): the jaw nearly closed, lips relaxed.
    {acs::Mouth::Wide4, {"t", "d", "n", "l", "r", "s", "z", "k", "g", "x", "ts", "N"}},
    {acs::Mouth::Wide4, {"T", "D", "h", "R", "l/", "r/", "dz", "c", "J"}},
    // Lower lip to the upper teeth (ф в): a half-shut, flat mouth.
    {acs::Mouth::Medium, {"f", "v"}},
    // Rounded vowels (о у ё ю) and the sounds said with pushed-out lips (ш ж ч щ, English w).
    {acs::Mouth::Narrow, {"o", "O", "u", "U", "8", "0", "oU", "OI", "w", "W", "S", "Z"}},
    {acs::Mouth::Narrow, {"tS", "dZ", "o2", "Y"}},
};

// Marks that lengthen, soften, reduce or stress a sound change nothing about the lips.
std::string_view bareName(QByteArrayView phoneme)
{
    std::string_view name(phoneme.data(), size_t(phoneme.size()));
    while (!name.empty() && std::string_view(";:-#',").find(name.back()) != std::string_view::npos)
        name.remove_suffix(1);
    return name;
}

std::optional<acs::Mouth> lookUp(std::string_view name)
{
    for (const MouthGroup& group : Groups) {
        for (const std::string_view candidate : group.phonemes) {
            if (!candidate.empty() && candidate == name)
                return group.mouth;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<acs::Mouth> mouthForPhoneme(QByteArrayView phoneme)
{
    std::string_view name = bareName(phoneme);
    if (name.empty())
        return std::nullopt;
    if (name.front() == '_')
        return acs::Mouth::Closed;
    // я, ю, е after a vowel come as "ja", "ju", "je": the vowel shapes the mouth.
    if (name.size() > 1 && name.front() == 'j')
        name.remove_prefix(1);
    if (const auto mouth = lookUp(name))
        return mouth;
    // Variants espeak-ng writes with extra letters or digits ("a#", "o2", "e@") look like
    // their first letter.
    if (const auto mouth = lookUp(name.substr(0, 1)))
        return mouth;
    return acs::Mouth::Medium;
}

const char* mouthName(acs::Mouth mouth)
{
    switch (mouth) {
    case acs::Mouth::Closed:
        return "closed";
    case acs::Mouth::Wide1:
        return "wide1";
    case acs::Mouth::Wide2:
        return "wide2";
    case acs::Mouth::Wide3:
        return "wide3";
    case acs::Mouth::Wide4:
        return "wide4";
    case acs::Mouth::Medium:
        return "medium";
    case acs::Mouth::Narrow:
        return "narrow";
    }
    return "medium";
}

} // namespace agent::voice
