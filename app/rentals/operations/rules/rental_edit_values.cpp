/*
 * Reads stored rentals and their payloads back into the values an edit works with. Loose words are
 * folded into fixed statuses and flags, deposit members are taken from the payload with fallbacks,
 * and a record is matched to an inventory item or given a substitute. Small helpers treat absent
 * members alike, so the readers need not test for them one by one.
 */
#include "rentals/operations/rules/rental_edit_values.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/operations/rules/rule_words.h"

#include <set>

namespace nurv {

namespace {

std::string memberText(const Json& payload, const char* key) {
    const auto it = payload.find(key);
    return it == payload.end() ? std::string() : valueTextForm(*it);
}

bool hasMember(const Json& payload, const char* key) {
    const auto it = payload.find(key);
    // A null member counts as absent, but an empty text counts as present.
    return it != payload.end() && !it->is_null();
}

std::optional<Instant> localTime(const Json& payload, const char* key) {
    const std::string text = trimText(memberText(payload, key));
    if (text.empty()) return std::nullopt;
    return parseDateTextLocal(text);
}

}  // namespace

std::string normalizeRentalItemStatus(const Json& value) {
    const std::string s = lowerTrim(valueTextForm(value));
    if (s == "returned") return s;
    if (s == "cancelled" || s == "canceled") return "cancelled";
    if (isWordOf(s, {"completed", "closed", "done", "finished"})) return "completed";
    // An unknown or empty status counts as active, so such an item is not taken for finished.
    return "active";
}

std::vector<RentalRecord> openRentalsForEdit(const std::vector<RentalRecord>& records) {
    std::vector<RentalRecord> open;
    std::set<std::int64_t> seenIds;
    for (const RentalRecord& record : records) {
        if (!isRentalOpen(record)) continue;
        const bool grouped = !trimText(record.group_id.value_or(std::string())).empty();
        // Grouped records pass without touching seenIds. An ungrouped record 7 listed twice is
        // kept once, while two grouped rows with the same id both stay.
        if (grouped || seenIds.insert(record.id).second) open.push_back(record);
    }
    return open;
}

bool isTruthyText(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    return isWordOf(lowerTrim(valueTextForm(value)), {"1", "true", "yes", "on"});
}

RentalDepositState depositStateFromPayload(const Json& payload) {
    RentalDepositState state;
    const std::string status =
        hasMember(payload, "deposit_status") ? lowerTrim(memberText(payload, "deposit_status")) : std::string("none");
    state.status = isWordOf(status, {"none", "held", "returned", "forfeited"}) ? status : std::string("none");
    // Read whatever the status is, so a deposit with status "none" can still carry an amount.
    state.amount =
        hasMember(payload, "deposit_amount")
            ? Money::fromRoubles(requireCachedNonNegativeNumber(payload.at("deposit_amount"), "Сумма залога"))
            : Money();
    // The receive method's own member wins over the general one, even when its text is empty. With
    // neither, the field is set to an empty text and not left as it was.
    if (hasMember(payload, "deposit_receive_payment_method")) {
        state.receive_payment_method = lowerTrim(memberText(payload, "deposit_receive_payment_method"));
    } else if (hasMember(payload, "deposit_method")) {
        state.receive_payment_method = lowerTrim(memberText(payload, "deposit_method"));
    } else {
        state.receive_payment_method = std::string();
    }
    state.settlement_payment_method = lowerTrim(memberText(payload, "deposit_settlement_payment_method"));
    state.received_at = localTime(payload, "deposit_received_at");
    state.resolved_at = localTime(payload, "deposit_resolved_at");
    return state;
}

InventoryItemRecord inventoryItemForRental(const RentalRecord& record,
                                           const std::vector<InventoryItemRecord>& inventory) {
    // An id of 0 or below is not searched for. An id that is missing from the inventory falls
    // through to the name.
    if (record.inventory_id.value_or(0) > 0) {
        for (const InventoryItemRecord& item : inventory) {
            // The item is returned with the record's own pricing snapshot applied, not as the
            // inventory holds it.
            if (item.id == *record.inventory_id) return withPricingSnapshot(item, record.pricing_snapshot);
        }
    }
    const std::string name = lowerTrim(record.inventory_name);
    if (!name.empty()) {
        for (const InventoryItemRecord& item : inventory) {
            if (lowerTrim(item.name) == name) return withPricingSnapshot(item, record.pricing_snapshot);
        }
    }
    // From here no inventory item matched, so the record supplies what later steps need from an
    // item.
    InventoryItemRecord substitute;
    // The record's own id stands in when no inventory id is stored.
    substitute.id = record.inventory_id.value_or(record.id);
    substitute.name = record.inventory_name;
    substitute.category = record.inventory_category;
    // The category id in the snapshot replaces the record's category; category_name below keeps
    // the record's text.
    if (record.pricing_snapshot && record.pricing_snapshot->is_object() &&
        record.pricing_snapshot->contains("category_id")) {
        substitute.category = valueTextForm(record.pricing_snapshot->at("category_id"));
    }
    substitute.category_name = record.inventory_category;
    substitute.point_name = record.point_name;
    substitute.status = "free";
    // Puts the promotion discount back on: a record priced 900 after a discount of 100 gives an
    // item price of 1000.
    substitute.price = record.price + record.promotion_discount;
    substitute.pricing_snapshot = record.pricing_snapshot;
    return substitute;
}

}  // namespace nurv
