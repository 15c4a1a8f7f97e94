/*
 * Prepares the main database for business operations and stages each one inside the caller's
 * transaction. Staging runs the lineage and odometer steps first, then writes the cached row and
 * the outbox event, and last calls the listener. The tables it writes to are put in place by
 * openPreparedDatabase, so that call comes before the transaction.
 */
#include "rentals/operations/store/business_operation_store.h"

#include "cache/store/entity_cache_schema.h"
#include "core/async/async_time.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/canonical_json.h"
#include "rentals/operations/store/category_contract_rules.h"
#include "rentals/operations/store/odometer_readings.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/rental_contract_intent_table.h"
#include "rentals/operations/store/rental_operation_lookup_indexes.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <utility>

namespace nurv {

namespace {

// Taking the hook by value keeps the callable alive in this coroutine's frame for as long as it
// runs, even after the waiting side has timed out. A coroutine lambda needs this, as it reads its
// captures from the callable after each suspension.
QCoro::Task<void> runRefreshHook(BusinessOperationStore::PreOperationRefresh hook) { co_await hook(); }

}  // namespace

// The outbox is given the member currentActorId_, because the parameter of the same name has been
// moved from by then. This relies on the member being declared before outbox_ in the class.
BusinessOperationStore::BusinessOperationStore(MainDatabase& database, ActorIdProvider currentActorId,
                                               PreOperationRefresh preOperationRefresh, Clock& clock,
                                               AnalyticsProjectionHook projection)
    : database_(database),
      currentActorId_(std::move(currentActorId)),
      preOperationRefresh_(std::move(preOperationRefresh)),
      clock_(clock),
      outbox_(database, currentActorId_, clock),
      cache_(database, clock, std::move(projection)) {}

std::string BusinessOperationStore::currentActorId() const {
    if (!currentActorId_) return {};
    const std::optional<std::string> id = currentActorId_();
    return id ? trimText(*id) : std::string();
}

QCoro::Task<void> BusinessOperationStore::awaitPreOperationRefresh() {
    if (!preOperationRefresh_) co_return;
    try {
        const Duration timeout = std::chrono::duration_cast<Duration>(preOperationRefreshTimeout);
        co_await withDeadline(&clock_, timeout, runRefreshHook(preOperationRefresh_),
                              "Pre-operation refresh timed out.");
    } catch (...) {
        // A failed or slow refresh leaves the operation with the registry it has.
    }
}

std::shared_ptr<SqliteDatabase> BusinessOperationStore::openPreparedDatabase() {
    std::shared_ptr<SqliteDatabase> db = database_.open();
    db->ensureSchemaOnce("business operation tables", [](SqliteDatabase& schema) {
        ensureEntityCacheAndOutboxTables(schema);
        ensureRentalContractIntentTable(schema);
        ensureRentalOperationLookupIndexes(schema);
    });
    // Kept outside the schema block because the stored text can change between operations; an
    // unchanged text returns early.
    loadStoredCategoryContractRules(*db);
    return db;
}

Json businessOperationRowPayload(const Json& payload) {
    Json row = payload;
    // Hashed from the payload as passed in, so the row's own additions below do not enter the
    // fingerprint.
    row["command_fingerprint"] = canonicalJsonSha256(payload);
    // A payload with status "completed" is stored with command_status "completed" and status
    // "pending"; entityPayloadOrRowFields reverses this when the row is read back.
    if (payload.contains("status")) row["command_status"] = payload.at("status");
    row["status"] = "pending";
    row["revision"] = 1;
    return row;
}

void BusinessOperationStore::stageBusinessOperation(SqliteDatabase& tx, const std::string& eventId,
                                                    const std::string& occurredAt, const std::string& operationId,
                                                    Json payload, const std::string& pointId) {
    // Runs before the row and the event are built, so any change it makes to this method's own
    // copy of the payload reaches both.
    attachPromotionToOperation(tx, payload);
    validateOdometerReadings(tx, payload);
    // Only the cached row gets the decorated payload; the event below carries the plain one.
    upsertProjectedEntityRow(cache_, tx, operationId, "business_operations", occurredAt,
                             businessOperationRowPayload(payload), pointId, 1);
    OutboxEnqueueOptions options;
    options.coalesce = false;
    outbox_.enqueueOutboxEvent(tx, operationId, "business_operations", eventId, payload, 1, options);
    // The caller's transaction is still open and may yet roll back, so the listener cannot take
    // the operation as stored.
    if (staged_) staged_();
}

std::string newBusinessOperationUuid() { return generateUuidV4(); }

}  // namespace nurv
