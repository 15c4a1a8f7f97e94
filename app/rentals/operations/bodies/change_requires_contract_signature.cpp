/*
 * Compares a requested change with the stored rental and answers true only when some compared term
 * differs and the bike categories involved require a signature. Items, amounts, times and tariff
 * fields are checked in turn, and each check can only raise one shared flag, never lower it. On
 * the way the categories of stored and requested bikes are gathered, and the contract rules are
 * asked about them at the very end.
 */
#include "rentals/operations/bodies/change_requires_contract_signature.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/hundredths.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/same_operation_time.h"

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace nurv {

namespace {

// Two values that both name no readable time count as equal; one readable and one unreadable count
// as different.
bool sameUtcTime(const Json& a, const Json& b) {
    const std::optional<Instant> x = parseOperationTime(a);
    const std::optional<Instant> y = parseOperationTime(b);
    if (!x || !y) return !x && !y;
    return *x == *y;
}

// Hours different to the hundredth: 2.004 against 2 is no change; hours that
// are no number count as none.
bool hoursDiffer(double a, double b) {
    const auto hundredths = [](double hours) { return std::isfinite(hours) ? roundToHundredths(hours) : 0.0; };
    return hundredths(a) != hundredths(b);
}

}  // namespace

bool changeRequiresContractSignature(SqliteDatabase& tx, const Json& rental, const Json& payload,
                                     const std::vector<Json>& liveItemRows, const ContractRuleLookup* rules) {
    const std::string kind = payloadMemberText(payload, "kind");
    std::map<std::string, Json> live;
    for (const Json& row : liveItemRows) live[jsonTextForm(row.value("entity_id", Json()))] = decodeEntityPayload(row);
    std::map<std::string, std::string> bikeCategories;
    std::vector<std::string> categories;
    // Each bike is read once per call, even when the stored and the requested item both name it. A
    // bike without a category is remembered too, but adds nothing to the list the rules see.
    const auto addCategory = [&](const Json& bikeIdValue) {
        const std::string bikeId = trimText(jsonTextForm(bikeIdValue));
        if (bikeId.empty()) return;
        auto found = bikeCategories.find(bikeId);
        if (found == bikeCategories.end()) {
            const Json bike = decodeEntityPayload(requireLiveEntityCacheRow(tx, "bikes", bikeId));
            found = bikeCategories.emplace(bikeId, trimText(payloadMemberText(bike, "category"))).first;
        }
        if (!found->second.empty()) categories.push_back(found->second);
    };
    for (const auto& [id, item] : live) {
        // On a close, an item finished earlier no longer decides whether a signature is needed. It
        // stays in the live map, so payload items are still matched against it and its retained
        // price still counts below.
        if (kind == "rental_close" && isFinishedRentalStatus(payloadMember(item, "status"))) continue;
        addCategory(payloadMember(item, "bike_id"));
    }
    bool changed = false;
    std::set<std::string> payloadItemIds;
    const Json& items = payloadMember(payload, "items");
    if (items.is_array()) {
        for (const Json& item : items) {
            if (!item.is_object()) continue;
            const std::string itemId = payloadMemberText(item, "item_id");
            payloadItemIds.insert(itemId);
            const auto counterpart = live.find(itemId);
            if (counterpart == live.end() ||
                payloadMember(counterpart->second, "bike_id") != payloadMember(item, "bike_id")) {
                changed = true;
            } else if (Money::fromRoubles(toDoubleLenient(payloadMember(item, "price"))) !=
                       Money::fromRoubles(toDoubleLenient(payloadMember(counterpart->second, "price")))) {
                changed = true;
            } else if (item.contains("status") && item.at("status") != payloadMember(counterpart->second, "status")) {
                changed = true;
            }
            // Added for unchanged items as well, and for the requested bike rather than the stored
            // one, so a swap into a category that requires a signature is noticed.
            addCategory(payloadMember(item, "bike_id"));
        }
    }
    // For these two kinds a live item left out of the payload counts as removed. Other kinds, a
    // close among them, may name only some of the items.
    if (kind == "rental_admin_correction" || kind == "rental_update") {
        for (const auto& [id, item] : live) {
            if (!payloadItemIds.contains(id)) changed = true;
        }
    }
    for (const char* key : {"total_amount", "paid_hours"}) {
        if (!payload.contains(key)) continue;
        const double stated = toDoubleLenient(payload.at(key));
        const double stored = toDoubleLenient(payloadMember(rental, key));
        if (std::string(key) == "paid_hours") {
            if (hoursDiffer(stated, stored)) changed = true;
            continue;
        }
        // Different in kopecks: 500.004 against 500 is no change.
        Money given = Money::fromRoubles(stated);
        // The stated total is topped up with retained prices before comparing: 300 stated plus 200
        // retained equals a stored 500, so nothing changed.
        if (kind == "rental_close" && payloadMember(rental, "rental_contract").is_object()) {
            // The prices the close itself keeps: a cancelled item counts nothing.
            for (const auto& [id, item] : live) given += retainedFinishedItemPrice(item);
        }
        if (given != Money::fromRoubles(stored)) changed = true;
    }
    for (const char* key : {"start_time", "planned_end_time"}) {
        if (payload.contains(key) && !sameUtcTime(payload.at(key), payloadMember(rental, key))) changed = true;
    }
    // Compared as plain JSON values, without the lenient reading the amounts get.
    for (const char* key : {"tariff_type", "club_card_applied"}) {
        if (payload.contains(key) && payload.at(key) != payloadMember(rental, key)) changed = true;
    }
    if (!contractRulesForCategories(rules, categories).requires_signature) return false;
    return changed;
}

}  // namespace nurv
