#include "rentals/operations/update/correct_initial_payment_method.h"

#include "cache/store/cached_shift_status.h"
#include "core/base/errors.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/kept_shift_payments.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <cmath>
#include <vector>

namespace nurv {

namespace {

// A kept row's money moved to the new method in the correction's shift.
void writeMovedLine(EntityCacheStore& cache, SqliteDatabase& tx, const InitialPaymentMethodCorrection& c,
                    const RestatedPaymentLine& line) {
    const RentalCommandScope& scope = *c.scope;
    IncomeCacheRowFields fields;
    fields.id = line.cashRowId;
    fields.shiftId = scope.shift_id ? Json(*scope.shift_id) : Json();
    fields.pointId = scope.point_id;
    fields.category = "Распределение оплаты проката";
    fields.amount = line.amount.isNegative() ? -line.amount : line.amount;
    fields.paymentMethod = line.method;
    fields.paymentTypeDisplay = cashMethodDisplay(line.method);
    fields.entityType = "rental_financial_split";
    fields.entityId = c.rentalId;
    fields.at = c.at;
    if (const std::optional<Instant> at = Instant::parseIso8601(c.at)) fields.date = formatDateYmd(at->toLocal());
    fields.employeeId = scope.employee_id;
    fields.employee = &scope.employee;
    fields.actor = c.actor;
    Json row = buildIncomeCacheRow(fields);
    if (line.amount.isNegative()) row["type"] = "expense";
    upsertProjectedEntityRow(cache, tx, line.cashRowId, "cash_operations", c.at, row, scope.point_id, 1);
}

}  // namespace

void correctInitialPaymentMethod(EntityCacheStore& cache, SqliteDatabase& tx, const InitialPaymentMethodCorrection& c) {
    // Only the rental's payment rows leave SQLite (what the handover took
    // and the splits an earlier correction of the method wrote); a season's
    // cash journal stays in the file.
    const std::vector<Json> rows = tx.query(
        "SELECT entity_id, revision, payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
        "operation <> 'delete' AND json_valid(payload_json) AND CAST(json_extract(payload_json, '$.entity_id') AS "
        "TEXT) = ? AND ((nurv_lower(CAST(json_extract(payload_json, '$.entity_type') AS TEXT)) = 'rental' AND "
        "nurv_lower(CAST(json_extract(payload_json, '$.type') AS TEXT)) = 'income') OR "
        "nurv_lower(CAST(json_extract(payload_json, '$.entity_type') AS TEXT)) = 'rental_financial_split') ORDER BY "
        "entity_id",
        {c.rentalId});
    Money sum;
    std::vector<Json> payloads;
    std::vector<HeldPaymentRow> held;
    payloads.reserve(rows.size());
    for (const Json& row : rows) {
        Json payload = decodeEntityPayload(row);
        const Money amount = requireNonNegativeMoneyAmount(payload.value("amount", Json()), "rental cash amount");
        const Money signedAmount = lowerTrimmedText(payload.value("type", Json())) == "expense" ? -amount : amount;
        sum += signedAmount;
        const std::string shiftId = lowerTrimmedText(payload.value("shift_id", Json()));
        held.push_back({shiftId, lowerTrimmedText(payload.value("payment_method", Json())), signedAmount,
                        isCachedShiftOpen(tx, shiftId)});
        payloads.push_back(std::move(payload));
    }
    if (rows.empty() || sum != c.paidAmount) {
        throw StateError("Первоначальная кассовая запись проката не найдена или уже содержит доплату.");
    }
    const RestatedMethod restated = restateMethodKeepingOtherShifts(
        held, c.scope->shift_id.value_or(std::string()), c.newMethod,
        [&](const std::string& name) { return deriveNameBasedUuid(c.operationId, name); });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!restated.rewritten[i]) continue;
        Json payload = payloads[i];
        const std::int64_t revision = maxRevision(rows[i], payload) + 1;
        payload["payment_method"] = c.newMethod;
        payload["payment_type_display"] = c.newMethod;
        payload["updated_at"] = c.at;
        payload["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, jsonTextForm(rows[i].at("entity_id")), "cash_operations", c.at, payload,
                                 c.scope->point_id, revision);
    }
    for (const RestatedPaymentLine& line : restated.lines) writeMovedLine(cache, tx, c, line);
}

}  // namespace nurv
