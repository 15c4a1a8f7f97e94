#pragma once
// The records the cash screens show, made from cached cash rows: a cash
// shift, an income and an expense (with the shift it was made in, the name
// of whoever last changed it and the note of its latest correction), and the
// small rules every reader of cash rows shares.

#include "cache/lists/cash_list_records.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/rows/money_operation_shift.h"
#include "core/base/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

EmployeeShiftRecord employeeShiftFromCashShiftRow(const CachedEntityRecord& row,
                                                  const std::map<std::string, RentalPoint>& pointMap);
// Only what an expense shows of its shift (expenseRecordFromCashRow): the
// date and the employee's number and name, as employeeShiftFromCashShiftRow
// reads them.
EmployeeShiftRecord expenseShiftFromCashShiftRow(const CachedEntityRecord& row);
CashIncomeRecord incomeRecordFromCashRow(const CachedEntityRecord& row,
                                         const std::map<std::string, RentalPoint>& pointMap,
                                         const UserNameLookup& lookup = {});
// `shifts` by the shift's local id (its entity id).
CashOperationRecord expenseRecordFromCashRow(const CachedEntityRecord& row,
                                             const std::map<std::string, RentalPoint>& pointMap,
                                             const std::map<std::string, EmployeeShiftRecord>& shifts,
                                             const UserNameLookup& lookup = {});

// The map elements of a members list in their order (other elements
// skipped); a value that is no list gives none.
std::vector<CashShiftMember> parseShiftMembers(const Json& members);

// The row's date as stored (an empty text stays empty); else the local date
// of created_at, else of the row's change time; else empty.
std::string cashRowDate(const CachedEntityRecord& row);
// occurred_at, else created_at, trimmed; none when empty.
std::optional<std::string> occurredAtText(const CachedEntityRecord& row);
// The name of the user in modified_by_user_id; empty when unknown.
std::string modifiedByName(const UserNameLookup& lookup, const Json& payload);

// The note under a corrected row: a drawer reconciliation's amounts, else
// the latest correction of the row (or, for a rewritten row, of its
// business entity); empty without one.
std::string correctionNoteForRow(const UserNameLookup& lookup, const std::string& rowEntityId, const Json& payload);
std::string describeCorrection(const std::optional<CashCorrectionNote>& correction, const std::string& correctorName,
                               const Json& payload);

// A salary or payroll category (by its word key).
bool isSalaryExpenseCategory(const std::string& category);

// The order of shift lists: completed, else started, else the date, the
// later first; then the larger local shift id.
bool compareShiftsByRecency(const EmployeeShiftRecord& a, const EmployeeShiftRecord& b);

}  // namespace nurv
