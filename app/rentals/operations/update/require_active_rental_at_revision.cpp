#include "rentals/operations/update/require_active_rental_at_revision.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"

#include <cmath>

namespace nurv {

namespace {}  // namespace

Json requireActiveRentalAtRevision(SqliteDatabase& tx, const std::string& rentalId, const std::string& pointId,
                                   std::int64_t expectedRevision) {
    Json row = requireLiveEntityCacheRow(tx, "rentals", rentalId);
    const Json rental = decodeEntityPayload(row);
    requireSamePoint(rental, pointId, "rental " + rentalId);
    const std::string status = lowerTrimmedText(rental.value("status", Json()));
    if (status != "active" && status != "open") throw StateError("Only an active rental can be changed.");
    if (maxRevision(row, rental) != expectedRevision)
        throw StateError("Прокат изменился после загрузки. Обновите данные и повторите.");
    return row;
}

bool isRentalTotalReduced(Money newTotal, Money storedTotal) { return newTotal < storedTotal; }

void requirePriceReductionReason(const std::optional<std::string>& reason, Money newTotal, Money storedTotal) {
    if (!isRentalTotalReduced(newTotal, storedTotal)) return;
    if (!reason || codePointCount(trimText(*reason)) < 3) throw StateError("Укажите причину снижения цены проката.");
}

std::vector<Json> rentalItemPayloadsWithIds(const std::vector<Json>& rows) {
    std::vector<Json> payloads;
    payloads.reserve(rows.size());
    for (const Json& row : rows) {
        Json payload = decodeEntityPayload(row);
        payload["id"] = jsonTextForm(row.at("entity_id"));
        payloads.push_back(std::move(payload));
    }
    return payloads;
}

}  // namespace nurv
