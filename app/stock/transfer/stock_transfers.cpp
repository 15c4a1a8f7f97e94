#include "stock/transfer/stock_transfers.h"

#include "cache/records/part_stock_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_operations.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/recorded_operation_replay.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/vocabulary/repair_amounts.h"
#include "stock/lines/stock_lines.h"
#include "stock/operations/stock_operations.h"

namespace nurv {

namespace {

constexpr double kTransferTolerance = 0.0001;
constexpr const char* kNotMovedReasonText = "Укажите причину перемещения (не менее 3 символов).";
constexpr const char* kSamePointText = "Точка назначения должна отличаться от точки отправления.";

std::string textOf(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

}  // namespace

std::string stockTransferDestinationId(const std::string& operationId, const std::string& sourcePartId,
                                       const std::string& targetPointId) {
    return uuidFromSha256("stock-transfer:" + operationId + ":" + sourcePartId + ":" + targetPointId);
}

void recordStockTransfer(BusinessOperationStore& store, const std::string& comment,
                         const std::optional<PartStockRecord>& destinationCard, Instant occurredAt,
                         const std::string& operationId, std::int64_t quantity, const std::string& reason,
                         const PartStockRecord& part, const RentalPoint& sourcePoint, const RentalPoint& targetPoint) {
    const std::string id = requireServerUuid(std::optional<std::string>(operationId), "перемещения склада");
    const std::string sourceId = requireServerUuid(sourcePoint.external_id, "точки отправления");
    const std::string targetId = requireServerUuid(targetPoint.external_id, "точки назначения");
    if (sourceId == targetId) throw StateError(kSamePointText);
    if (quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
    if (quantity < 1 || quantity > part.quantity)
        throw StateError("Количество для перемещения должно быть от 1 до " + std::to_string(part.quantity) + ".");
    const std::string trimmedReason = trimText(reason);
    const std::string trimmedComment = trimText(comment);
    if (utf16Length(trimmedReason) < 3) throw StateError(kNotMovedReasonText);
    if (utf16Length(trimmedReason) > 1000 || utf16Length(trimmedComment) > 2000)
        throw StateError("Причина или комментарий перемещения слишком длинные.");
    const std::string sourcePartId = requireServerUuid(part.local_ref, "запчасти");
    const bool destinationIsNew = !destinationCard.has_value();
    const std::string destinationId =
        destinationIsNew ? stockTransferDestinationId(id, sourcePartId, targetId)
                         : requireServerUuid(destinationCard->local_ref, "карточки товара на точке назначения");
    const std::string at = occurredAt.toUtc().toIso8601();

    Json line = Json::object();
    line["source_part_id"] = sourcePartId;
    line["destination_part_id"] = destinationId;
    line["destination_is_new"] = destinationIsNew;
    line["quantity"] = quantity;
    line["expected_source_stock_revision"] = part.stock_revision;
    line["expected_destination_stock_revision"] =
        destinationIsNew ? Json(nullptr) : Json(destinationCard->stock_revision);
    Json payload = Json::object();
    payload["id"] = id;
    payload["kind"] = "stock_transfer";
    payload["contract_version"] = kStockTransferContract;
    payload["point_id"] = sourceId;
    payload["target_point_id"] = targetId;
    payload["occurred_at"] = at;
    payload["reason"] = trimmedReason;
    payload["comment"] = trimmedComment;
    payload["lines"] = Json::array({line});

    const double moved = static_cast<double>(quantity);
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        if (isRecordedOperationReplay(*db, id, payload)) return;
        const Json sourceRow = requireLiveEntityCacheRow(*db, "parts", sourcePartId);
        Json source = decodeEntityPayload(sourceRow);
        const Json sourceBefore = source;
        if (trimText(textOf(source, "point_id")) != sourceId)
            throw StateError("Товар больше не относится к выбранной точке отправления.");
        const std::int64_t sourceRevision = cachedStockRevision(source);
        if (sourceRevision != part.stock_revision)
            throw StockRevisionConflict(part.name, part.stock_revision, sourceRevision);
        const double before = cachedStockQuantity(source);
        if (before + kTransferTolerance < moved)
            throw StateError("Недостаточно товара «" + part.name + "»: остаток " + quantityNumberText(before) +
                             ", требуется " + std::to_string(quantity) + ".");
        const std::int64_t sourceEntityRevision = maxRevision(sourceRow, source) + 1;
        source["id"] = sourcePartId;
        setPartStock(source, jsonQuantity(before - moved));
        source["stock_revision"] = sourceRevision + 1;
        source["updated_at"] = at;
        source["revision"] = sourceEntityRevision;
        source["_stock_change"] = Json::object({{"kind", "stock_transfer"},
                                                {"direction", "out"},
                                                {"operation_id", id},
                                                {"target_point_id", targetId},
                                                {"quantity_before", jsonQuantity(before)},
                                                {"quantity_after", jsonQuantity(before - moved)},
                                                {"quantity_delta", jsonQuantity(-moved)},
                                                {"reason", trimmedReason},
                                                {"comment", trimmedComment},
                                                {"occurred_at", at}});
        upsertProjectedEntityRow(store.entityCache(), *db, sourcePartId, "parts", at, source, sourceId,
                                 sourceEntityRevision);

        Json destination;
        double destinationBefore = 0;
        std::int64_t destinationRevision = 1;
        if (destinationIsNew) {
            if (findLiveEntityCacheRow(*db, "parts", destinationId))
                throw StateError("Карточка товара на точке назначения уже существует. Обновите данные.");
            destination = sourceBefore;
            destination.erase("_stock_change");
            destination["id"] = destinationId;
            destination["point_id"] = targetId;
            destination["point_name"] = targetPoint.name;
            setPartStock(destination, jsonQuantity(moved));
            destination["stock_revision"] = 1;
            destination["commercial_revision"] = 0;
            destination["active_commercial_snapshot_id"] = nullptr;
            destination["active_commercial_snapshot_hash"] = nullptr;
            destination["commercial_category_code"] = nullptr;
            destination["created_at"] = at;
            destination["updated_at"] = at;
            destination["revision"] = 1;
        } else {
            const Json destinationRow = requireLiveEntityCacheRow(*db, "parts", destinationId);
            destination = decodeEntityPayload(destinationRow);
            if (trimText(textOf(destination, "point_id")) != targetId)
                throw StateError("Карточка товара назначения относится к другой точке.");
            const std::int64_t stockRevision = cachedStockRevision(destination);
            if (stockRevision != destinationCard->stock_revision)
                throw StockRevisionConflict(destinationCard->name, destinationCard->stock_revision, stockRevision);
            destinationBefore = cachedStockQuantity(destination);
            if (!isStockQuantityInBound(destinationBefore + moved)) throw StateError(kStockTooLargeText);
            destinationRevision = maxRevision(destinationRow, destination) + 1;
            setPartStock(destination, jsonQuantity(destinationBefore + moved));
            destination["stock_revision"] = stockRevision + 1;
            destination["updated_at"] = at;
            destination["revision"] = destinationRevision;
        }
        destination["_stock_change"] = Json::object({{"kind", "stock_transfer"},
                                                     {"direction", "in"},
                                                     {"operation_id", id},
                                                     {"source_point_id", sourceId},
                                                     {"quantity_before", jsonQuantity(destinationBefore)},
                                                     {"quantity_after", jsonQuantity(destinationBefore + moved)},
                                                     {"quantity_delta", jsonQuantity(moved)},
                                                     {"reason", trimmedReason},
                                                     {"comment", trimmedComment},
                                                     {"occurred_at", at}});
        upsertProjectedEntityRow(store.entityCache(), *db, destinationId, "parts", at, destination, targetId,
                                 destinationRevision);
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, id, payload, sourceId);
    });
}

}  // namespace nurv
