#pragma once
// The rules that attach a money operation of the current backend to a cash
// shift: the shift row's status, employee, opener and business date, the
// best row for an operation and the check of that row for the login.

#include "cache/records/shift_record.h"
#include "cache/store/cached_entity_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Trimmed, lower-cased: open/active -> active, closed/completed ->
// completed, empty -> active, any other word unchanged.
std::string normaliseCashShiftStatus(const std::string& status);
// employee_local_id when present and not 0; else employee_id as a number,
// else its stablePositiveHash31; none when blank.
std::optional<std::int64_t> cashShiftRowEmployee(const CachedEntityRecord& row);
// True without a user id; else opened_by_user_id (trimmed, lower-cased) is
// set, not "current_user", and equals the user id.
bool cashShiftRowOpenedBy(const CachedEntityRecord& row, const std::optional<std::string>& userId);
// formatIsoDate of the first present of date, opened_at, created_at, in
// local time.
std::optional<std::string> shiftRowBusinessDate(const CachedEntityRecord& row);
// No closed_at, not a work-schedule day, and an active status.
bool isOpenCashShiftRow(const CachedEntityRecord& row);

struct MoneyOperationShiftQuery {
    std::optional<std::string> userId;
    std::optional<std::int64_t> employeeId;
    std::optional<std::string> date;  // YYYY-MM-DD
    bool requireOpen = false;
    bool requireSameDate = false;
};

// The best scored row (open +1000, same date +800, the employee's +400,
// minus the days between the dates); the first of equal scores.
std::optional<CachedEntityRecord> pickShiftRowForMoneyOperation(const std::vector<CachedEntityRecord>& rows,
                                                                const MoneyOperationShiftQuery& query);

// A non-administrator's row as found; an administrator's row only while it
// is his own open cash shift, opened no later than now and not past 23:59
// of its business date.
std::optional<CachedEntityRecord> acceptShiftRowForLogin(const std::optional<CachedEntityRecord>& row,
                                                         const LoginRecord* login,
                                                         const std::optional<std::string>& currentUserId, Instant now);

}  // namespace nurv
