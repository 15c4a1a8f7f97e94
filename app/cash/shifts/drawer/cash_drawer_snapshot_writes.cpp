#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"

namespace nurv {

namespace {

Json drawerInstantOrNull(const std::optional<Instant>& at) { return at ? Json(at->toUtc().toIso8601()) : Json(); }

std::string drawerWord(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) return {};
    return toLowerText(trimText(jsonTextForm(object.at(key))));
}

bool tableExists(SqliteDatabase& db, const char* name) {
    return !db.queryValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1", {name}).is_null();
}

bool optimisticKindCounts(const Json& payload) {
    const std::string kind = drawerWord(payload, "kind");
    if (kind == "cash_shift_open" || kind == "cash_shift_close" || kind == "cash_drawer_adjustment") return true;
    return kind == "payroll_advance" && drawerWord(payload, "payment_method") == "cash";
}

}  // namespace

Json decodeJsonObjectOrEmpty(const std::optional<std::string>& text) {
    if (!text) return Json::object();
    const std::optional<Json> parsed = tryParseJson(*text);
    return parsed && parsed->is_object() ? *parsed : Json::object();
}

std::string encodeStoredCashDrawerSnapshot(const CashDrawerSnapshot& snapshot,
                                           const std::optional<std::string>& optimisticOperationId) {
    Json value = Json::object();
    value["point_id"] = snapshot.point_id;
    value["initialized"] = snapshot.initialized;
    value["opening_amount"] = moneyJsonReal(snapshot.opening_amount);
    value["current_amount"] = moneyJsonReal(snapshot.current_amount);
    value["drawer_version"] = snapshot.drawer_version ? Json(*snapshot.drawer_version) : Json();
    value["drawer_hash"] = snapshot.drawer_hash ? Json(*snapshot.drawer_hash) : Json();
    value["observed_at"] = drawerInstantOrNull(snapshot.observed_at);
    value["open_shift_id"] = snapshot.open_shift_id ? Json(*snapshot.open_shift_id) : Json();
    value["open_shift_revision"] = snapshot.open_shift_revision ? Json(*snapshot.open_shift_revision) : Json();
    value["reset_at"] = drawerInstantOrNull(snapshot.reset_at);
    value["initialized_at"] = drawerInstantOrNull(snapshot.initialized_at);
    if (optimisticOperationId) value["optimistic_operation_id"] = *optimisticOperationId;
    return value.dump();
}

bool hasCompleteAuthoritativeSnapshot(SqliteDatabase& db, const std::string& pointId) {
    const std::optional<CashDrawerSnapshot> stored = readCashDrawerSnapshotCache(db, pointId);
    return stored && isCashDrawerSnapshotComplete(*stored);
}

void saveAuthoritativeDrawerSnapshot(SqliteDatabase& db, const CashDrawerSnapshot& snapshot,
                                     const std::optional<std::string>& optimisticOperationId,
                                     const std::optional<std::int64_t>& confirmedThrough) {
    if (!isCashDrawerSnapshotComplete(snapshot)) throw StateError(kIncompleteDrawerSnapshotMessage);
    std::string encoded = encodeStoredCashDrawerSnapshot(snapshot, optimisticOperationId);
    if (confirmedThrough) {
        Json value = decodeJsonObjectOrEmpty(encoded);
        value["confirmed_through"] = *confirmedThrough;
        encoded = value.dump();
    }
    db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
               {std::string(kCashDrawerSnapshotKeyPrefix) + snapshot.point_id, std::move(encoded)});
}

std::optional<std::int64_t> storedDrawerConfirmedThrough(SqliteDatabase& db, const std::string& pointId) {
    const Json stored = db.queryValue("SELECT value FROM app_meta WHERE key = ? LIMIT 1",
                                      {std::string(kCashDrawerSnapshotKeyPrefix) + pointId});
    if (stored.is_null()) return std::nullopt;
    const Json value = decodeJsonObjectOrEmpty(jsonTextForm(stored));
    const auto found = value.find("confirmed_through");
    if (found == value.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

std::optional<CashDrawerSnapshot> readPendingOptimisticDrawerSnapshot(SqliteDatabase& db, const std::string& pointId) {
    std::optional<CashDrawerSnapshot> stored = readCashDrawerSnapshotCache(db, pointId);
    if (!stored || !stored->optimistic_operation_id) return std::nullopt;
    const std::string operationId = trimText(*stored->optimistic_operation_id);
    if (operationId.empty() || !tableExists(db, "next_outbox_events")) return std::nullopt;
    std::optional<Json> event;
    db.forEachRow(
        "SELECT event_id, status, payload_json FROM next_outbox_events WHERE entity_type = 'business_operations' "
        "AND entity_id = ? ORDER BY local_sequence DESC LIMIT 1",
        {operationId}, [&](const Json& row) { event = row; });
    if (!event) return std::nullopt;
    const Json payload = decodeJsonObjectOrEmpty(jsonTextForm((*event)["payload_json"]));
    if (!optimisticKindCounts(payload)) return std::nullopt;
    if (drawerWord(payload, "point_id") != toLowerText(trimText(pointId))) return std::nullopt;
    const std::string status = jsonTextForm((*event)["status"]);
    if (status == "Pending" || status == "Sending" || status == "DeadLetter" || status == "ReceiptProbeInFlight" ||
        status == "ReceiptVerifiedAbsent") {
        return stored;
    }
    if (status == "ReceiptIdentityMismatch" || status == "RejectedPendingReconcile" || status == "Rejected") {
        if (!tableExists(db, "next_reconciliation_tasks")) return std::nullopt;
        const Json open = db.queryValue(
            "SELECT 1 FROM next_reconciliation_tasks WHERE event_id = ? AND state IN ('PendingSnapshot', "
            "'SnapshotInFlight', 'Blocked') AND authoritative_state_restored = 0 LIMIT 1",
            {jsonTextForm((*event)["event_id"])});
        if (!open.is_null()) return stored;
    }
    return std::nullopt;
}

}  // namespace nurv
