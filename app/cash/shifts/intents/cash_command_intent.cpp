/*
 * Lists the cash command intents kept in app_meta, decides whether one is settled and deletes
 * those that are. The decision combines the intent's own JSON, the cached operation, its newest
 * outbox event, the reconciliation tasks and the point's drawer snapshot. Both deleting functions
 * ask for it inside the transaction that deletes, so an intent can't change state between the
 * check and the removal.
 */
#include "cash/shifts/intents/cash_command_intent.h"

#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>

namespace nurv {

namespace {

// A missing key, a null and a blank text all come back as an empty string, so callers need just
// one test.
std::string intentText(const Json& value, const char* key) {
    if (!value.contains(key) || value.at(key).is_null()) return {};
    return trimText(jsonTextForm(value.at(key)));
}

// A blank or unparsable time gives none rather than an error, so a damaged intent can still be
// listed.
std::optional<Instant> intentTime(const Json& value, const char* key) {
    const std::string text = intentText(value, key);
    if (text.empty()) return std::nullopt;
    std::optional<Instant> at = Instant::parseIso8601(text);
    if (at) at = at->toLocal();
    return at;
}

// The highest local_sequence decides, so a later event hides the answer to an earlier one. Without
// any event the result is none and eventId keeps its old value.
std::optional<std::string> newestEventStatus(SqliteDatabase& db, const std::string& operationId,
                                             std::string* eventId = nullptr) {
    std::optional<std::string> status;
    db.forEachRow(
        "SELECT event_id, status FROM next_outbox_events WHERE entity_type = 'business_operations' AND entity_id = ? "
        "ORDER BY local_sequence DESC LIMIT 1",
        {operationId}, [&](const Json& row) {
            status = jsonTextForm(row["status"]);
            if (eventId != nullptr) *eventId = jsonTextForm(row["event_id"]);
        });
    return status;
}

std::optional<Json> intentValue(SqliteDatabase& db, const std::string& operationId) {
    const Json value = db.queryValue("SELECT value FROM app_meta WHERE key = ?",
                                     {std::string(kCashCommandIntentKeyPrefix) + operationId});
    if (value.is_null()) return std::nullopt;
    return decodeJsonObjectOrEmpty(jsonTextForm(value));
}

}  // namespace

// Point ids are compared trimmed and in lower case, so " AB " finds "ab". A blank point id is not
// the same as none: it matches just the intents that name no point.
std::vector<CashCommandIntent> listCashCommandIntents(SqliteDatabase& db, const std::optional<std::string>& pointId) {
    const std::string wanted = pointId ? toLowerText(trimText(*pointId)) : std::string();
    std::vector<CashCommandIntent> intents;
    db.forEachRow("SELECT key, value FROM app_meta WHERE key LIKE 'cash_command_intent:%'", {}, [&](const Json& row) {
        const Json value =
            decodeJsonObjectOrEmpty(row["value"].is_null() ? std::nullopt : std::optional(jsonTextForm(row["value"])));
        CashCommandIntent intent;
        intent.pointId = toLowerText(intentText(value, "point_id"));
        if (pointId && intent.pointId != wanted) return;
        intent.operationId = intentText(value, "operation_id");
        // The key then supplies the id: "cash_command_intent:7F" loses its 20-character prefix
        // and, after lower-casing, gives "7f".
        if (intent.operationId.empty()) {
            intent.operationId = jsonTextForm(row["key"]).substr(std::string(kCashCommandIntentKeyPrefix).size());
        }
        intent.operationId = toLowerText(trimText(intent.operationId));
        intent.label = intentText(value, "summary");
        if (intent.label.empty()) intent.label = "Предыдущая операция кассы";
        intent.occurredAt = intentTime(value, "occurred_at");
        intent.createdAt = intentTime(value, "created_at");
        intents.push_back(std::move(intent));
    });
    // The statuses are looked up after the row scan has ended, one query per intent. An intent
    // without an event has no status, which equals neither text, so it is not refused.
    for (CashCommandIntent& intent : intents) {
        const std::optional<std::string> status = newestEventStatus(db, intent.operationId);
        intent.refused = status == "Rejected" || status == "RejectedPendingReconcile";
    }
    // A missing created time counts as 0. Intents c (none), b (5) and a (5) therefore come out as
    // c, a, b.
    std::stable_sort(intents.begin(), intents.end(), [](const CashCommandIntent& a, const CashCommandIntent& b) {
        const std::int64_t at = a.createdAt ? a.createdAt->microsSinceEpoch() : 0;
        const std::int64_t bt = b.createdAt ? b.createdAt->microsSinceEpoch() : 0;
        if (at != bt) return at < bt;
        return a.operationId < b.operationId;
    });
    return intents;
}

std::vector<CashCommandIntent> listCashCommandIntents(EntityCacheStore& store,
                                                      const std::optional<std::string>& pointId) {
    return store.runEntityCacheTransaction([&](SqliteDatabase& db) { return listCashCommandIntents(db, pointId); });
}

// The id must already have the form used in the key, since it is not normalised here. Without an
// intent row, or with one that names no point, the answer is false, even if the server has applied
// the command.
bool isCashCommandIntentSettled(SqliteDatabase& db, const std::string& operationId) {
    const std::optional<Json> value = intentValue(db, operationId);
    if (!value) return false;
    const std::string pointId = intentText(*value, "point_id");
    if (pointId.empty()) return false;
    // Only an explicit boolean false waives the drawer. A missing key, a null or the text "false"
    // still requires it, so an incomplete intent stays on the strict side.
    const bool drawerNeeded = !(value->contains("requires_drawer") && value->at("requires_drawer").is_boolean() &&
                                !value->at("requires_drawer").get<bool>());
    const auto drawerReady = [&] { return !drawerNeeded || hasCompleteAuthoritativeSnapshot(db, pointId); };
    const Json row = db.queryValue(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? AND "
        "operation <> 'delete' ORDER BY revision DESC LIMIT 1",
        {operationId});
    // Any cached status other than "applied" is no verdict; the outbox event below then decides.
    if (!row.is_null()) {
        const Json payload = decodeJsonObjectOrEmpty(jsonTextForm(row));
        if (toLowerText(intentText(payload, "status")) == "applied") return drawerReady();
    }
    std::string eventId;
    const std::optional<std::string> status = newestEventStatus(db, operationId, &eventId);
    if (status == "Applied") return drawerReady();
    // A refusal settles the intent only with a resolved task for this very event that restored the
    // state. A task resolved for an earlier event of the same operation does not count.
    if (status == "Rejected" || status == "RejectedPendingReconcile") {
        const Json resolved = db.queryValue(
            "SELECT 1 FROM next_reconciliation_tasks WHERE event_id = ? AND state = 'Resolved' AND "
            "authoritative_state_restored = 1 LIMIT 1",
            {eventId});
        return !resolved.is_null() && drawerReady();
    }
    return false;
}

// The answer is taken from the newest outbox event alone, so a command that is applied just in the
// entity cache gives none. A refused command whose reconciliation is still open does give its
// point.
std::optional<std::string> pointAwaitingDrawerAfterAnswer(EntityCacheStore& store, const std::string& operationId) {
    const std::string id = toLowerText(trimText(operationId));
    return store.runEntityCacheTransaction([&](SqliteDatabase& db) -> std::optional<std::string> {
        const std::optional<Json> value = intentValue(db, id);
        if (!value) return std::nullopt;
        const std::string pointId = intentText(*value, "point_id");
        const bool drawerNeeded = !(value->contains("requires_drawer") && value->at("requires_drawer").is_boolean() &&
                                    !value->at("requires_drawer").get<bool>());
        if (pointId.empty() || !drawerNeeded || isCashCommandIntentSettled(db, id)) return std::nullopt;
        const std::optional<std::string> status = newestEventStatus(db, id);
        if (status != "Applied" && status != "Rejected" && status != "RejectedPendingReconcile") return std::nullopt;
        return pointId;
    });
}

// The list is complete before the first delete, so removing rows can't disturb the scan. Unsettled
// intents are skipped and stay for a later call.
int pruneSettledCashCommandIntents(EntityCacheStore& store, const std::string& pointId) {
    return store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        int deleted = 0;
        for (const CashCommandIntent& intent : listCashCommandIntents(db, pointId)) {
            if (!isCashCommandIntentSettled(db, intent.operationId)) continue;
            deleted += db.execute("DELETE FROM app_meta WHERE key = ?",
                                  {std::string(kCashCommandIntentKeyPrefix) + intent.operationId});
        }
        return deleted;
    });
}

// Also false once the intent has been cleared, so this has to be asked before clearing.
bool isCashCommandSettled(EntityCacheStore& store, const std::string& operationId) {
    const std::string id = requireServerUuidRu(operationId, "cash operation id");
    return store.runEntityCacheTransaction([&](SqliteDatabase& db) { return isCashCommandIntentSettled(db, id); });
}

void clearSettledCashCommandIntent(EntityCacheStore& store, const std::string& operationId) {
    const std::string id = requireServerUuidRu(operationId, "cash operation id");
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // A missing intent counts as unsettled and stops here, so clearing the same operation
        // twice throws on the second call.
        if (!isCashCommandIntentSettled(db, id)) {
            throw StateError(
                "Операция кассы ещё не подтверждена сервером либо авторитетный снимок кассы не восстановлен.");
        }
        if (db.execute("DELETE FROM app_meta WHERE key = ?", {std::string(kCashCommandIntentKeyPrefix) + id}) != 1) {
            throw StateError("Квитанция операции кассы не найдена.");
        }
    });
}

}  // namespace nurv
