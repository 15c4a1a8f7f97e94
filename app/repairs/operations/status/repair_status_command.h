#pragma once
// A repair's status change (repair_status_update.v1: pending, in_progress,
// ready) and the return of a finished repair to work (repair_reopen.v1),
// each one transaction: the cached repair and the staged operation.

#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "rentals/operations/store/business_operation_store.h"

#include <optional>
#include <string>

namespace nurv {

struct RepairStatusInputs {
    std::string operationId;
    EmployeeRecord employee;
    RentalPoint point;
    bool reopen = false;
    RepairRecord repair;
    std::string status;
    std::optional<std::string> reason;       // the reopen reason
    std::optional<std::string> auditReason;  // a change of a repair reopened before
};

// The open status words of a stored repair (after normalizeCodeText).
bool isOpenStoredRepairStatus(const std::string& status);

// Checks, builds and stores the command; answers its operation id. A
// replay of the same command writes nothing.
std::string buildRepairStatusCommand(BusinessOperationStore& store, const RepairStatusInputs& inputs);

}  // namespace nurv
