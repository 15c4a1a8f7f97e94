/*
 * Turns a stock request into new quantities on the cached parts plus one staged business
 * operation. The request is trimmed, checked, sorted and made into a payload before the database
 * is opened, so a malformed one never starts a transaction. Inside the transaction the payload is
 * first compared with what is recorded under the operation id; then each line rereads its part,
 * computes the change and rewrites the row, and staging comes last. The receipt and write-off
 * entry points only merge the lines and pass on to the same path.
 */
#include "stock/operations/stock_operations.h"

#include "cache/records/part_stock_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_operations.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/real_from_text.h"
#include "rentals/operations/store/recorded_operation_replay.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Quantities are doubles, so a write-off of the whole stock can end a hair below zero. A stock of
// 0.99995 less 1 gives -0.00005, which passes and is stored as 0.
constexpr double kStockTolerance = 0.0001;
constexpr const char* kPartsEntityType = "parts";

// Gives an empty text for a missing, non-string or blank point, which projectStockLine takes as a
// part without a point of its own.
std::string payloadPointId(const Json& payload) {
    const auto found = payload.find("point_id");
    if (found == payload.end() || !found->is_string()) return {};
    return trimText(found->get<std::string>());
}

// Expects both texts already trimmed, so that one made of spaces counts as empty. The lengths are
// in UTF-16 units: a character outside the basic plane counts as two.
void validateStockRequest(const std::string& kind, const std::vector<StockOperationLine>& lines,
                          const std::string& reason, const std::string& comment) {
    if (kind != kStockWriteOffKind && kind != kStockReceiptKind && kind != kStockCorrectionKind)
        throw StateError("Неизвестный тип складской операции.");
    if (lines.empty() || lines.size() > kStockOperationLineLimit)
        throw StateError("Складская операция должна содержать от 1 до 500 строк.");
    if (reason.empty() && comment.empty()) throw StateError("Укажите причину или комментарий складской операции.");
    if (utf16Length(reason) > 1000 || utf16Length(comment) > 2000)
        throw StateError("Причина или комментарий складской операции слишком длинные.");
}

// The lines in ascending code-unit order of their part ids.
std::vector<StockOperationLine> sortedStockLines(std::vector<StockOperationLine> lines) {
    // The lines form an ordered array in the payload, so without the sort the same parts entered
    // in another order would make a different payload. Lines with equal part ids keep their given
    // order.
    std::stable_sort(lines.begin(), lines.end(), [](const StockOperationLine& a, const StockOperationLine& b) {
        return compareUtf16(a.partId, b.partId) < 0;
    });
    return lines;
}

// Holds only what was requested, nothing read from the cache. A repeat therefore builds the same
// payload even after the first run has changed the stock.
Json stockOperationPayload(const std::string& operationId, const std::string& kind, const std::string& pointId,
                           const std::string& occurredAt, const std::string& reason, const std::string& comment,
                           const std::vector<StockOperationLine>& lines) {
    Json payload = Json::object();
    payload["id"] = operationId;
    payload["kind"] = kind;
    payload["point_id"] = pointId;
    payload["occurred_at"] = occurredAt;
    payload["reason"] = reason;
    payload["comment"] = comment;
    payload["lines"] = Json::array();
    for (const StockOperationLine& line : lines) payload["lines"].push_back(stockLineToJson(line, kind));
    return payload;
}

struct StockChange {
    double before = 0;
    double after = 0;  // the raw result, before the clamp at 0
};

// Computes one line's effect without writing. A receipt or write-off is relative to the cached
// stock: 5 less 3 gives 2. A correction replaces the stock with the counted number, and it alone
// uses the revision.
StockChange projectedChange(const std::string& kind, const StockOperationLine& line, double before,
                            std::int64_t revisionBefore) {
    if (line.quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
    if (kind == kStockReceiptKind) {
        const double after = before + static_cast<double>(line.quantity);
        // The stock and the received quantity can each be within the bound while their sum is not.
        if (!isStockQuantityInBound(after)) throw StateError(kStockTooLargeText);
        return {before, after};
    }
    if (kind == kStockWriteOffKind) {
        const double after = before - static_cast<double>(line.quantity);
        if (after < -kStockTolerance) {
            throw StateError("Недостаточно товара «" + line.name + "»: остаток " + quantityNumberText(before) +
                             ", требуется " + std::to_string(line.quantity) + ".");
        }
        return {before, after};
    }
    // Missing fields are a caller's mistake rather than something the user can correct, hence
    // another error type than the refusals around it.
    if (!line.countedQuantity || !line.expectedStockRevision)
        throw ArgumentError("A stock correction line needs a counted quantity and an expected stock revision.");
    // A count overwrites the stock, so it would silently undo a change made after the counting.
    // With revision 7 expected and 8 cached the line is refused.
    if (*line.expectedStockRevision != revisionBefore)
        throw StockRevisionConflict(line.name, *line.expectedStockRevision, revisionBefore);
    if (*line.countedQuantity < 0) throw StateError("Количество должно быть больше нуля.");
    if (*line.countedQuantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
    return {before, static_cast<double>(*line.countedQuantity)};
}

// Reads the row through the transaction for every line, so a later line starts from what the
// earlier ones wrote. Throwing here refuses the whole operation, not just this line.
void projectStockLine(BusinessOperationStore& store, SqliteDatabase& tx, const StockOperationLine& line,
                      const std::string& kind, const std::string& operationId, const std::string& pointId,
                      const std::string& occurredAt, const std::string& reason, const std::string& comment) {
    const Json row = requireLiveEntityCacheRow(tx, kPartsEntityType, line.partId);
    Json payload = decodeEntityPayload(row);
    const std::string ownPoint = payloadPointId(payload);
    // A part without a point passes, and its row is then filed under the operation's point.
    if (!ownPoint.empty() && ownPoint != pointId)
        throw StateError("Запчасть «" + line.name + "» относится к другой точке.");
    const double before = cachedStockQuantity(payload);
    // Must come before the arithmetic: a NaN compares false with everything and would slip through
    // the shortage check.
    if (!std::isfinite(before) || before < 0)
        throw StateError("У запчасти «" + line.name + "» некорректный локальный остаток.");
    const std::int64_t revisionBefore = cachedStockRevision(payload);
    const StockChange change = projectedChange(kind, line, before, revisionBefore);
    // Clamps the tiny negative result that the tolerance lets through.
    const double stored = change.after > 0 ? change.after : 0.0;
    // Two counters advance here: this one is the entity's revision, taken past the higher of row
    // and payload, while stock_revision counts stock changes and guards corrections.
    const std::int64_t revision = maxRevision(row, payload) + 1;

    Json stockChange = Json::object();
    stockChange["kind"] = kind;
    stockChange["operation_id"] = operationId;
    stockChange["quantity_before"] = jsonQuantity(before);
    stockChange["quantity_after"] = jsonQuantity(stored);
    // Taken from the raw result, so the delta keeps the requested amount even when the stored
    // quantity was clamped.
    stockChange["quantity_delta"] = jsonQuantity(change.after - before);
    stockChange["stock_revision_before"] = revisionBefore;
    stockChange["stock_revision_after"] = revisionBefore + 1;
    stockChange["reason"] = reason;
    stockChange["comment"] = comment;
    stockChange["occurred_at"] = occurredAt;

    // The decoded payload is edited in place, so the part's other fields survive the rewrite. Only
    // the latest stock change is kept on the part.
    payload["id"] = line.partId;
    setPartStock(payload, jsonQuantity(stored));
    payload["stock_revision"] = revisionBefore + 1;
    payload["updated_at"] = occurredAt;
    payload["revision"] = revision;
    payload["_stock_change"] = std::move(stockChange);
    const std::string rowPoint = ownPoint.empty() ? pointId : ownPoint;
    upsertProjectedEntityRow(store.entityCache(), tx, line.partId, kPartsEntityType, occurredAt, payload, rowPoint,
                             revision);
}

}  // namespace

double cachedStockQuantity(const Json& payload) {
    const Json& value = partStockValue(payload);
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return 0;
    std::string text = trimText(value.get<std::string>());
    // Accepts a decimal comma, so that a stored "2,5" reads as 2.5.
    std::replace(text.begin(), text.end(), ',', '.');
    return realFromText(text).value_or(0);
}

// A missing or unreadable revision counts as 0, and the next stock change then makes it 1. A
// number with a fraction is cut toward zero (4.7 gives 4), but the text "4.7" gives 0 because the
// dot is not among the accepted characters.
std::int64_t cachedStockRevision(const Json& payload) {
    if (!payload.contains("stock_revision")) return 0;
    const Json& value = payload.at("stock_revision");
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? static_cast<std::int64_t>(std::trunc(number)) : 0;
    }
    if (!value.is_string()) return 0;
    const std::string text = trimText(value.get<std::string>());
    // stoll stops at the first character it cannot use and would read "12abc" as 12, so such texts
    // are turned away first.
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return 0;
    try {
        return std::stoll(text);
    } catch (const std::exception&) {
        // Reached for a lone "-" or a number that does not fit 64 bits.
        return 0;
    }
}

void recordStockOperation(BusinessOperationStore& store, const std::string& comment, const std::string& kind,
                          const std::vector<StockOperationLine>& lines, Instant occurredAt,
                          const std::string& operationId, const RentalPoint& point, const std::string& reason) {
    const std::string trimmedReason = trimText(reason);
    const std::string trimmedComment = trimText(comment);
    validateStockRequest(kind, lines, trimmedReason, trimmedComment);
    const std::string pointId = requireServerUuid(point.external_id, "точки");
    const std::string id = requireServerUuid(std::optional<std::string>(operationId), "складской операции");
    // One UTC text serves the payload, the parts' updated_at and the staged operation, so they
    // agree, and the same instant given in another offset still makes the same payload.
    const std::string at = occurredAt.toUtc().toIso8601();
    const std::vector<StockOperationLine> sorted = sortedStockLines(lines);
    const Json payload = stockOperationPayload(id, kind, pointId, at, trimmedReason, trimmedComment, sorted);

    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        // Must precede the projection: a repeated receipt of 5 onto 10 would otherwise end at 20
        // instead of 15.
        if (isRecordedOperationReplay(*db, id, payload)) {
            // The decoded rows are dropped; a replay reads them only so that a part whose row is
            // no longer usable still raises its error.
            for (const StockOperationLine& line : lines)
                decodeEntityPayload(requireLiveEntityCacheRow(*db, kPartsEntityType, line.partId));
            return;
        }
        for (const StockOperationLine& line : sorted)
            projectStockLine(store, *db, line, kind, id, pointId, at, trimmedReason, trimmedComment);
        // Staged in the same transaction as the rows, after every line has passed, so the
        // quantities and the operation sent to the server commit together.
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, id, payload, pointId);
    });
}

// The line limit applies after merging, so more than 500 selections can pass when they merge into
// 500 lines or fewer.
void stageStockReceipt(BusinessOperationStore& store, const std::string& comment,
                       const std::vector<StockLineSelection>& lines, Instant occurredAt, const std::string& operationId,
                       const RentalPoint& point, const std::string& reason) {
    recordStockOperation(store, comment, kStockReceiptKind, aggregateStockLines(lines), occurredAt, operationId, point,
                         reason);
}

// Merging lets the shortage check see a part's total: two selections of 3 against a stock of 5 are
// refused as 6.
void stageStockWriteOff(BusinessOperationStore& store, const std::string& comment,
                        const std::vector<StockLineSelection>& lines, Instant occurredAt,
                        const std::string& operationId, const RentalPoint& point, const std::string& reason) {
    recordStockOperation(store, comment, kStockWriteOffKind, aggregateStockLines(lines), occurredAt, operationId, point,
                         reason);
}

}  // namespace nurv
