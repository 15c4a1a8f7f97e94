/*
 * Moves part stock by the difference between what the repair had written off and what the
 * corrected lines write off. Stored rows and new lines are first summed per part, so splitting,
 * merging or reordering lines of one part moves nothing. Each part whose sum changed is then
 * checked and written once, and the caller gets the write-off status for each corrected line.
 */
#include "repairs/operations/correction/correction_part_stock.h"

#include "cache/records/part_stock_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <cmath>

namespace nurv {

namespace {

bool isWrittenOffStatus(const Json& payload) {
    const std::string status = normalizeCodeTextOf(payload.value("writeoff_status", Json()));
    return status == "written_off" || status == "sold";
}

// Whole quantities are stored as JSON integers and others as fractions; the size bound keeps the
// cast within the integer's range.
Json stockValue(double value) {
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) return static_cast<std::int64_t>(value);
    return value;
}

}  // namespace

PartLineTargets moveCorrectionPartStock(EntityCacheStore& cache, SqliteDatabase& tx, const RepairFinancialCorrection& c,
                                        bool finished, const std::vector<Json>& livePartRows) {
    std::map<std::string, bool> rowWrittenOff;
    std::map<std::string, double> oldQty;
    std::vector<std::string> order;
    for (const Json& row : livePartRows) {
        const Json payload = decodeEntityPayload(row);
        const bool writtenOff = isWrittenOffStatus(payload);
        rowWrittenOff[jsonTextForm(row.at("entity_id"))] = writtenOff;
        // A finished repair must have all its parts written off. A pending row would make the old
        // quantity uncertain and the difference wrong, so the correction stops.
        if (finished && !writtenOff) {
            throw StateError(
                "Статус списания запчастей закрытого ремонта неоднозначен. Синхронизируйте данные перед "
                "корректировкой.");
        }
        if (!writtenOff) continue;
        const std::string partId = requireServerUuid(payload.value("part_id", Json()), "written-off repair part");
        if (!oldQty.contains(partId)) order.push_back(partId);
        oldQty[partId] += requirePositiveQuantity(payload.value("qty", Json()), "part quantity");
    }
    PartLineTargets targets;
    std::map<std::string, double> newQty;
    for (const Json& line : c.parts) {
        const std::string lineId = line.at("line_id").get<std::string>();
        const auto found = rowWrittenOff.find(lineId);
        // In an unfinished repair a line keeps the state of its stored row, and a new line starts
        // as pending and takes no stock.
        const bool writtenOff = finished || (found != rowWrittenOff.end() && found->second);
        targets[lineId] = writtenOff ? "written_off" : "pending";
        if (!writtenOff) continue;
        // The id must already have the form requireServerUuid returns for stored rows; otherwise
        // one part would be counted under two keys.
        const std::string partId = line.at("part_id").get<std::string>();
        if (!oldQty.contains(partId) && !newQty.contains(partId)) order.push_back(partId);
        newQty[partId] += line.at("qty").get<double>();
    }
    for (const std::string& partId : order) {
        // A part missing on one side counts as 0 there. Going from 2 to 3 gives 1 and a stock of 5
        // becomes 4; removing the line gives -2 and the stock becomes 7.
        const double delta = roundQuantity(newQty[partId] - oldQty[partId]);
        if (std::fabs(delta) <= 0.0001) continue;
        const Json row = requireLiveEntityCacheRow(tx, "parts", partId);
        Json payload = decodeEntityPayload(row);
        const std::string partPoint = toLowerText(trimText(payloadMemberText(payload, "point_id")));
        // A part without a point is accepted and its row is written under the correction's point.
        // The part's point is in lower case here, so c.pointId has to be as well.
        if (!partPoint.empty() && partPoint != c.pointId)
            throw StateError("Запчасть ремонта относится к другой точке.");
        std::string name = trimText(payloadMemberText(payload, "name"));
        if (name.empty()) name = partId;
        const char* stockKey = partStockKey(payload);
        const double stock = requireNonNegativeRepairInput(payload.value(stockKey, Json()), "Остаток запчасти " + name);
        // Earlier parts of the loop may already be written when this throws, so the caller has to
        // let the transaction roll back.
        if (delta > stock + 0.0001) {
            throw StateError("Недостаточно запчасти \"" + name + "\": остаток " + quantityNumberText(stock) +
                             ", требуется " + quantityNumberText(delta) + ".");
        }
        const std::int64_t revision = maxRevision(row, payload) + 1;
        payload["id"] = partId;
        payload[stockKey] = stockValue(roundQuantity(stock - delta));
        payload["updated_at"] = c.at;
        payload["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, partId, "parts", c.at, payload, partPoint.empty() ? c.pointId : partPoint,
                                 revision);
    }
    return targets;
}

}  // namespace nurv
