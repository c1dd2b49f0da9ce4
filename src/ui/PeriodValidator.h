#pragma once
// The idle period field's validator: it holds nothing but a period the watchdog takes (empty, or
// 0 to 999 in digits), whether the text is typed or pasted, so the field never shows a value
// the settings cannot store.

#include <QValidator>

namespace ui {

class PeriodValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

} // namespace ui
