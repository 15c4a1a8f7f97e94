/*
 * Decides whether an operation id is new, a repeat of the same operation, or taken by a different
 * one. The incoming payload is first priced and given its promotion, then the recorded payload is
 * loaded, and both are reduced by rentalOperationIdentity and compared as canonical text. The
 * payload is changed in place, so the caller goes on with the priced version whether the id is new
 * or repeated.
 */
#include "rentals/operations/bodies/rental_operation_idempotency.h"

#include "core/base/errors.h"
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/promotion_lineage.h"

#include <optional>

namespace nurv {

namespace {

// A key listed here takes part in the comparison: a retry that changes its value is refused, while
// a change to an unlisted header key goes unnoticed. Adding or removing a key therefore changes
// which retries are accepted.
const char* const kHeaderKeys[] = {"kind",
                                   "point_id",
                                   "shift_id",
                                   "employee_id",
                                   "rental_id",
                                   "client_id",
                                   "expected_revision",
                                   "start_time",
                                   "planned_end_time",
                                   "tariff_type",
                                   "club_card_applied",
                                   "total_amount",
                                   "paid_hours",
                                   "comment",
                                   "reason",
                                   "debt_mode",
                                   "debt_reason",
                                   "price_adjustment_reason",
                                   "deposit",
                                   "deposit_resolution",
                                   "initial_payment_method_correction"};

const char* const kCashEntryKeys[] = {"id",      "amount",      "payment_method", "category",
                                      "comment", "entity_type", "entity_id"};

// Gives null for a missing key, so an item without a price and an item with a null price have the
// same identity.
Json valueOr(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

}  // namespace

Json rentalOperationIdentity(const Json& payload) {
    Json identity = Json::object();
    if (!payload.is_object()) return identity;
    for (const char* key : kHeaderKeys) {
        // Header keys are copied only when present, unlike item and cash keys: a payload with a
        // null comment and one with no comment give different identities.
        if (payload.contains(key)) identity[key] = payload.at(key);
    }
    if (payload.contains("items") && payload.at("items").is_array()) {
        Json items = Json::array();
        for (const Json& item : payload.at("items")) {
            if (!item.is_object()) continue;
            Json entry = Json::object({{"item_id", valueOr(item, "item_id")},
                                       {"bike_id", valueOr(item, "bike_id")},
                                       {"price", valueOr(item, "price")}});
            // A null snapshot is treated as absent, so it adds no key to the entry.
            if (!valueOr(item, "pricing_snapshot").is_null()) entry["pricing_snapshot"] = item.at("pricing_snapshot");
            items.push_back(entry);
        }
        // Entries keep the payload's order, so the same items listed in another order form a
        // different identity.
        identity["items"] = items;
    }
    if (payload.contains("cash_entries") && payload.at("cash_entries").is_array()) {
        Json entries = Json::array();
        for (const Json& cash : payload.at("cash_entries")) {
            if (!cash.is_object()) continue;
            Json entry = Json::object();
            for (const char* key : kCashEntryKeys) entry[key] = valueOr(cash, key);
            entries.push_back(entry);
        }
        identity["cash_entries"] = entries;
    }
    return identity;
}

bool requireUnusedRentalOperationId(SqliteDatabase& tx, const std::string& operationId, Json& payload) {
    // Has to come before the comparison, because the identity includes item prices and pricing
    // snapshots, which pricing may change.
    applyCategoryPricingToOperation(tx, payload);
    attachPromotionToOperation(tx, payload);
    // A row whose cached operation is delete is skipped, so its id counts as new.
    const std::optional<Json> row = tx.queryOne(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
        "entity_id = ? AND operation <> 'delete' LIMIT 1",
        {operationId});
    if (!row) return false;
    const Json stored = decodeEntityPayload(*row);
    if (encodeJsonTextCanonical(rentalOperationIdentity(stored)) ==
        encodeJsonTextCanonical(rentalOperationIdentity(payload))) {
        return true;
    }
    throw StateError("This rental business operation id is already used by another action.");
}

}  // namespace nurv
