/*
 * Turns moments and date texts into local calendar days, so that payroll compares days and not
 * hours: a moment yields the first and last day of its month, a stored text the day it falls on.
 */
#include "staff/payroll/payroll_month_window.h"

#include "core/text/flexible_date.h"

namespace nurv {

namespace {

Instant localMidnightOf(const QDate& day) {
    CalendarFields fields;
    fields.year = day.year();
    fields.month = day.month();
    fields.day = day.day();
    // A zone whose midnight is skipped still has the day: its first hour.
    if (const std::optional<Instant> midnight = Instant::fromLocalFields(fields)) return *midnight;
    fields.hour = 1;
    return Instant::fromLocalFields(fields).value_or(Instant());
}

}  // namespace

PayrollMonthWindow payrollMonthWindowOf(const Instant& month) {
    const CalendarFields fields = month.toLocal().fields();
    PayrollMonthWindow window;
    window.firstDay = QDate(fields.year, fields.month, 1);
    // Stepping back from the next month's first day finds the length of any month: 1 February
    // 2024, 1 March, 29 February.
    window.lastDay = window.firstDay.addMonths(1).addDays(-1);
    window.monthStart = localMidnightOf(window.firstDay);
    window.monthEnd = localMidnightOf(window.lastDay);
    return window;
}

std::optional<QDate> payrollDayOf(std::optional<std::string_view> text, const Clock& clock) {
    const std::optional<Instant> parsed = parseFlexibleDate(text, clock);
    if (!parsed) return std::nullopt;
    // Local time decides the day: 22:30 UTC on 31 January is 1 February at UTC+3.
    const CalendarFields fields = parsed->toLocal().fields();
    return QDate(fields.year, fields.month, fields.day);
}

}  // namespace nurv
