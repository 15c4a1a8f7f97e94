/*
 * A move is checked twice: first against the arguments, before the database is opened, then inside
 * one transaction against the cached row, which may have changed since the item was loaded. The
 * request payload is built between the two and serves both to recognise a replay and as the base
 * of the staged operation. The row update and the staged operation share that transaction, so the
 * local view and the queued request belong together.
 */
#include "inventory/transfer/inventory_transfer_record.h"

#include "cache/records/inventory_availability.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/recorded_operation_replay.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

namespace nurv {

namespace {

constexpr const char* kMoveOnlyFreeText = "Перемещать можно только свободный инвентарь.";

// A missing key and a value that is not text both read as empty, so callers need no type checks.
std::string payloadText(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

// An empty status counts as free, and through payloadText so does a missing or non-text one.
bool hasFreeStatus(const Json& payload) {
    const std::string status = toLowerText(trimText(payloadText(payload, "status")));
    return status.empty() || status == "available" || status == "free";
}

}  // namespace

void recordInventoryTransfer(BusinessOperationStore& store, const std::string& comment, const InventoryItemRecord& item,
                             Instant occurredAt, const std::string& operationId, const std::string& reason,
                             const RentalPoint& sourcePoint, const RentalPoint& targetPoint) {
    const std::string id = requireServerUuid(std::optional<std::string>(operationId), "перемещения инвентаря");
    const std::string sourceId = requireServerUuid(sourcePoint.external_id, "точки отправления");
    const std::string targetId = requireServerUuid(targetPoint.external_id, "точки назначения");
    const std::string itemId = requireServerUuid(item.local_ref, "инвентаря");
    // Compared after requireServerUuid has passed both ids, so the test works on its results and
    // not on the raw optionals.
    if (sourceId == targetId) throw StateError("Точка назначения должна отличаться от точки отправления.");
    if (!isInventoryItemAvailable(item)) throw StateError(kMoveOnlyFreeText);
    const std::string trimmedReason = trimText(reason);
    const std::string trimmedComment = trimText(comment);
    if (utf16Length(trimmedReason) < 3) throw StateError("Укажите причину перемещения (не менее 3 символов).");
    const std::string at = occurredAt.toUtc().toIso8601();

    Json payload = Json::object();
    payload["id"] = id;
    payload["kind"] = "inventory_transfer";
    payload["contract_version"] = kInventoryTransferContract;
    payload["point_id"] = sourceId;
    payload["target_point_id"] = targetId;
    payload["bike_id"] = itemId;
    payload["occurred_at"] = at;
    payload["reason"] = trimmedReason;
    payload["comment"] = trimmedComment;

    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        // The replay test must come before the row checks: after a first run the row already
        // stands at the target point, and a repeat would fail the source check below. It compares
        // the payload without expected_revision, which is added only to the staged copy.
        if (isRecordedOperationReplay(*db, id, payload)) return;
        const Json row = requireLiveEntityCacheRow(*db, "bikes", itemId);
        Json bike = decodeEntityPayload(row);
        // The cached row decides here, not the item passed in, so a unit moved elsewhere in the
        // meantime is refused before anything is written.
        if (trimText(payloadText(bike, "point_id")) != sourceId)
            throw StateError("Инвентарь больше не относится к выбранной точке отправления.");
        if (!hasFreeStatus(bike)) throw StateError(kMoveOnlyFreeText);
        // With 7 as the revision before, the row is written with 8 and the staged operation
        // expects 7.
        const std::int64_t revisionBefore = maxRevision(row, bike);
        const std::int64_t revision = revisionBefore + 1;
        bike["point_id"] = targetId;
        bike["point_name"] = targetPoint.name;
        bike["updated_at"] = at;
        bike["revision"] = revision;
        bike["_inventory_transfer"] = Json::object({{"operation_id", id},
                                                    {"source_point_id", sourceId},
                                                    {"target_point_id", targetId},
                                                    {"reason", trimmedReason},
                                                    {"comment", trimmedComment},
                                                    {"occurred_at", at}});
        // The projected row is filed under the target point, while the operation below is staged
        // under the source point.
        upsertProjectedEntityRow(store.entityCache(), *db, itemId, "bikes", at, bike, targetId, revision);
        // Staging works on a copy, so payload keeps the form used for the replay test.
        Json staged = payload;
        staged["expected_revision"] = revisionBefore;
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, id, staged, sourceId);
    });
}

}  // namespace nurv
