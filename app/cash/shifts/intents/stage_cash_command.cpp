/*
 * Stages one cash command in a single entity-cache transaction. An operation id seen before is
 * only compared with its stored payload, and a new command goes on to be written. Open and close
 * commands first pass through chainShiftCommand, which fills the payload with the drawer state
 * they rest on; other kinds must find no listed intent for the point instead. The projection, the
 * business operation and the intent then follow, sharing one timestamp. The payload is changed in
 * place, so whatever stores or fingerprints it has to run after the chaining.
 */
#include "cash/shifts/intents/stage_cash_command.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <cmath>
#include <utility>

namespace nurv {

namespace {

// The command as staged earlier, without the row's own fields.
std::optional<Json> stagedCommandPayload(SqliteDatabase& db, const std::string& operationId) {
    // A row marked as deleted is passed over, so its operation id counts as unused here.
    const Json stored = db.queryValue(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? AND "
        "operation <> 'delete' LIMIT 1",
        {operationId});
    if (stored.is_null()) return std::nullopt;
    Json payload = decodeJsonObjectOrEmpty(jsonTextForm(stored));
    // Some rows wrap the command in a nested object. It is copied out before the assignment
    // because it lives inside the value being replaced.
    if (payload.contains("payload_json") && payload.at("payload_json").is_object()) {
        payload = Json(payload.at("payload_json"));
    }
    for (const char* key : {"status", "revision", "command_fingerprint", "command_status"}) payload.erase(key);
    return payload;
}

// A shift command as its caller built it: staging writes the chain fields
// and the observed drawer itself, so a repeat is compared without them.
Json withoutStagingFields(Json payload, bool shiftCommand) {
    if (!shiftCommand) return payload;
    // Read before the loop, which erases this very marker.
    const bool chained = payload.contains("offline_chain_version");
    for (const char* key : {"offline_chain_version", "offline_base_drawer_version", "offline_base_drawer_hash",
                            "offline_base_expected_amount", "offline_predecessor_event_ids", "observed_drawer_version",
                            "observed_drawer_hash"}) {
        payload.erase(key);
    }
    // Only a chained command had its expected amount overwritten by staging. Without a chain the
    // amount is the caller's own and stays in the comparison, so a repeat with 400 instead of 500
    // counts as different data.
    if (chained) payload.erase("observed_expected_amount");
    return payload;
}

// The cached snapshot takes precedence over the drawer the caller passed, and either must have a
// full server basis. With undelivered predecessors the payload gets chain fields and projected
// amounts; without them the caller's amount is checked and the base version and hash are recorded.
void chainShiftCommand(SqliteDatabase& db, CashCommandStaging& staging) {
    std::optional<CashDrawerSnapshot> base = readCashDrawerSnapshotCache(db, staging.pointId);
    // The confirmed mark belongs to the stored snapshot, so none is used when the base comes from
    // the caller.
    const std::optional<std::int64_t> through = base ? storedDrawerConfirmedThrough(db, staging.pointId) : std::nullopt;
    if (!base) base = staging.drawer;
    if (!base || !hasServerDrawerBasis(*base)) {
        throw StateError("Нет полного серверного снимка кассы для офлайн-цепочки.");
    }
    const OfflineCashChain chain = projectOfflineCashChain(db, *base, staging.pointId, through);
    Json& payload = staging.payload;
    // Here the projected amount replaces the caller's expected amount without a comparison, so a
    // chained command never raises the "drawer changed" error below.
    if (!chain.predecessorEventIds.empty()) {
        payload["offline_chain_version"] = 1;
        payload["offline_base_drawer_version"] = chain.baseVersion ? Json(*chain.baseVersion) : Json();
        payload["offline_base_drawer_hash"] = chain.baseHash;
        payload["offline_base_expected_amount"] = moneyJsonNumber(chain.baseExpectedAmount);
        payload["offline_predecessor_event_ids"] = chain.predecessorEventIds;
        payload["observed_drawer_version"] = chain.baseVersion ? Json(*chain.baseVersion) : Json();
        payload["observed_drawer_hash"] = chain.baseHash;
        payload["observed_expected_amount"] = moneyJsonNumber(chain.projected.current_amount);
        return;
    }
    if (payload.contains("observed_expected_amount")) {
        // An amount that cannot be parsed is not compared. Otherwise, if the window showed 1500
        // and the projection now gives 1700, the throw ends the staging before anything is
        // written.
        if (const std::optional<Money> expected = parseLenientMoney(payload.at("observed_expected_amount"))) {
            const Money shown = *expected;
            // The base with what the server confirmed after it was stored.
            const Money current = chain.projected.current_amount;
            if (shown != current) {
                throw StateError("Касса изменилась, пока окно смены было открыто: ожидалось " +
                                 formatRublesExact(shown) + ", сейчас " + formatRublesExact(current) +
                                 ". Откройте окно смены ещё раз и проверьте сумму.");
            }
        }
    }
    payload["observed_drawer_version"] = base->drawer_version ? Json(*base->drawer_version) : Json();
    payload["observed_drawer_hash"] = base->drawer_hash ? Json(*base->drawer_hash) : Json();
}

}  // namespace

StagedCashCommand stageCashCommand(BusinessOperationStore& store, CashCommandStaging staging) {
    StagedCashCommand staged{staging.operationId, staging.kind, staging.shiftId, false};
    store.entityCache().runEntityCacheTransaction([&](SqliteDatabase& db) {
        const bool shiftCommand = staging.kind == "cash_shift_open" || staging.kind == "cash_shift_close";
        // The repeat check comes before the pending check, since a retry could otherwise be
        // refused because of the intent its own first staging left behind.
        if (const std::optional<Json> earlier = stagedCommandPayload(db, staging.operationId)) {
            Json repeat = staging.payload;
            // The stored chained payload loses its expected amount in withoutStagingFields, while
            // the repeat has no chain marker yet and would keep it. Dropping it here lets the two
            // compare equal.
            if (earlier->contains("offline_chain_version")) repeat.erase("observed_expected_amount");
            if (canonicalPayloadJson(withoutStagingFields(*earlier, shiftCommand)) !=
                canonicalPayloadJson(withoutStagingFields(repeat, shiftCommand))) {
                throw StateError(kCashOperationIdReusedMessage);
            }
            staged.alreadyStaged = true;
            return;
        }
        if (!shiftCommand && !listCashCommandIntents(db, staging.pointId).empty()) {
            throw PendingCashCommandBlocked();
        }
        if (shiftCommand) chainShiftCommand(db, staging);
        const std::string now = store.clock().now().toUtc().toIso8601();
        if (staging.projection) staging.projection(db, now);
        store.stageBusinessOperation(db, newBusinessOperationUuid(), now, staging.operationId, staging.payload,
                                     staging.pointId);
        Json intent = Json::object();
        intent["operation_id"] = staging.operationId;
        intent["kind"] = staging.kind;
        intent["point_id"] = staging.pointId;
        intent["shift_id"] = staging.shiftId ? Json(*staging.shiftId) : Json();
        intent["state"] = "QueuedUnacknowledged";
        intent["requires_drawer"] = staging.requiresDrawer;
        intent["summary"] = staging.summary;
        // Taken after chaining, so the fingerprint covers the chain and observed drawer fields as
        // they were stored.
        intent["fingerprint"] = canonicalPayloadFingerprint(staging.payload);
        intent["occurred_at"] = staging.payload.contains("occurred_at") ? staging.payload.at("occurred_at") : Json();
        intent["created_at"] = now;
        // A key conflict fails the statement rather than replacing an earlier intent.
        db.execute("INSERT OR ABORT INTO app_meta (key, value) VALUES (?, ?)",
                   {std::string(kCashCommandIntentKeyPrefix) + staging.operationId, intent.dump()});
    });
    return staged;
}

}  // namespace nurv
