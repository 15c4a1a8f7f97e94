#pragma once
// The cash_operations row of a stand-alone income or expense of the next
// backend and the cash shift it is attached to.

#include "cache/records/employee_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCashOperationPointWithoutIdMessage =
    "Cash operation point does not have a new API entity id";
inline constexpr const char* kCashOperationNeedsShiftMessage =
    "Для денежной операции требуется смена текущего аккаунта на выбранной точке.";

// The values of one stand-alone income or expense as the forms collect them.
struct CashOperationInput {
    const LoginRecord* login = nullptr;
    std::string category;
    std::string comment;
    std::string date;  // business date; today when blank
    std::optional<EmployeeRecord> employee;
    Money amount;             // above 0
    std::string paymentType;  // as shown; cash when blank
    std::optional<RentalPoint> point;
    // A general row belongs to no point and no shift.
    bool general = false;
    // The kind of the owning record (an income only), e.g. "cash_deposit".
    std::optional<std::string> entityType;
};

// The open cash shift a new money row of the day belongs to: on today's date
// the one the point's stored server drawer names (administrators: only
// their own), else the best scored open row; an administrator on another
// day falls back to the best row of that day. None when nothing fits.
std::optional<CachedEntityRecord> findOperationShift(BusinessOperationStore& cash, const std::string& date,
                                                     const std::optional<EmployeeRecord>& employee,
                                                     const std::optional<RentalPoint>& point, bool plainEmployee);

// The payload of the row ("income" or "expense"), with a new random id and
// revision 1. Refuses (StateError) a point without a server id and, for a
// plain employee, a row without an accepted shift.
Json buildCashOperationRow(BusinessOperationStore& cash, const CashOperationInput& input, const std::string& type);

}  // namespace nurv
