#include "rentals/operations/rules/rental_edit_values.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/operations/rules/rule_words.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 19> kCorrectionScalarKeys = {"id",
                                                                    "kind",
                                                                    "contract_version",
                                                                    "rental_id",
                                                                    "expected_revision",
                                                                    "point_id",
                                                                    "shift_id",
                                                                    "employee_id",
                                                                    "removal_mode",
                                                                    "total_amount",
                                                                    "adjustment_payment_method",
                                                                    "adjustment_cash_operation_id",
                                                                    "reason",
                                                                    "audit_reason",
                                                                    "start_time",
                                                                    "planned_end_time",
                                                                    "paid_hours",
                                                                    "tariff_type",
                                                                    "club_card_applied"};

std::string memberText(const Json& payload, const char* key) {
    const auto it = payload.find(key);
    return it == payload.end() ? std::string() : valueTextForm(*it);
}

bool hasMember(const Json& payload, const char* key) {
    const auto it = payload.find(key);
    return it != payload.end() && !it->is_null();
}

std::optional<Instant> localTime(const Json& payload, const char* key) {
    const std::string text = trimText(memberText(payload, key));
    if (text.empty()) return std::nullopt;
    return parseDateTextLocal(text);
}

Json sortedItems(const Json& list, std::initializer_list<const char*> keys, bool snapshot) {
    std::vector<Json> items;
    for (const Json& element : list) {
        if (!element.is_object()) continue;
        Json item = Json::object();
        for (const char* key : keys) item[key] = element.contains(key) ? element.at(key) : Json();
        if (snapshot) {
            const auto it = element.find("pricing_snapshot");
            if (it != element.end() && !it->is_null()) item["pricing_snapshot"] = *it;
        }
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
        return valueTextForm(a.at("item_id")) < valueTextForm(b.at("item_id"));
    });
    Json out = Json::array();
    for (Json& item : items) out.push_back(std::move(item));
    return out;
}

}  // namespace

std::string normalizeRentalItemStatus(const Json& value) {
    const std::string s = lowerTrim(valueTextForm(value));
    if (s == "returned") return s;
    if (s == "cancelled" || s == "canceled") return "cancelled";
    if (isWordOf(s, {"completed", "closed", "done", "finished"})) return "completed";
    return "active";
}

std::vector<RentalRecord> openRentalsForEdit(const std::vector<RentalRecord>& records) {
    std::vector<RentalRecord> open;
    std::set<std::int64_t> seenIds;
    for (const RentalRecord& record : records) {
        if (!isRentalOpen(record)) continue;
        const bool grouped = !trimText(record.group_id.value_or(std::string())).empty();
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
    state.amount = hasMember(payload, "deposit_amount")
                       ? requireCachedNonNegativeNumber(payload.at("deposit_amount"), "Сумма залога")
                       : 0.0;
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

Json canonicalRentalCorrectionPayload(const Json& payload) {
    Json canonical = Json::object();
    for (std::string_view key : kCorrectionScalarKeys) {
        const std::string name(key);
        if (payload.contains(name)) canonical[name] = payload.at(name);
    }
    if (const auto removed = payload.find("removed_items"); removed != payload.end() && removed->is_array()) {
        canonical["removed_items"] = sortedItems(*removed, {"item_id", "charged_price"}, false);
    }
    if (const auto remaining = payload.find("remaining_items"); remaining != payload.end() && remaining->is_array()) {
        canonical["remaining_items"] = sortedItems(*remaining, {"item_id", "bike_id", "price"}, true);
    }
    return canonical;
}

InventoryItemRecord inventoryItemForRental(const RentalRecord& record,
                                           const std::vector<InventoryItemRecord>& inventory) {
    if (record.inventory_id.value_or(0) > 0) {
        for (const InventoryItemRecord& item : inventory) {
            if (item.id == *record.inventory_id) return withPricingSnapshot(item, record.pricing_snapshot);
        }
    }
    const std::string name = lowerTrim(record.inventory_name);
    if (!name.empty()) {
        for (const InventoryItemRecord& item : inventory) {
            if (lowerTrim(item.name) == name) return withPricingSnapshot(item, record.pricing_snapshot);
        }
    }
    InventoryItemRecord substitute;
    substitute.id = record.inventory_id.value_or(record.id);
    substitute.name = record.inventory_name;
    substitute.category = record.inventory_category;
    if (record.pricing_snapshot && record.pricing_snapshot->is_object() &&
        record.pricing_snapshot->contains("category_id")) {
        substitute.category = valueTextForm(record.pricing_snapshot->at("category_id"));
    }
    substitute.category_name = record.inventory_category;
    substitute.point_name = record.point_name;
    substitute.status = "free";
    substitute.price = record.price + record.promotion_discount;
    substitute.pricing_snapshot = record.pricing_snapshot;
    return substitute;
}

}  // namespace nurv
