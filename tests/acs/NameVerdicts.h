#pragma once
// What the full reader and the name-only read make of the same bytes, as text a failed
// comparison shows: "refused", or the name.

#include "acs/CharacterFile.h"
#include "acs/NameReader.h"

#include <QString>
#include <cstdint>
#include <span>

namespace acstest {

inline QString nameVerdict(const std::optional<std::u16string>& name)
{
    return name ? QStringLiteral("name \"%1\"").arg(QString::fromStdU16String(*name))
                : QStringLiteral("refused");
}

// CharacterFile::open's verdict on the bytes, with the name it then gives.
inline QString openVerdict(std::span<const uint8_t> bytes, uint16_t languageId,
                           const acs::ReadLimits& limits = {})
{
    try {
        const auto file =
            acs::CharacterFile::fromBytes({bytes.begin(), bytes.end()}, "x.acs", limits);
        return nameVerdict(file.name(languageId));
    } catch (const acs::Error&) {
        return nameVerdict(std::nullopt);
    }
}

inline QString nameOnlyVerdict(std::span<const uint8_t> bytes, uint16_t languageId,
                               const acs::ReadLimits& limits = {})
{
    return nameVerdict(acs::readNameOnly(bytes, languageId, limits));
}

} // namespace acstest
