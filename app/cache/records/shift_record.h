#pragma once
// An employee's shift at a point with its cash figures (Money), the open
// shift of a shift list, and the day a shift counts for.

#include "cache/records/cash_shift_member.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct EmployeeShiftRecord {
    std::int64_t id = 0;
    std::optional<std::int64_t> employee_id;
    std::string employee_name;
    std::string point_name;
    // The server id of the shift's point, when the source row carries one.
    std::optional<std::string> point_id;
    std::vector<CashShiftMember> members;
    std::string date;    // as stored, normally YYYY-MM-DD
    std::string status;  // "active" is an open shift
    Money salary_per_shift;
    std::optional<std::string> started_at;
    std::optional<std::string> completed_at;
    std::string schedule_source;
    Money cash_start;
    Money cash_end;
    Money cash_expected;
    bool is_cash_closed = false;
    std::optional<std::string> local_shift_id;
    std::string local_state;
};

// The local id read by parseOptionalIntText when present and not 0; else the
// employee id (trimmed) as a decimal integer, else its stablePositiveHash31;
// none when blank.
std::optional<std::int64_t> resolveEmployeeNumber(const Json& employeeId, const Json& localId);

// The local calendar date of an ISO-8601 timestamp, the year as a plain
// number; none when absent or unparsable.
std::optional<std::string> datePartOfTimestamp(const std::optional<std::string>& text);

// An open cash shift of the entity cache as the shift rules of operations
// read it: active, its server id, point (by id, named from `points`), the
// employee it was opened for, its date and opening time.
EmployeeShiftRecord openShiftFromCashShiftEntity(const CachedEntityRecord& record,
                                                 const std::vector<RentalPoint>& points);

// One shifts_cache row; a column of the wrong kind raises RowValueTypeError.
EmployeeShiftRecord parseEmployeeShiftRow(const Json& row);

// The first active shift of the employee when one is given and has one, else
// the first active shift of anybody; nothing when no shift is active.
std::optional<EmployeeShiftRecord> findActiveShift(const std::vector<EmployeeShiftRecord>& shifts,
                                                   std::optional<std::int64_t> employeeId);

// The first of date, started_at and completed_at that parseFlexibleDate
// accepts, as a local instant; nothing when none does.
std::optional<Instant> shiftEffectiveDate(const EmployeeShiftRecord& shift, const Clock& clock = Clock::system());

// A shift of the work schedule: schedule_source, trimmed and lower-cased, is
// "work_schedule".
bool isWorkScheduleRecord(const EmployeeShiftRecord& shift);
// The first of date, started_at, completed_at (each trimmed) that reads as
// an ISO-8601 date or time, in local time.
std::optional<Instant> shiftReferenceTime(const EmployeeShiftRecord& shift);
// The calendar day of the reference time is after the clock's today; false
// without a reference time.
bool isShiftDateAfterToday(const EmployeeShiftRecord& shift, const Clock& clock = Clock::system());

}  // namespace nurv
