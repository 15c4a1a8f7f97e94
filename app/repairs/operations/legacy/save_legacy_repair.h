#pragma once
// The repair editor's writer in the legacy data mode: the repair_cache row,
// its "repair.create" or "repair.patch" operation, and for a closed repair
// the parts_cache stock moves with their "table.patch" operations, all in
// one transaction (a refused stock move queues nothing).

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/database/main_database.h"
#include "core/text/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct LegacyRepairInputs {
    std::string bikeText;
    std::optional<ClientRecord> client;
    std::string problemText;
    std::string deviceId;
    Money labour;
    Money partsAmount;
    Money total;
    std::optional<EmployeeRecord> employee;
    std::optional<Instant> acceptedAt;
    std::optional<Instant> closedAt;
    std::map<std::int64_t, std::int64_t> partQuantities;
    std::vector<PartStockRecord> parts;
    std::vector<ServiceRecord> services;  // one entry per unit of quantity
    std::string paymentStatus;
    std::string paymentMethod;
    std::optional<RentalPoint> point;
    std::optional<RepairRecord> repair;  // none for a new repair
};

// A new repair answers its local_repair_id; an edit answers the repair's.
std::string saveLegacyRepair(MainDatabase& database, const Clock& clock, const LegacyRepairInputs& inputs);
// StateError "Недостаточно запчасти "<name>": доступно <n>, требуется <m>."
// for the first part whose stock is below its additional count.
void requireLegacyPartStock(SqliteDatabase& db, const std::map<std::int64_t, std::int64_t>& additional);

}  // namespace nurv
