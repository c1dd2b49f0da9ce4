#include "ui/PeriodValidator.h"

#include "behaviour/IdleWatchdog.h"

namespace ui {

QValidator::State PeriodValidator::validate(QString& input, int& /*position*/) const
{
    return behaviour::IdleWatchdog::parsePeriod(input) ? Acceptable : Invalid;
}

} // namespace ui
