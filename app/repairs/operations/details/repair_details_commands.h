#pragma once
// The two small repair operations that change no money and no lines: the
// details update (bike name and problem text, repair_details_update.v1) and
// the administrative correction (master, times, bike, problem;
// repair_admin_correction.v1).

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/store/repair_rows.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct RepairDetailsInputs {
    std::optional<std::string> auditReason;
    std::string bikeName;
    std::int64_t expectedRevision = 0;
    std::string operationId;  // kept by the editor, so a retry reuses it
    EmployeeRecord employee;
    RentalPoint point;
    std::string problemDescription;
    std::string repairId;
};

using RepairDetailsUpdateResult = RepairOperationResult;

struct RepairAdminCorrectionInputs {
    std::optional<Instant> acceptedAt;
    std::optional<std::string> auditReason;
    std::optional<std::string> bikeName;
    std::int64_t expectedRevision = 0;
    std::optional<Instant> issuedAt;
    std::optional<std::string> masterId;
    EmployeeRecord employee;
    std::optional<std::string> problemDescription;
    std::string repairId;
};

// A replay reports the cached repair's current revision (expected + 1 when
// there is none).
RepairDetailsUpdateResult buildRepairDetailsCommand(BusinessOperationStore& store, const RepairDetailsInputs& inputs);
// The checks of the inputs alone, which the command makes before it opens its
// transaction: the ids, something changed, the revision and the reason.
void checkRepairAdminCorrectionInputs(const RepairAdminCorrectionInputs& inputs);
// Each call is a new operation (no replay is recognised).
BusinessOperationResult buildRepairAdminCorrectionCommand(BusinessOperationStore& store,
                                                          const RepairAdminCorrectionInputs& inputs);

}  // namespace nurv
