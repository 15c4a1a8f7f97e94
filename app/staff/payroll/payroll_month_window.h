#pragma once
// The month a payroll row covers: its first and last calendar day, both
// inclusive, and the test whether a stored date text falls inside.

#include "core/base/clock.h"
#include "core/base/instant.h"

#include <QDate>

#include <optional>
#include <string_view>

namespace nurv {

struct PayrollMonthWindow {
    Instant monthStart;  // day 1, 00:00 local time
    Instant monthEnd;    // the last day, 00:00 local time
    QDate firstDay;
    QDate lastDay;

    bool containsDay(const QDate& day) const { return day.isValid() && day >= firstDay && day <= lastDay; }
};

// The window of the month that `month` (held as its first day) falls in.
PayrollMonthWindow payrollMonthWindowOf(const Instant& month);

// The local calendar day of a date text that parseFlexibleDate accepts.
std::optional<QDate> payrollDayOf(std::optional<std::string_view> text, const Clock& clock);

}  // namespace nurv
