/*
 * Decides what the idle period field may hold: parse() accepts an empty text or digits worth at
 * most MaxPeriod, and validate() rejects anything else outright, with no intermediate state.
 */
#include "ui/PeriodValidator.h"

#include "settings/SettingsSchema.h"

#include <algorithm>

namespace ui {

static_assert(PeriodValidator::MaxPeriod == settings::schema::IdlePeriod.maximum,
              "the period field and the settings take the same periods");

std::optional<int> PeriodValidator::parse(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // Digits only: toInt() would take a sign and surrounding spaces too.
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int period = text.toInt(&ok, 10);
    // "0999" gives 999 and is accepted; a digit string too long for an int fails toInt() and gives
    // none.
    return ok && period <= MaxPeriod ? std::optional<int>(period) : std::nullopt;
}

QValidator::State PeriodValidator::validate(QString& input, int& /*position*/) const
{
    return parse(input) ? Acceptable : Invalid;
}

} // namespace ui
