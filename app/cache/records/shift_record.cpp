/*
 * Builds shift records from two sources, an entity of the cash shift cache and a shifts table row,
 * and answers questions about them: which shift is open, which day it counts for, whether that day
 * is still ahead. The entity path tolerates missing or odd members, while the row path uses strict
 * readers for most columns. The day questions try the shift's texts in a fixed order and take the
 * first that parses. Nothing is stored between calls; the current time comes from the clock passed
 * in.
 */
#include "cache/records/shift_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/flexible_date.h"

#include <charconv>
#include <cstdio>
#include <tuple>

namespace nurv {

namespace {

std::optional<std::int64_t> wholeNumberText(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "42" gives 42, but "42a" stops early and gives none. Digits
    // beyond the 64-bit range set `error` and give none as well.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> resolveEmployeeNumber(const Json& employeeId, const Json& localId) {
    const std::optional<std::int64_t> local = parseOptionalIntText(localId);
    // A local id of 0 counts as not set and falls through to the employee id.
    if (local && *local != 0) return local;
    const std::string employee = employeeId.is_null() ? std::string() : trimText(jsonTextForm(employeeId));
    if (employee.empty()) return std::nullopt;
    if (const std::optional<std::int64_t> number = wholeNumberText(employee)) return number;
    // Text that is no whole number still gets a repeatable number. With no local id, " 42 " gives
    // 42, while "42a" or an overflowing run of digits is hashed.
    return stablePositiveHash31(employee);
}

std::optional<std::string> datePartOfTimestamp(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::optional<Instant> at = Instant::parseIso8601(trimText(*text));
    if (!at) return std::nullopt;
    // The shift to local time must come before the fields are taken, since near midnight the local
    // day can differ from the day written in the timestamp.
    const CalendarFields day = at->toLocal().fields();
    char date[16];
    std::snprintf(date, sizeof date, "%d-%02d-%02d", day.year, day.month, day.day);
    return std::string(date);
}

EmployeeShiftRecord openShiftFromCashShiftEntity(const CachedEntityRecord& record,
                                                 const std::vector<RentalPoint>& points) {
    EmployeeShiftRecord shift;
    // Both branches yield a temporary that the reference keeps alive until the return. The empty
    // object stands in for other kinds of payload because value() throws on anything but an
    // object.
    const Json& payload = record.payload.is_object() ? record.payload : Json::object();
    shift.local_shift_id = record.entity_id;
    shift.status = "active";
    shift.employee_id =
        resolveEmployeeNumber(payload.value("employee_id", Json()), payload.value("employee_local_id", Json()));
    const Json name = payload.value("employee_name", Json());
    if (name.is_string()) shift.employee_name = name.get<std::string>();
    const std::string pointId = trimText(jsonTextForm(payload.value("point_id", Json())));
    if (!pointId.empty()) shift.point_id = pointId;
    // The payload's point id is matched with the external id, not the integer id of the cached
    // point. The loop runs on after a match, so the last matching point gives the name.
    for (const RentalPoint& point : points)
        if (trimText(point.external_id.value_or(std::string())) == pointId) shift.point_name = point.name;
    const Json opened = payload.value("opened_at", Json());
    if (opened.is_string()) shift.started_at = opened.get<std::string>();
    // business_date is used only when the date key is absent. A date that is present but null or
    // not text skips it and goes on to the opening time.
    const Json date = payload.value("date", payload.value("business_date", Json()));
    // The business day is the point's calendar day of the opening, not the UTC one.
    shift.date = date.is_string() ? date.get<std::string>() : datePartOfTimestamp(shift.started_at).value_or("");
    return shift;
}

EmployeeShiftRecord parseEmployeeShiftRow(const Json& row) {
    EmployeeShiftRecord shift;
    shift.id = strictRowInteger(row, "id");
    shift.employee_id = strictRowIntegerOrNull(row, "employee_id");
    shift.employee_name = strictRowText(row, "employee_name");
    shift.point_name = strictRowText(row, "point_name");
    shift.date = strictRowText(row, "date");
    shift.status = strictRowText(row, "status");
    shift.salary_per_shift = rowMoney(row, "salary_per_shift");
    shift.started_at = strictRowTextOrNull(row, "started_at");
    shift.completed_at = strictRowTextOrNull(row, "completed_at");
    shift.schedule_source = strictRowText(row, "schedule_source");
    shift.cash_start = rowMoney(row, "cash_start");
    shift.cash_end = rowMoney(row, "cash_end");
    shift.cash_expected = rowMoney(row, "cash_expected");
    shift.is_cash_closed = coerceRowBool(rowValue(row, "is_cash_closed"));
    shift.local_shift_id = strictRowTextOrNull(row, "local_shift_id");
    shift.point_id = strictRowTextOrNull(row, "point_id");
    shift.local_state = strictRowText(row, "local_state");
    return shift;
}

std::optional<EmployeeShiftRecord> findActiveShift(const std::vector<EmployeeShiftRecord>& shifts,
                                                   std::optional<std::int64_t> employeeId) {
    const auto isActive = [](const EmployeeShiftRecord& shift) { return normalizedKey(shift.status) == "active"; };
    // The employee's own shift needs a full pass before anybody's is accepted. With active shifts
    // of employees 3 and 7 in that order, asking for 7 returns the second, asking for 9 the first,
    // so a caller that needs the employee's own shift must check employee_id on the result.
    if (employeeId) {
        for (const EmployeeShiftRecord& shift : shifts) {
            if (isActive(shift) && shift.employee_id == employeeId) return shift;
        }
    }
    for (const EmployeeShiftRecord& shift : shifts) {
        if (isActive(shift)) return shift;
    }
    return std::nullopt;
}

std::optional<Instant> shiftEffectiveDate(const EmployeeShiftRecord& shift, const Clock& clock) {
    // Unlike shiftReferenceTime, this takes the formats of parseFlexibleDate and hands it the
    // clock; the two can therefore settle on different texts of the same shift.
    if (auto date = parseFlexibleDate(shift.date, clock)) return date;
    if (shift.started_at) {
        if (auto date = parseFlexibleDate(*shift.started_at, clock)) return date;
    }
    if (shift.completed_at) {
        if (auto date = parseFlexibleDate(*shift.completed_at, clock)) return date;
    }
    return std::nullopt;
}

bool isWorkScheduleRecord(const EmployeeShiftRecord& shift) {
    return toLowerText(trimText(shift.schedule_source)) == "work_schedule";
}

std::optional<Instant> shiftReferenceTime(const EmployeeShiftRecord& shift) {
    // Wrapped in an optional so that the loop can hold pointers of one type to all three texts. It
    // is always set, so a blank date is passed over by failing to parse.
    const std::optional<std::string> date = shift.date;
    for (const std::optional<std::string>* text : {&date, &shift.started_at, &shift.completed_at}) {
        if (!*text) continue;
        if (const std::optional<Instant> moment = Instant::parseIso8601(trimText(**text))) return moment->toLocal();
    }
    return std::nullopt;
}

bool isShiftDateAfterToday(const EmployeeShiftRecord& shift, const Clock& clock) {
    const std::optional<Instant> reference = shiftReferenceTime(shift);
    if (!reference) return false;
    const CalendarFields day = reference->fields();
    const CalendarFields today = clock.now().toLocal().fields();
    // Compares year, then month, then day: 2025-01-01 is after 2024-12-31, while a later hour of
    // today is not after today.
    return std::tie(day.year, day.month, day.day) > std::tie(today.year, today.month, today.day);
}

}  // namespace nurv
