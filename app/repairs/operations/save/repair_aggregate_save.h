#pragma once
// The aggregate save of a repair order with all of its service and part
// lines (repair_aggregate_save.v2): a new repair, or an open unpaid one
// changed. The command is checked and built before the database is opened,
// then applied to the entity cache and staged in one transaction.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/lines/repair_lines.h"
#include "repairs/operations/store/repair_rows.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RepairAggregateSaveInputs {
    const LoginRecord* login = nullptr;
    std::optional<std::string> auditReason;
    std::string bikeText;
    std::string clientId;
    std::int64_t expectedRevision = 0;  // 0 for a new repair
    EmployeeRecord master;
    Instant occurredAt;
    std::string operationId;
    std::optional<EmployeeRecord> actor;
    std::vector<RepairServiceLine> services;
    std::vector<RepairPartLine> parts;
    RentalPoint point;
    std::string problemText;
    std::string repairId;
    std::optional<EmployeeShiftRecord> shift;
    std::string status;
    std::string workText;
};

// The checked command; the first bad input raises its StateError.
Json repairAggregateSaveCommand(const RepairAggregateSaveInputs& inputs, const Clock& clock);
// The transaction body: replay, revision, state and line checks, then the
// rows and the staged operation; writes nothing when it throws.
// A replay reports the cached repair's current revision (expected + 1 when
// there is none).
RepairOperationResult applyRepairAggregateSave(BusinessOperationStore& store, SqliteDatabase& tx, const Json& command);
// Builds the command and runs the transaction; a replay answers the same id.
RepairOperationResult buildRepairAggregateSaveCommand(BusinessOperationStore& store,
                                                      const RepairAggregateSaveInputs& inputs);

}  // namespace nurv
