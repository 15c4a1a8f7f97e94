#pragma once
// The cancellation of a repair (repair_cancel.v1): the cached repair becomes
// cancelled and the money the client paid goes back as a refund cash row or
// a credit of the client's balance, in one transaction with the staged
// operation.

#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>

namespace nurv {

struct RepairCancelInputs {
    const LoginRecord* login = nullptr;
    std::string operationId;
    std::optional<EmployeeRecord> employee;  // none: an administrator without a card
    RentalPoint point;
    std::string reason;
    std::optional<std::string> refundMethod;
    RepairRecord repair;
    std::optional<EmployeeShiftRecord> shift;
};

struct RepairCancelResult {
    std::string operationId;
    std::string repairId;
    Money refundAmount;  // 0 for a replay
    bool issued = false;
};

// The reason trimmed with every run of white space as one blank.
std::string collapseRepairCancelReason(const std::string& reason);

RepairCancelResult buildRepairCancelCommand(BusinessOperationStore& store, const RepairCancelInputs& inputs);

}  // namespace nurv
