#pragma once
// The day-end close of legacy shifts left open: a shift still "active" whose
// effective date is a day before today is closed as the legacy backend
// writes any shift, its shifts_cache row rewritten and the change queued for
// the server in one transaction.

#include "cache/records/shift_record.h"
#include "core/base/clock.h"

#include <string>
#include <vector>

namespace nurv {

class MainDatabase;

struct LegacyShiftCloseWrites {
    MainDatabase* database = nullptr;
    const Clock* clock = nullptr;
    std::string deviceId;
};

// Active (status trimmed and lower-cased) with an effective date whose local
// day is before the clock's today.
bool isStaleLegacyShift(const EmployeeShiftRecord& shift, const Clock& clock);

// Closes every stale shift of the list; the number closed.
int closeStaleLegacyShifts(const LegacyShiftCloseWrites& writes, const std::vector<EmployeeShiftRecord>& shifts);

}  // namespace nurv
