#pragma once
// The legacy data mode's status change and issue of a repair: the
// repair_cache row, the queued repair fields and, for the issue, the parts
// taken off parts_cache stock with their table patches, all in one
// transaction.

#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// The fields go into the waiting create of a repair the server does not
// know yet (id below 1, a local id), else into a patch of a known one.
void queueLegacyRepairFields(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                             const RepairRecord& repair, const Json& fields);

// An empty target is "in_progress"; an open target clears closed_at and
// asks the server to reopen a repair that was closed.
void legacyChangeRepairStatus(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                              const RepairRecord& repair, const std::string& target);

// Issued and paid with the chosen payment type; the parts its parts_ids
// list are taken off stock.
void legacyIssueRepair(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                       const std::optional<EmployeeRecord>& employee, const std::optional<Instant>& issueDate,
                       const std::string& paymentLabel, const RepairRecord& repair);

// Each part id's stock lowered by its count; StateError "Недостаточно
// запчасти #<id>: доступно <n>, требуется <m>." below zero. Answers the
// parts taken with their new quantities; ids without a row are skipped.
std::vector<std::pair<std::int64_t, std::int64_t>> decrementLegacyPartStock(
    SqliteDatabase& tx, const std::string& at, const std::map<std::int64_t, std::int64_t>& quantities);

}  // namespace nurv
