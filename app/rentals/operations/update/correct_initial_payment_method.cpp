#include "rentals/operations/update/correct_initial_payment_method.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <cmath>
#include <vector>

namespace nurv {

void correctInitialPaymentMethod(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& at,
                                 const std::string& newMethod, const std::string& pointId, const std::string& rentalId,
                                 double paidAmount) {
    // Only the rental's income rows leave SQLite; a season's cash journal
    // stays in the file.
    const std::vector<Json> rows = tx.query(
        "SELECT entity_id, revision, payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
        "operation <> 'delete' AND json_valid(payload_json) AND "
        "nurv_lower(CAST(json_extract(payload_json, '$.entity_type') AS TEXT)) = 'rental' AND "
        "CAST(json_extract(payload_json, '$.entity_id') AS TEXT) = ? AND "
        "nurv_lower(CAST(json_extract(payload_json, '$.type') AS TEXT)) = 'income' ORDER BY entity_id",
        {rentalId});
    double sum = 0;
    std::vector<Json> payloads;
    payloads.reserve(rows.size());
    for (const Json& row : rows) {
        Json payload = decodeEntityPayload(row);
        sum += requireNonNegativeMoney(payload.value("amount", Json()), "rental cash amount");
        payloads.push_back(std::move(payload));
    }
    if (rows.empty() || !isSameMoney(roundMoney2(sum), paidAmount)) {
        throw StateError("Первоначальная кассовая запись проката не найдена или уже содержит доплату.");
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Json payload = payloads[i];
        const std::int64_t revision = maxRevision(rows[i], payload) + 1;
        payload["payment_method"] = newMethod;
        payload["payment_type_display"] = newMethod;
        payload["updated_at"] = at;
        payload["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, jsonTextForm(rows[i].at("entity_id")), "cash_operations", at, payload,
                                 pointId, revision);
    }
}

}  // namespace nurv
