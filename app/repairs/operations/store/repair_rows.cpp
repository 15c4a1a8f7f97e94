/*
 * Holds the lookups, identity tests and input checks that repair transactions build on. Rows come
 * from next_entity_cache and are decoded before their payload is read, and a revision is taken
 * from the row and its payload together. A command is first tested for replay by its operation id,
 * then the cached repair is required at the expected revision. Failed checks throw, so a caller
 * that gets a value back can go on with it.
 */
#include "repairs/operations/store/repair_rows.h"

#include "cache/records/part_stock_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_operation_reuse.h"
#include "core/errors/errors_revision.h"
#include "core/json/canonical_json.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/real_from_text.h"
#include "rentals/operations/store/require_server_id.h"
#include "rentals/operations/update/append_comment_line.h"
#include "repairs/operations/store/repair_errors.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace nurv {

namespace {

// The throw after the switch serves an enum value outside the four cases, because a noreturn
// function must not reach its end.
[[noreturn]] void throwRepairReuse(RepairOperationFamily family) {
    switch (family) {
        case RepairOperationFamily::aggregate:
            throw RepairAggregateOperationReused();
        case RepairOperationFamily::details:
            throw RepairDetailsOperationReused();
        case RepairOperationFamily::paymentCorrection:
            throw RepairPaymentCorrectionOperationReused();
        case RepairOperationFamily::warranty:
            throw RepairWarrantyOperationReused();
    }
    throw RepairDetailsOperationReused();
}

// The text " 1,5 " is trimmed, gets a decimal point and reads as 1.5. Values that are neither
// number nor text give none, which both callers turn into their own refusal.
std::optional<double> repairInputNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    std::string text = trimText(value.get<std::string>());
    std::replace(text.begin(), text.end(), ',', '.');
    return realFromText(text);
}

}  // namespace

std::optional<Json> findEntityCacheRow(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId) {
    return tx.queryOne("SELECT * FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? LIMIT 1",
                       {entityType, entityId});
}

std::string requireRepairServerId(const std::optional<std::string>& value, const std::string& label) {
    return requireServerId(value, label);
}

bool isDeletedEntityRow(const Json& row) { return jsonTextForm(row.value("operation", Json())) == "delete"; }

bool isRepairCommandReplay(SqliteDatabase& tx, const std::string& operationId, const Json& command,
                           RepairOperationFamily family) {
    const std::optional<Json> row = findEntityCacheRow(tx, "business_operations", operationId);
    if (!row) return false;
    // command_fingerprint comes first and request_hash is read when it is blank. Lower case makes
    // the comparison with the computed digest independent of how the stored one was written.
    const Json stored = decodeEntityPayload(*row);
    std::string fingerprint = trimText(payloadMemberText(stored, "command_fingerprint"));
    if (fingerprint.empty()) fingerprint = trimText(payloadMemberText(stored, "request_hash"));
    fingerprint = toLowerText(fingerprint);
    // Both tests must hold: the recorded digest equals that of the new command, and the stored
    // fields themselves give the same fingerprint. A record without a digest therefore counts as
    // reuse, not as a replay.
    if (!fingerprint.empty() && fingerprint == canonicalJsonSha256(command) &&
        computeCommandFingerprint(entityPayloadOrRowFields(stored)) == computeCommandFingerprint(command)) {
        return true;
    }
    throwRepairReuse(family);
}

std::optional<std::int64_t> currentRepairRevision(SqliteDatabase& tx, const std::string& repairId,
                                                  std::optional<std::int64_t> otherwise) {
    const std::optional<Json> row = findEntityCacheRow(tx, "repairs", repairId);
    if (!row) return otherwise;
    // The deleted state is not looked at, since a replay reports a revision and does not edit the
    // row.
    return maxRevision(*row, decodeEntityPayload(*row));
}

Json repairCommandHead(const std::string& operationId, const std::string& kind, const std::string& contractVersion,
                       const std::string& repairId, std::int64_t expectedRevision) {
    Json command = Json::object();
    command["id"] = operationId;
    command["kind"] = kind;
    command["contract_version"] = contractVersion;
    command["repair_id"] = repairId;
    command["expected_revision"] = expectedRevision;
    return command;
}

void requirePositiveRepairRevision(std::int64_t revision) {
    if (revision < 1) throw StateError("Expected repair revision must be positive.");
}

std::optional<std::string> requireRepairAuditReason(const std::optional<std::string>& reason) {
    const std::optional<std::string> trimmed = trimmedOrNull(reason);
    // The length is taken after trimming: 500 units pass, 501 are refused.
    if (trimmed && utf16Length(*trimmed) > 500) {
        throw StateError("Причина должна быть не длиннее 500 символов.");
    }
    return trimmed;
}

// The stored point is normalized but pointId is not, so callers pass it trimmed and in lower case.
void requireRepairOfPoint(const Json& payload, const std::string& pointId) {
    const std::string stored = toLowerText(trimText(payloadMemberText(payload, "point_id")));
    if (!stored.empty() && stored != pointId) throw StateError("Ремонт относится к другой точке.");
}

CachedRepair requireRepairAtRevision(SqliteDatabase& tx, const std::string& repairId, std::int64_t expected) {
    const std::optional<Json> row = findEntityCacheRow(tx, "repairs", repairId);
    // Missing and deleted repairs both report actual revision 0, a value no expected revision that
    // passed requirePositiveRepairRevision can equal.
    if (!row || isDeletedEntityRow(*row)) throw RepairRevisionConflict(expected, 0);
    CachedRepair repair{*row, decodeEntityPayload(*row), 0};
    repair.revision = maxRevision(repair.row, repair.payload);
    if (repair.revision != expected) throw RepairRevisionConflict(expected, repair.revision);
    return repair;
}

std::vector<Json> listRepairLineRows(SqliteDatabase& tx, const std::string& entityType, const std::string& repairId,
                                     bool includeDeleted) {
    // Deleted rows need the second query because this one loads live children. Their owner stands
    // in the payload, so it is compared after decoding, not in SQL.
    std::vector<Json> rows = loadLiveChildRows(tx, entityType, "repair_id", repairId);
    if (!includeDeleted) return rows;
    std::vector<Json> deleted =
        tx.query("SELECT * FROM next_entity_cache WHERE entity_type = ? AND operation = 'delete'", {entityType});
    for (Json& row : deleted) {
        const std::string owner = toLowerText(trimText(payloadMemberText(decodeEntityPayload(row), "repair_id")));
        if (owner == toLowerText(trimText(repairId))) rows.push_back(std::move(row));
    }
    return rows;
}

double requirePositiveQuantity(const Json& value, const std::string& label) {
    const std::optional<double> number = repairInputNumber(value);
    // The finiteness test is needed beside the sign test, because NaN is not <= 0 and would pass
    // it.
    if (!number || !std::isfinite(*number) || *number <= 0) throw StateError(label + " must be finite and positive.");
    // Rounding comes before the last two checks: 0.0004 is positive yet becomes 0 and is refused,
    // while 0.0006 becomes 0.001 and passes. The upper limit is likewise applied to the value that
    // is returned.
    const double rounded = roundQuantity(*number);
    if (rounded == 0) throw StateError(label + " rounds to zero at 0.001 precision.");
    if (rounded > static_cast<double>(kMaxStockQuantity)) throw StateError(kStockQuantityTooLargeText);
    return rounded;
}

// Zero is accepted and the number is not rounded, unlike the quantity reader above.
double requireNonNegativeRepairInput(const Json& value, const std::string& label) {
    const std::optional<double> number = repairInputNumber(value);
    if (!number || !std::isfinite(*number) || *number < 0) {
        throw RepairInputRejected(label + " должен быть конечным неотрицательным числом.");
    }
    return *number;
}

}  // namespace nurv
