/*
 * Builds one expense row from a payout's request body and its receipt and puts it into
 * next_entity_cache. The row id and the payout id come from the receipt; point, time, amount and
 * method come from the body. Input that cannot make a row ends the call quietly, and the remaining
 * checks and the write share one transaction.
 */
#include "partners/stores/partner_payout_cash_row.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <memory>
#include <optional>
#include <string>

namespace nurv {

namespace {

// Gives text for a value of any type: 42 becomes "42", a string is trimmed, null or a missing key
// gives "". The object itself must be a JSON object, since value() throws on other types.
std::string memberText(const Json& object, const char* key) {
    const Json value = object.value(key, Json());
    if (value.is_string()) return trimText(value.get<std::string>());
    return value.is_null() ? std::string() : value.dump();
}

}  // namespace

void applyPartnerPayoutCashRow(MainDatabase& database, const Json& body, const Json& receipt,
                               const std::string& actorUserId, const std::string& actorName) {
    const std::string rowId = memberText(receipt, "cash_operation_id");
    const std::string pointId = memberText(body, "point_id");
    const std::string occurredAt = memberText(body, "occurred_at");
    const std::optional<Instant> at = Instant::parseIso8601(occurredAt);
    // The body's amount is money text of two decimals (its intent checked it).
    const std::optional<Money> amount = parseExactMoney(body.value("amount", Json()));
    // Nothing is written and no error is raised here; an amount of "0.00", for example, stops at
    // the positive check.
    if (rowId.empty() || pointId.empty() || !at || !amount || !amount->isPositive()) return;
    std::string method = toLowerText(memberText(body, "payment_method"));
    if (method.empty()) method = "cash";
    EntityCacheStore cache(database);
    const std::shared_ptr<SqliteDatabase> db = cache.openPrepared();
    db->transaction([&] {
        // The query does not look at `operation`, so a row held as deleted also counts and is not
        // brought back.
        if (db->queryOne("SELECT 1 FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = ?",
                         {rowId}))
            return;
        // Of several open shifts at the point the one opened last is taken; with none, shift_id
        // below is null.
        const std::optional<Json> shift = db->queryOne(
            "SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND operation <> 'delete' AND "
            "json_extract(payload_json, '$.point_id') = ? AND json_extract(payload_json, '$.status') = 'open' "
            "ORDER BY json_extract(payload_json, '$.opened_at') DESC LIMIT 1",
            {pointId});
        const std::string changedAt = at->toUtc().toIso8601();
        Json row = Json::object();
        row["id"] = rowId;
        row["type"] = "expense";
        row["category"] = "Выплата партнёру";
        row["amount"] = moneyJsonReal(*amount);
        row["payment_method"] = method;
        row["payment_type_display"] = method;
        row["comment"] = body.value("comment", Json());
        row["entity_type"] = "partner_payout";
        row["entity_id"] = memberText(receipt, "id");
        row["point_id"] = pointId;
        row["actor_user_id"] = actorUserId;
        if (!trimText(actorName).empty()) row["actor_name"] = trimText(actorName);
        row["shift_id"] = shift ? shift->value("entity_id", Json()) : Json(nullptr);
        // The day is local while the times are UTC: at UTC+3, a payout at 22:30 UTC on 1 May gets
        // the date 2 May.
        row["date"] = formatDateYmd(at->toLocal());
        row["occurred_at"] = changedAt;
        row["created_at"] = changedAt;
        row["revision"] = 1;
        upsertProjectedEntityRow(cache, *db, rowId, "cash_operations", changedAt, row, pointId, 1);
    });
}

}  // namespace nurv
