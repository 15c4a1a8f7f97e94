// Stock at the stand-in: receipts onto stock, write-offs and counted
// corrections of the parts of a point, moves of part stock and of a free
// bike to another point. Every line is checked before any part changes.

#include "standin_operation_support.h"

#include <cmath>
#include <vector>

namespace nurv::standin {

namespace {

// Each operation here reads the live entities, checks them and only then writes through
// mergeEntity. Receipts, write-offs and corrections share stockOperation, which gathers its
// computed results in this struct before the first write, then adds a line to the movement history
// for each written part. The two transfers have functions of their own, again with the checks
// ahead of the writes. A part's `stock_revision` guards corrections and transfers against stock
// that moved since the sender saw it; a bike is guarded by its entity revision.
struct StockLineChange {
    StoredEntity part;
    double after = 0;
    std::int64_t stockRevision = 0;
};

double partQuantity(const StoredEntity& part) { return partStock(part.payload); }

// The stock patch of a part with its next stock revision.
Json stockPatch(const StoredEntity& part, double quantity, std::int64_t stockRevision) {
    // The revision goes into the same patch as the quantity, so one merge stores both together.
    Json patch = partStockPatch(part.payload, quantity);
    patch["stock_revision"] = stockRevision;
    return patch;
}

Json quantityJson(double value) {
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) return Json(static_cast<std::int64_t>(value));
    return Json(value);
}

// One line of the movement history that GET /api/stock/movements serves.
void recordStockMovement(OperationRun& run, const StoredEntity& part, double before, double after,
                         const std::string& kind) {
    // The array test below also covers the first movement, when there is no list yet. Lines are
    // appended, so the oldest stays first.
    Json& items = run.state.section("stock_history")["items"];
    if (!items.is_array()) items = Json::array();
    // A point that is not live gives an empty name; the movement is still recorded.
    const std::optional<StoredEntity> point =
        liveEntity(run.state, "rental_points", operationText(part.payload, "point_id"));
    // The id joins the operation and the part, so lines of one operation on different parts
    // differ. The quantities come from the caller because `part` is already the written entity: a
    // write-off of 2 from 5 records 5, 3 and a delta of -2.
    items.push_back(Json{{"id", run.operationId + ":" + part.id},
                         {"part_id", part.id},
                         {"part_name", operationText(part.payload, "name")},
                         {"sku", operationText(part.payload, "sku")},
                         {"point_id", operationText(part.payload, "point_id")},
                         {"point_name", point ? operationText(point->payload, "name") : std::string()},
                         {"employee_name", std::string()},
                         {"operation", kind == "stock_receipt"    ? "receipt"
                                       : kind == "stock_writeoff" ? "manual_writeoff"
                                                                  : "correction"},
                         {"reason", operationText(run.payload, "reason")},
                         {"reference_type", "business_operation"},
                         {"reference_id", run.operationId},
                         {"occurred_at", run.now.toUtc().toIso8601()},
                         {"quantity_before", quantityJson(before)},
                         {"quantity_after", quantityJson(after)},
                         {"delta", quantityJson(after - before)}});
}

// Works in two passes: the first computes each change and throws on the first line that fails, the
// second writes. With one loop, a refusal on a late line would leave earlier parts already
// changed.
Json stockOperation(OperationRun& run, const std::string& kind) {
    const Json lines = operationMember(run.payload, "lines", Json::array());
    if (!lines.is_array() || lines.empty())
        throw StandinRefusal("payload_validation_error", "В складской операции нет строк.");
    std::vector<StockLineChange> changes;
    for (const Json& line : lines) {
        const StoredEntity part = requireLiveEntity(run.state, "parts", operationText(line, "part_id"),
                                                    "operational_record_not_found", "Запчасть не найдена на сервере.");
        const double before = partQuantity(part);
        const std::int64_t revision = static_cast<std::int64_t>(operationNumber(part.payload, "stock_revision"));
        double after = before;
        if (kind == "stock_receipt") {
            after = before + operationNumber(line, "quantity");
        } else if (kind == "stock_writeoff") {
            after = before - operationNumber(line, "quantity");
            // The tolerance absorbs rounding of fractional quantities: -0.00005 passes and is
            // stored as 0 below, while 5 less 7 gives -2 and is refused.
            if (after < -0.0001) throw StandinRefusal("insufficient_stock", "Недостаточно товара на складе.");
        } else {
            // A count replaces the stock instead of adding to it, so it holds only for the stock
            // the sender saw: with revision 4 stored, an expected 3 is refused. A missing field
            // reads as -1, which matches no revision of zero or more.
            if (static_cast<std::int64_t>(operationNumber(line, "expected_stock_revision", -1)) != revision)
                throw StandinRefusal("stock_revision_conflict", "Остаток изменился на сервере.");
            after = operationNumber(line, "counted_quantity");
        }
        changes.push_back({part, after > 0 ? after : 0.0, revision + 1});
    }
    Json result = Json::array();
    for (const StockLineChange& change : changes) {
        const StoredEntity written =
            mergeEntity(run, "parts", change.part.id, stockPatch(change.part, change.after, change.stockRevision));
        result.push_back(Json{{"part_id", written.id},
                              {"qty", quantityJson(partQuantity(written))},
                              {"stock_revision", change.stockRevision}});
        // `change.part` still holds the part as read before the write, which is where the earlier
        // quantity comes from.
        recordStockMovement(run, written, partQuantity(change.part), change.after, kind);
    }
    return Json{{"parts", result}};
}

std::int64_t stockRevisionOf(const StoredEntity& part) {
    return static_cast<std::int64_t>(operationNumber(part.payload, "stock_revision"));
}

// The one line of a stock transfer: the source card down, the card of the
// same part at the target point up, or made when the sender saw none.
Json stockTransfer(OperationRun& run) {
    const Json lines = operationMember(run.payload, "lines", Json::array());
    if (!lines.is_array() || lines.size() != 1)
        throw StandinRefusal("payload_validation_error", "В перемещении должна быть одна строка.");
    const Json& line = lines.front();
    const std::string targetPoint = operationText(run.payload, "target_point_id");
    const StoredEntity source = requireLiveEntity(run.state, "parts", operationText(line, "source_part_id"),
                                                  "operational_record_not_found", "Запчасть не найдена на сервере.");
    if (operationText(source.payload, "point_id") != operationText(run.payload, "point_id"))
        throw StandinRefusal("stock_transfer_source_point_mismatch", "Товар относится к другой точке.");
    // Each card is compared with an expected counter of its own; this is the source's.
    if (stockRevisionOf(source) !=
        static_cast<std::int64_t>(operationNumber(line, "expected_source_stock_revision", -1)))
        throw StandinRefusal("stock_revision_conflict", "Остаток изменился на сервере.");
    const double quantity = operationNumber(line, "quantity");
    const double before = partQuantity(source);
    // At least one unit must move. Moving 3 from 2.99995 passes within the tolerance, 3 from 2.5
    // does not.
    if (quantity < 1 || before + 0.0001 < quantity)
        throw StandinRefusal("insufficient_stock", "Недостаточно товара на складе.");
    const std::string destinationId = operationText(line, "destination_part_id");
    const std::optional<StoredEntity> destination = liveEntity(run.state, "parts", destinationId);
    // Only a JSON `true` means a new card; a missing member means an existing one.
    const bool isNew = operationMember(line, "destination_is_new", Json(false)) == Json(true);
    // Equality is the mismatch here: a card announced as new that already exists, or one announced
    // as existing that is not live. Past this check `destination` has a value whenever `isNew` is
    // false, and the dereferences below rely on that.
    if (isNew == destination.has_value())
        throw StandinRefusal("stock_revision_conflict", "Карточка товара на точке назначения изменилась.");
    Json incoming = Json::object();
    if (isNew) {
        // The new card starts as a copy of the source's payload. Both quantity names are erased
        // first, so the source's amount cannot remain under a name the patch does not write.
        // Moving 4 out of 10 starts the card with 4 at stock revision 1.
        incoming = source.payload;
        incoming.erase("qty");
        incoming.erase("quantity");
        incoming.update(stockPatch(source, quantity, 1));
        incoming["id"] = destinationId;
        incoming["point_id"] = targetPoint;
        incoming["created_at"] = run.now.toUtc().toIso8601();
    } else {
        if (operationText(destination->payload, "point_id") != targetPoint)
            throw StandinRefusal("stock_transfer_target_point_mismatch",
                                 "Карточка назначения относится к другой точке.");
        if (stockRevisionOf(*destination) !=
            static_cast<std::int64_t>(operationNumber(line, "expected_destination_stock_revision", -1)))
            throw StandinRefusal("stock_revision_conflict", "Остаток изменился на сервере.");
        // An existing card gets only a stock patch: 2 in stock at revision 6 plus 4 moved gives 6
        // at revision 7.
        incoming = stockPatch(*destination, partQuantity(*destination) + quantity, stockRevisionOf(*destination) + 1);
    }
    // The refusals of this function lie above this line. The two merges belong together: after the
    // first alone, the units would have left one point without reaching the other.
    const StoredEntity out =
        mergeEntity(run, "parts", source.id, stockPatch(source, before - quantity, stockRevisionOf(source) + 1));
    const StoredEntity in = mergeEntity(run, "parts", destinationId, incoming);
    return Json{{"parts", Json::array({Json{{"part_id", out.id}, {"qty", quantityJson(partQuantity(out))}},
                                       Json{{"part_id", in.id}, {"qty", quantityJson(partQuantity(in))}}})}};
}

// A free bike at the source point moves to the target point.
Json inventoryTransfer(OperationRun& run) {
    const StoredEntity bike = requireLiveEntity(run.state, "bikes", operationText(run.payload, "bike_id"),
                                                "operational_record_not_found", "Велосипед не найден на сервере.");
    if (operationText(bike.payload, "point_id") != operationText(run.payload, "point_id"))
        throw StandinRefusal("inventory_transfer_source_point_mismatch", "Инвентарь относится к другой точке.");
    const std::string status = operationText(bike.payload, "status");
    // A bike with no status counts as free.
    if (!status.empty() && status != "free" && status != "available")
        throw StandinRefusal("inventory_transfer_not_free", "Перемещать можно только свободный инвентарь.");
    requireCurrentRevision(bike, run.payload, "expected_revision", "revision_conflict");
    const StoredEntity written =
        mergeEntity(run, "bikes", bike.id, Json{{"point_id", operationText(run.payload, "target_point_id")}});
    return Json{{"bike_id", written.id}, {"point_id", written.payload.value("point_id", Json())}};
}

// These wrappers give stockOperation the one-argument form the table holds. The kind text picks
// its branch and the history label; any text other than the receipt and write-off ones is handled
// as a counted correction.
Json stockReceipt(OperationRun& run) { return stockOperation(run, "stock_receipt"); }
Json stockWriteOff(OperationRun& run) { return stockOperation(run, "stock_writeoff"); }
Json stockCorrection(OperationRun& run) { return stockOperation(run, "stock_correction"); }

}  // namespace

// The table is built on the first call and shared afterwards, so the returned reference stays
// valid while the program runs.
const std::vector<OperationKindEntry>& stockOperationKinds() {
    static const std::vector<OperationKindEntry> kinds = {
        {"stock_receipt", stockReceipt},           {"stock_writeoff", stockWriteOff},
        {"stock_correction", stockCorrection},     {"stock_transfer", stockTransfer},
        {"inventory_transfer", inventoryTransfer},
    };
    return kinds;
}

}  // namespace nurv::standin
