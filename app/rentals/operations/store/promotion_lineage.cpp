/*
 * Guards the discount split of a promoted rental and marks its operations with the reservation id.
 * attachPromotionToOperation decides whether an operation is concerned: one already stored gets
 * its earlier acknowledgement back unchecked, others are checked against the cached rental and
 * then marked. checkPromotionItemLineage weighs whether anything bearing on the price changes
 * against whether the item set goes beyond the promotion; partial returns are judged by the
 * returned ids alone. The comparison is with cached rows, so it has to run before the operation's
 * own changes are written there.
 */
#include "rentals/operations/store/promotion_lineage.h"

#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/real_from_text.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/same_operation_time.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace nurv {

namespace {

// code-word-kept: the rejection rules tell this refusal by the code before
// its colon.
const char* const kLineageRefusal =
    "promo_item_lineage_required: Распределение скидки между текущими позициями не подтверждено. Пересчёт цены и "
    "возврат остановлены; можно закрыть прокат по сохранённой цене.";

const Json& promotionLineageMember(const Json& object, const char* key) { return payloadMember(object, key); }

std::string promotionLineageTextOf(const Json& object, const char* key) { return payloadMemberText(object, key); }

std::int64_t promoKopecks(const Json& value) {
    return requireNonNegativeMoneyAmount(value, "promo rental money").kopecks();
}

std::set<std::string> promotionItemSet(const Json& promotion) {
    std::set<std::string> ids;
    const Json& items = promotionLineageMember(promotion, "items");
    // Without a list nothing is covered, so any unfinished live item later counts as outside the
    // promotion.
    if (items.is_null()) return ids;
    if (!items.is_array()) throw StateError("Promotion items must be a list.");
    for (const Json& entry : items) {
        if (entry.is_object()) ids.insert(promotionLineageTextOf(entry, "item_id"));
    }
    return ids;
}

// Spelling null as a word keeps an absent value apart from an empty text, while absent and
// explicit null stay equal.
std::string textOrNullWord(const Json& object, const char* key) {
    const Json& value = promotionLineageMember(object, key);
    return value.is_null() ? std::string("null") : jsonTextForm(value);
}

bool valuesDiffer(const Json& payload, const Json& rental, const char* key) {
    const std::string name = key;
    if (name == "start_time" || name == "planned_end_time")
        return !sameOperationTime(promotionLineageMember(payload, key), promotionLineageMember(rental, key));
    // Paid hours are compared as numbers, so "2" and "2.0" are the same; two texts that are both
    // unreadable also count as equal.
    if (name == "paid_hours")
        return realFromText(jsonTextForm(promotionLineageMember(payload, key))) !=
               realFromText(jsonTextForm(promotionLineageMember(rental, key)));
    return textOrNullWord(payload, key) != textOrNullWord(rental, key);
}

}  // namespace

void checkPromotionItemLineage(SqliteDatabase& tx, const Json& payload, const Json& rentalPayload,
                               const Json& promotion) {
    const std::set<std::string> promoted = promotionItemSet(promotion);
    const std::string kind = promotionLineageTextOf(payload, "kind");
    if (kind == "partial_rental_return") {
        const Json& returned = promotionLineageMember(payload, "returned_item_ids");
        if (!returned.is_array()) throw StateError("returned_item_ids must be a list.");
        for (const Json& id : returned) {
            // One returned item outside the promotion refuses the whole return; an empty list
            // passes.
            if (!promoted.contains(jsonTextForm(id))) throw StateError(kLineageRefusal);
        }
        return;
    }
    static const std::set<std::string> exempt = {"rental_cancel",          "rental_reopen",
                                                 "rental_partial_close",   "rental_payment_method_correction",
                                                 "rental_deposit_receive", "rental_deposit_resolve"};
    // These kinds leave before any cached item is read, so a kind added to the set skips the price
    // and item comparisons altogether.
    if (exempt.contains(kind)) return;
    // Only the JSON value true counts here, not the text "true" or the number 1.
    if (promotionLineageMember(payload, "payment_allocation_only") == Json(true)) return;

    std::map<std::string, Json> live;
    for (LiveRentalItem& item : loadLiveRentalItems(tx, promotionLineageTextOf(payload, "rental_id"))) {
        live[jsonTextForm(item.row.at("entity_id"))] = std::move(item.payload);
    }
    bool outside = false;
    for (const auto& [id, item] : live) {
        // Finished items are left out, so an uncovered position that is already closed does not
        // block later changes.
        if (!isFinishedRentalStatus(promotionLineageMember(item, "status")) && !promoted.contains(id)) outside = true;
    }
    std::vector<Json> payloadItems;
    if (promotionLineageMember(payload, "items").is_array()) {
        for (const Json& item : payload.at("items")) {
            if (item.is_object()) payloadItems.push_back(item);
        }
    }
    bool added = false;
    for (const Json& item : payloadItems) {
        if (!live.contains(promotionLineageTextOf(item, "item_id"))) added = true;
    }

    // The three correction kinds count as a change even when every compared value is equal.
    bool changed = added || kind == "rental_item_correction" || kind == "rental_amount_correction" ||
                   kind == "rental_club_card_correction";
    // A total is compared only when the operation carries one; leaving it out is no change.
    if (payload.contains("total_amount") && promoKopecks(payload.at("total_amount")) !=
                                                promoKopecks(promotionLineageMember(rentalPayload, "total_amount"))) {
        changed = true;
    }
    for (const Json& item : payloadItems) {
        const auto found = live.find(promotionLineageTextOf(item, "item_id"));
        if (found == live.end()) {
            changed = true;
            continue;
        }
        const Json& stored = found->second;
        if (promotionLineageTextOf(item, "bike_id") != promotionLineageTextOf(stored, "bike_id")) {
            changed = true;
        } else if (promoKopecks(promotionLineageMember(item, "price")) !=
                   promoKopecks(promotionLineageMember(stored, "price"))) {
            changed = true;
        }
        // Only a move between finished and unfinished counts, not one between two finished
        // statuses. Closing a rental is left out because finishing its items is what it does.
        if (item.contains("status") && kind != "rental_close" &&
            isFinishedRentalStatus(item.at("status")) !=
                isFinishedRentalStatus(promotionLineageMember(stored, "status"))) {
            changed = true;
        }
    }
    // An update that lists items is read as the full list: with A and B unfinished and only A
    // carried, B counts as removed and the rental as changed. An update without items says nothing
    // about them.
    if (kind == "rental_update" && !payloadItems.empty()) {
        for (const auto& [id, item] : live) {
            if (isFinishedRentalStatus(promotionLineageMember(item, "status"))) continue;
            bool carried = false;
            for (const Json& payloadItem : payloadItems)
                carried = carried || promotionLineageTextOf(payloadItem, "item_id") == id;
            if (!carried) changed = true;
        }
    }
    for (const char* key : {"start_time", "planned_end_time", "paid_hours", "tariff_type", "club_card_applied"}) {
        // A key the operation does not carry is skipped, so an update of other fields is not taken
        // for clearing this one.
        if (payload.contains(key) && valuesDiffer(payload, rentalPayload, key)) changed = true;
    }
    // If the promotion covers A while A and B are unfinished, a new total is refused; once B is
    // finished the same total passes. An added item sets changed as well, so it is refused on its
    // own.
    if (changed && (outside || added)) throw StateError(kLineageRefusal);
}

void attachPromotionToOperation(SqliteDatabase& tx, Json& payload) {
    const std::string kind = promotionLineageTextOf(payload, "kind");
    if (kind == "rental_create") return;
    if (!kind.starts_with("rental_") && kind != "partial_rental_return") return;

    // The replay test comes before the rental is read, because the rental may have changed since
    // the operation was stored and a fresh check could refuse or mark the repeat differently.
    if (const std::optional<Json> stored =
            findLiveEntityCacheRow(tx, "business_operations", promotionLineageTextOf(payload, "id"))) {
        const Json staged = entityPayloadOrRowFields(decodeEntityPayload(*stored));
        if (staged.contains("promo_policy_ack")) payload["promo_policy_ack"] = staged.at("promo_policy_ack");
        return;
    }
    const std::optional<Json> rentalRow =
        findLiveEntityCacheRow(tx, "rentals", promotionLineageTextOf(payload, "rental_id"));
    if (!rentalRow) return;
    const Json rental = decodeEntityPayload(*rentalRow);
    const Json& promotion = promotionLineageMember(rental, "promotion");
    // Without a reservation id there is nothing to acknowledge, and the operation passes unmarked.
    if (!promotion.is_object() || promotionLineageMember(promotion, "reservation_id").is_null()) return;
    checkPromotionItemLineage(tx, payload, rental, promotion);
    // Set after the check, so a refused payload is left unmodified.
    payload["promo_policy_ack"] = promotion.at("reservation_id");
}

}  // namespace nurv
