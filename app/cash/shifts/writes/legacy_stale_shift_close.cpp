#include "cash/shifts/writes/legacy_stale_shift_close.h"

#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/legacy/queued_table_operations.h"

#include <tuple>

namespace nurv {
namespace {

constexpr const char* kLegacyShiftsTable = "shifts";

CalendarFields localDay(const Instant& at) { return at.toLocal().fields(); }

// 23:59 local time on the shift's own day: the shift ends on the day it
// counts for, so the day's reports keep it and the next day starts clean.
std::string endOfShiftDay(const Instant& effective) {
    const CalendarFields day = localDay(effective);
    const std::optional<Instant> end = Instant::fromLocalFields({day.year, day.month, day.day, 23, 59, 0, 0});
    if (!end) throw ArgumentError("Shift day is out of range");
    return end->toUtc().toIso8601();
}

// A stale shift is closed the way a closed legacy shift is stored:
// "completed", with its end time and its cash counted. Nobody counted the
// drawer, so the closing count is the expected cash: the drawer carries on
// from the figure it already holds and no money appears or disappears.
Json closedShiftFields(const EmployeeShiftRecord& shift, const Instant& effective, const std::string& now) {
    Json fields = Json::object();
    fields["status"] = "completed";
    fields["completed_at"] = endOfShiftDay(effective);
    fields["cash_end"] = shift.cash_expected;
    fields["is_cash_closed"] = 1;
    fields["updated_at"] = now;
    return fields;
}

void closeShift(const LegacyShiftCloseWrites& writes, const EmployeeShiftRecord& shift, const Instant& effective) {
    const Clock& clock = *writes.clock;
    const std::string now = clock.now().toUtc().toIso8601();
    const Json fields = closedShiftFields(shift, effective, now);
    SqliteDatabase& db = *writes.database->open();
    // The queued change and the cached row commit together, or neither.
    db.transaction([&] {
        const bool delivered = shift.id > 0;
        if (delivered)
            queueTablePatch(db, clock, writes.deviceId, fields, shift.id, kLegacyShiftsTable);
        else
            mergeIntoPendingTableCreate(db, clock, kLegacyShiftsTable, shift.local_shift_id.value_or(""), fields);
        db.execute(
            "UPDATE shifts_cache SET status = ?, completed_at = ?, cash_end = ?, is_cash_closed = ?, "
            "local_state = ?, cached_at = ? WHERE id = ?",
            {fields["status"], fields["completed_at"], fields["cash_end"], fields["is_cash_closed"],
             std::string(delivered ? "pending_patch" : "pending_create"), now, shift.id});
    });
}

}  // namespace

bool isStaleLegacyShift(const EmployeeShiftRecord& shift, const Clock& clock) {
    if (toLowerText(trimText(shift.status)) != "active") return false;
    const std::optional<Instant> effective = shiftEffectiveDate(shift, clock);
    if (!effective) return false;
    const CalendarFields day = localDay(*effective);
    const CalendarFields today = localDay(clock.now());
    return std::tie(day.year, day.month, day.day) < std::tie(today.year, today.month, today.day);
}

int closeStaleLegacyShifts(const LegacyShiftCloseWrites& writes, const std::vector<EmployeeShiftRecord>& shifts) {
    int closed = 0;
    for (const EmployeeShiftRecord& shift : shifts) {
        if (!isStaleLegacyShift(shift, *writes.clock)) continue;
        closeShift(writes, shift, *shiftEffectiveDate(shift, *writes.clock));
        ++closed;
    }
    return closed;
}

}  // namespace nurv
