#pragma once
// A prepayment of a repair that is not issued yet (repair_prepayment.v1):
// one income cash row tied to the repair, the repair's paid amount raised
// and the command staged, in one transaction.

#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>

namespace nurv {

struct RepairPrepaymentInputs {
    const LoginRecord* login = nullptr;
    EmployeeRecord master;
    Instant occurredAt;
    std::string operationId;
    std::string method;  // "cash", "card" or "transfer"
    Money amount;
    RentalPoint point;
    RepairRecord repair;
    std::optional<EmployeeShiftRecord> shift;
};

// Answers the operation id; a stored operation of that id is a replay that
// writes nothing.
std::string recordRepairPrepayment(BusinessOperationStore& store, const RepairPrepaymentInputs& inputs);

}  // namespace nurv
