// Text helpers: localized field choice, ASCII case folding and UTF-16/UTF-8 conversion.

#include "acs/CharacterFile.h"

namespace acs {
namespace {

// A Windows LANGID keeps its primary language in the low 10 bits, so 0x0409 and 0x0809 both mask
// to 9, the English value below.
constexpr uint16_t PrimaryLanguageMask = 0x3FF;
constexpr uint16_t English = 9;

// Any value other than Name or Description, Extra included, selects the extra text.
const std::u16string& fieldOf(const LocalizedInfo& entry, LocalizedField field)
{
    switch (field) {
    case LocalizedField::Name:
        return entry.name;
    case LocalizedField::Description:
        return entry.description;
    case LocalizedField::Extra:
        break;
    }
    return entry.extra;
}

// Only A to Z are folded. Every other unit, non-ASCII letters included, must match exactly.
char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The only caller, toUtf8, passes at most 0x10FFFF (a combined surrogate pair), so four bytes
// always suffice.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Above 0xFFFF, a surrogate pair is emitted. For 0x1F600, subtracting 0x10000 leaves 0xF600, which
// gives 0xD83D then 0xDE00.
void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

constexpr char32_t Replacement = 0xFFFD;

} // namespace

// Lookup order: the first entry with exactly this LANGID, then the last entry with the same
// primary language, then the last English entry. In every step, entries whose chosen field is
// empty are passed over. Example: asking 0x0809 of a list holding only 0x0409 falls to the second
// step, since both mask to 9.
std::u16string chooseLocalized(const std::vector<LocalizedInfo>& entries, uint16_t languageId,
                               LocalizedField field)
{
    for (const auto& entry : entries) {
        if (entry.languageId == languageId && !fieldOf(entry, field).empty())
            return fieldOf(entry, field);
    }
    // Scans from the end, so among several entries with the same primary language, the later one
    // wins.
    const auto lastWithPrimary = [&](uint16_t primary) -> const std::u16string* {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if ((it->languageId & PrimaryLanguageMask) == primary && !fieldOf(*it, field).empty())
                return &fieldOf(*it, field);
        }
        return nullptr;
    };
    if (const auto* text = lastWithPrimary(languageId & PrimaryLanguageMask))
        return *text;
    if (const auto* text = lastWithPrimary(English))
        return *text;
    // Nothing usable in any language gives an empty string, never an error.
    return {};
}

bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate followed by a low one becomes one code point. 0xD83D, 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            appendUtf8(out, Replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// Ill-formed input never fails: each bad sequence becomes one U+FFFD. Reserving one unit per byte
// is enough, because no sequence yields more UTF-16 units than it has bytes.
std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        int extra = 0;
        char32_t c = lead;
        // 0xC0, 0xC1, 0xF5 to 0xFF and bare continuation bytes are not leads. Each one costs one
        // byte and one replacement, via the branch below.
        if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3;
            c = lead & 0x07;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0x80) {
            appendUtf16(out, Replacement);
            ++i;
            continue;
        }
        size_t j = 1;
        // Stops at the first byte that is not a continuation, or at the end. That byte is not
        // consumed, so the next pass starts a fresh sequence with it.
        for (; j <= static_cast<size_t>(extra) && i + j < text.size(); ++j) {
            const auto next = static_cast<uint8_t>(text[i + j]);
            if ((next & 0xC0) != 0x80)
                break;
            c = (c << 6) | (next & 0x3F);
        }
        // Example: E2 82 AC collects 0x2, then 0x82, then 0x20AC, which is complete, not overlong
        // and not a surrogate, so U+20AC is kept. E2 82 41 stops at 0x41 and emits one U+FFFD for
        // the two bytes, and 0x41 is read next.
        const bool complete = j == static_cast<size_t>(extra) + 1;
        const bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
        const bool invalid = (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF;
        appendUtf16(out, complete && !overlong && !invalid ? c : Replacement);
        i += j;
    }
    return out;
}

} // namespace acs
