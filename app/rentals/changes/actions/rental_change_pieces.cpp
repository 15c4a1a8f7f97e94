/*
 * Small rules shared by the flows that change a rental: building item price lines, making keys for
 * refunds and replayed closes, and classifying items and statuses. The functions keep no state
 * and, apart from clearSelectedRentalIfDeleted, change none of the caller's objects. The keys
 * depend on sorted item ids, so the order in which items were selected does not matter. Where a
 * wrong value would reach the server, such as a missing bike revision or an allocation of the
 * wrong length, they throw instead of choosing a default.
 */
#include "rentals/changes/actions/rental_change_pieces.h"

#include "cache/records/values/payload_values.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/contracts/rental_contract_offer.h"
#include "rentals/operations/rules/rental_money.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace nurv {

namespace {

// A missing or null member is none, while a value that is not text gives its JSON form, so the
// number 42 reads as "42".
std::optional<std::string> textMember(const Json& payload, const char* key) {
    if (!payload.is_object()) return std::nullopt;
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return std::nullopt;
    return found->is_string() ? found->get<std::string>() : found->dump();
}

bool isFilled(const std::optional<std::string>& text) { return text && !isBlank(*text); }

}  // namespace

std::vector<RentalRecord> distinctRentalRowsById(const std::vector<RentalRecord>& rows) {
    std::vector<RentalRecord> distinct;
    std::set<std::int64_t> seen;
    for (const RentalRecord& row : rows) {
        // insert reports false in second for an id already seen, so rows with ids 7, 3, 7 give 7,
        // 3.
        if (seen.insert(row.id).second) distinct.push_back(row);
    }
    return distinct;
}

bool clearSelectedRentalIfDeleted(std::optional<RentalRecord>& selected, std::string_view deletedRentalId) {
    const std::string deleted = toLowerText(trimText(deletedRentalId));
    if (!selected || deleted.empty()) return false;
    // A selected rental without a group id compares as empty text, which cannot equal the
    // non-empty deleted id, so it stays selected.
    if (toLowerText(trimText(selected->group_id.value_or(std::string()))) != deleted) return false;
    selected.reset();
    return true;
}

// The ids are sorted in a copy, so the caller's order is kept. Rental r1 at revision 4 with items
// b and a and a refund of 150 roubles gives "rental:r1|revision:4|items:a,b|kopecks:15000". A new
// revision gives a new key.
std::string rentalRefundOperationKey(std::string_view rentalId, std::int64_t revision, std::vector<std::string> itemIds,
                                     Money refund) {
    std::sort(itemIds.begin(), itemIds.end());
    return "rental:" + std::string(rentalId) + "|revision:" + std::to_string(revision) +
           "|items:" + joinTexts(itemIds, ",") + "|kopecks:" + std::to_string(refund.kopecks());
}

std::string rentalCardRefundKey(std::string_view rentalId, std::vector<std::string> itemIds, Money refund) {
    std::sort(itemIds.begin(), itemIds.end());
    return "rental:" + std::string(rentalId) + "|items:" + joinTexts(itemIds, ",") +
           "|kopecks:" + std::to_string(refund.kopecks());
}

std::optional<double> partnerCloseHours(const std::vector<Money>& allocated, bool hasContractMap,
                                        const std::vector<Money>& storedPrices, double elapsedHours) {
    // The comparison goes position by position, so both lists must be in the same item order: 500
    // and 300 against 300 and 500 counts as changed and returns the hours.
    if (!hasContractMap || allocated.empty() || allocated != storedPrices) return elapsedHours;
    return std::nullopt;
}

std::int64_t requireCurrentBikeRevision(const std::vector<InventoryItemRecord>& bikes, std::string_view bikeId) {
    const std::string wanted = normalizedKey(bikeId);
    if (!wanted.empty()) {
        for (const InventoryItemRecord& bike : bikes) {
            // A matching bike without a positive revision is passed over and the search goes on,
            // so a zero revision ends in the error and is not sent.
            if (bike.local_ref && normalizedKey(*bike.local_ref) == wanted && bike.revision > 0) return bike.revision;
        }
    }
    throw StateError("Не найдена актуальная версия велосипеда. Нажмите «Синх» и повторите.");
}

std::vector<RentalItemPriceLine> buildRentalItemPriceLines(const std::vector<CachedEntityRecord>& items,
                                                           const std::optional<std::vector<Money>>& allocation,
                                                           bool withBikeRevisions,
                                                           const std::vector<InventoryItemRecord>& bikes) {
    // Amounts are matched to items by index, so a different count would attach money to the wrong
    // item or read past the end.
    if (allocation && allocation->size() != items.size())
        throw StateError("Не удалось распределить сумму по позициям проката.");
    std::vector<RentalItemPriceLine> lines;
    lines.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        RentalItemPriceLine line;
        line.item_id = items[i].entity_id;
        line.bike_id = trimmedPayloadText(items[i], "bike_id");
        // With an allocation the cached price is not read at all, so a missing or negative one
        // raises an error only when it is needed.
        line.price =
            allocation
                ? (*allocation)[i]
                : Money::fromRoubles(requireCachedNonNegativeNumber(payloadValue(items[i], "price"), "Цена позиции"));
        if (withBikeRevisions) line.bike_revision = requireCurrentBikeRevision(bikes, line.bike_id);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Additional items count with or without a contract map, so the whole list is searched for them
// first; partner terms count only once the map is known to be an object. A blank partner_id does
// not make a partner item.
bool hasPartnerOrAdditionalItems(const std::vector<Json>& items, const Json& rentalContract) {
    for (const Json& item : items) {
        const auto snapshot = item.is_object() ? item.find("pricing_snapshot") : item.end();
        if (item.is_object() && snapshot != item.end() && snapshot->is_object() &&
            snapshot->contains("additional_for_item_id"))
            return true;
    }
    if (!rentalContract.is_object()) return false;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        const auto terms = item.find("partner_terms");
        if (terms == item.end() || !terms->is_object()) continue;
        const std::optional<std::string> partner = textMember(*terms, "partner_id");
        if (isFilled(partner)) return true;
    }
    return false;
}

// A missing status reads as empty text and counts as not closed.
bool isClosedItemStatus(const Json& payload) {
    const std::string status = normalizedKey(textMember(payload, "status").value_or(""));
    return status == "completed" || status == "closed" || status == "returned";
}

std::string normalizeBookingPaymentStatus(std::string_view status) {
    const std::string key = normalizedKey(status);
    return key == "paid" || key == "partial" ? key : "unpaid";
}

// Fields are copied as they are and absent ones are left out, so a missing reason and a null
// reason give different keys. A payload that is not an object gives an empty key.
Json partialCloseReplayKey(const Json& payload) {
    Json key = Json::object();
    if (!payload.is_object()) return key;
    for (const char* name : {"id", "kind", "contract_version", "rental_id", "expected_revision", "point_id", "shift_id",
                             "employee_id", "reason", "odometer_readings"}) {
        if (payload.contains(name)) key[name] = payload.at(name);
    }
    const auto items = payload.find("item_ids");
    if (items != payload.end() && items->is_array()) {
        std::vector<std::string> ids;
        // Normalizing and sorting make " B2", "a1" and "A1", "b2" the same list; repeated ids are
        // kept and still count as a difference.
        for (const Json& id : *items) ids.push_back(normalizedKey(id.is_string() ? id.get<std::string>() : id.dump()));
        std::sort(ids.begin(), ids.end());
        key["item_ids"] = ids;
    }
    return key;
}

}  // namespace nurv
