#include "cash/shifts/writes/legacy_stale_shift_close.h"

#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/records/money_value.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money_format.h"
#include "core/words/payment_type.h"
#include "sync/legacy/queued_table_operations.h"

#include <cstdio>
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

// The local day of the shift as the cash rows store their date.
std::string shiftDayText(const Instant& effective) {
    const CalendarFields day = localDay(effective);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

// What the drawer should hold at the end of the shift's day: the expected
// cash when the shift carries one, else (a row without it reads as 0) the
// opening cash plus that day's cash income less its cash expenses at the
// shift's point, summed in kopecks.
Money expectedClosingCash(SqliteDatabase& db, const EmployeeShiftRecord& shift, const Instant& effective) {
    const Money expected = shift.cash_expected;
    if (!expected.isZero()) return expected;
    const std::string day = shiftDayText(effective);
    const std::string point = trimText(shift.point_name);
    Money cash = shift.cash_start;
    // Fixed statements over the two cash tables; the day and point are bound.
    const auto add = [&](const char* sql, int sign) {
        for (const Json& row : db.query(sql, {day, point, point})) {
            const Json type = row.value("payment_type", Json(""));
            if (!isCashPaymentMethod(type.is_string() ? type.get<std::string>() : std::string())) continue;
            const Json amount = row.value("amount", Json(0));
            const Money moved = Money::fromRoubles(amount.is_number() ? amount.get<double>() : 0.0);
            cash += sign > 0 ? moved : -moved;
        }
    };
    add("SELECT amount, payment_type FROM income_cache WHERE substr(date, 1, 10) = ? AND "
        "(? = '' OR trim(point_name) = ?)",
        1);
    add("SELECT amount, payment_type FROM expense_cache WHERE substr(date, 1, 10) = ? AND "
        "(? = '' OR trim(point_name) = ?)",
        -1);
    return cash;
}

// A stale shift is closed the way a closed legacy shift is stored:
// "completed", with its end time and its cash counted. Nobody counted the
// drawer, so the closing count is the expected cash: the drawer carries on
// from the figure it already holds and no money appears or disappears.
Json closedShiftFields(const Instant& effective, const std::string& now, Money closingCash) {
    Json fields = Json::object();
    fields["status"] = "completed";
    fields["completed_at"] = endOfShiftDay(effective);
    fields["cash_end"] = moneyJsonReal(closingCash);
    fields["is_cash_closed"] = 1;
    fields["updated_at"] = now;
    return fields;
}

void closeShift(const LegacyShiftCloseWrites& writes, const EmployeeShiftRecord& shift, const Instant& effective) {
    const Clock& clock = *writes.clock;
    const std::string now = clock.now().toUtc().toIso8601();
    SqliteDatabase& db = *writes.database->open();
    // The queued change and the cached row commit together, or neither.
    db.transaction([&] {
        const Json fields = closedShiftFields(effective, now, expectedClosingCash(db, shift, effective));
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
