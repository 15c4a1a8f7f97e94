#pragma once
// The records the cash screens show, made from cached cash rows: a cash
// shift, an income and an expense (with the shift it was made in).

#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"

#include <map>
#include <string>

namespace nurv {

EmployeeShiftRecord parseCashShiftRecord(const CachedEntityRecord& row,
                                         const std::map<std::string, RentalPoint>& pointMap);
CashIncomeRecord parseCashIncomeRecord(const CachedEntityRecord& row,
                                       const std::map<std::string, RentalPoint>& pointMap);
// `shifts` by the shift's local id (its entity id).
CashOperationRecord parseCashExpenseRecord(const CachedEntityRecord& row,
                                           const std::map<std::string, RentalPoint>& pointMap,
                                           const std::map<std::string, EmployeeShiftRecord>& shifts);

}  // namespace nurv
