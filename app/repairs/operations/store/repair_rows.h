#pragma once
// The reads and checks every repair store transaction shares: one row by
// type and id, the replay test of a repair command, the revision check of
// the cached repair, the line rows of a repair and the number readers of
// repair inputs.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The next_entity_cache row of that type and id as a column map, whatever
// its operation (a deleted row is returned; callers treat it as missing).
std::optional<Json> findEntityCacheRow(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId);
bool isDeletedEntityRow(const Json& row);

// The operation families whose reuse errors differ.
enum class RepairOperationFamily { aggregate, details, paymentCorrection, warranty };

// True when the operation id is recorded with the same command (stored
// command_fingerprint, else request_hash, equal to the new command's
// digest, and equal command fingerprints); false when it is not recorded;
// the family's reuse error for any other record.
bool isRepairCommandReplay(SqliteDatabase& tx, const std::string& operationId, const Json& command,
                           RepairOperationFamily family);

// What a repair store operation answers: its id, whether it was a replay
// that wrote nothing, and the repair's revision after it (a replay reports
// the cached repair's current one).
struct RepairOperationResult {
    std::string operationId;
    bool replayed = false;
    std::optional<std::int64_t> revision;
};

// The revision of the cached repair (a deleted row included) as a replay
// reports it; `otherwise` when there is no row.
std::optional<std::int64_t> currentRepairRevision(SqliteDatabase& tx, const std::string& repairId,
                                                  std::optional<std::int64_t> otherwise);
// The keys every repair command starts with: id, kind, contract_version,
// repair_id, expected_revision.
Json repairCommandHead(const std::string& operationId, const std::string& kind, const std::string& contractVersion,
                       const std::string& repairId, std::int64_t expectedRevision);

// The id trimmed; StateError "Не найден серверный идентификатор <label>."
// when it is empty.
std::string requireRepairServerId(const std::optional<std::string>& value, const std::string& label);

// StateError "Expected repair revision must be positive." below 1.
void requirePositiveRepairRevision(std::int64_t revision);
// The reason trimmed, none when blank; StateError "Repair audit reason must
// not exceed 500 characters." above 500 UTF-16 units.
std::optional<std::string> requireRepairAuditReason(const std::optional<std::string>& reason);
// StateError "Ремонт относится к другой точке." when the cached repair names
// another point (a repair without point_id passes).
void requireRepairOfPoint(const Json& payload, const std::string& pointId);

struct CachedRepair {
    Json row;
    Json payload;
    std::int64_t revision = 0;
};

// The live cached repair at the expected revision; RepairRevisionConflict
// (expected, 0) when it is missing or deleted, (expected, actual) when its
// revision differs.
CachedRepair requireRepairAtRevision(SqliteDatabase& tx, const std::string& repairId, std::int64_t expected);

// The line rows (repair_services, repair_parts) of a repair found on the
// parent index, plus rows of an older file whose derived columns are not
// filled yet; deleted rows only when asked (they are not on the index and
// cost a scan of the type).
std::vector<Json> listRepairLineRows(SqliteDatabase& tx, const std::string& entityType, const std::string& repairId,
                                     bool includeDeleted);

// A number or a numeric text (decimal comma or point) rounded to 0.001;
// StateError "<label> must be finite and positive." or "<label> rounds to
// zero at 0.001 precision.", kStockQuantityTooLargeText above
// kMaxStockQuantity.
double requirePositiveQuantity(const Json& value, const std::string& label);
// The value as it is; RepairInputRejected "<label> должен быть конечным
// неотрицательным числом." when it is not a finite number of at least 0.
double requireNonNegativeRepairInput(const Json& value, const std::string& label);

}  // namespace nurv
