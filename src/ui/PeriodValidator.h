#pragma once
// The idle period field's rules: it holds nothing but a period the settings can store (empty,
// or 0 to MaxPeriod in digits), whether the text is typed or pasted, so the field never shows
// a value that the settings file would keep as something else (a pasted "-5" would be stored
// as dword:fffffffb, which the settings reader then calls damaged).

#include <QValidator>
#include <optional>

namespace ui {

class PeriodValidator : public QValidator
{
public:
    // Seconds; the settings store no longer period either.
    static constexpr int MaxPeriod = 999;
    // An empty text is 0 (no period: the watchdog is off); a text that is not 0 to MaxPeriod
    // in digits alone has no period.
    static std::optional<int> parse(const QString& text);

    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

} // namespace ui
