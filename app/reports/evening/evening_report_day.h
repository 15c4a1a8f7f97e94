#pragma once
// The business day an evening report is for, from the point's shifts: the
// day of its open shift, or before 06:00 the day of a shift closed at most
// 8 hours ago, else today.

#include "cache/records/shift_record.h"
#include "core/base/clock.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The local midnight of the moment's local calendar day.
Instant localDayStart(const Instant& moment);

// The local midnight of the shift's date, else of its start, else of its
// end (each read by parseFlexibleDate); none when none of them reads.
std::optional<Instant> shiftCalendarDay(const EmployeeShiftRecord& shift, const Clock& clock = Clock::system());

// The report day (a local midnight) for `now`, the point's name and its
// shifts; an empty point name (all points) gives today.
Instant pickEveningReportDay(const Instant& now, const std::string& pointName,
                             const std::vector<EmployeeShiftRecord>& shifts, const Clock& clock = Clock::system());

// The loaded shifts with the fresh ones merged in: keyed by the trimmed
// local shift id, else by id, point, date and start joined with "|"; a fresh
// shift replaces a loaded one of the same key in its place, and the rest
// keep their first-insertion order.
std::vector<EmployeeShiftRecord> mergeEveningReportShifts(const std::vector<EmployeeShiftRecord>& loaded,
                                                          const std::vector<EmployeeShiftRecord>& fresh);

}  // namespace nurv
