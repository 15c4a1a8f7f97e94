/*
 * Decides whether a bike can go out for a period by combining its status text with the rentals
 * known for it. The status is first reduced to one word, which bikeStatusAllowsRent turns into a
 * yes or no. For a rented bike that yes is provisional, and bikeFreeForPeriod completes it with
 * the overlap search of conflictingRental. Nothing here keeps state; category grouping also
 * consults the current category registry.
 */
#include "rentals/operations/rules/bike_availability.h"

#include "cache/lists/cached_rental_tests.h"
#include "cache/records/inventory_availability.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/text.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rule_words.h"

#include <chrono>

namespace nurv {

std::string bikeAvailabilityStatus(const InventoryItemRecord& bike) {
    const std::string s = lowerTrim(bike.status);
    if (s == "pending") return "pending";
    // Availability is asked before the word tests, so an item it accepts is "free" whatever other
    // words its status contains.
    if (isInventoryItemAvailable(bike)) return "free";
    if (s == "sold" || s == "sale" || containsWordOf(s, {"sold", "продан"})) return "sold";
    if (s == "written_off" || containsWordOf(s, {"списан"})) return "written_off";
    if (containsWordOf(s, {"repair", "remont", "ремонт"})) return "repair";
    if (containsWordOf(s, {"reserve", "booking", "брон"})) return "reserved";
    if (containsWordOf(s, {"rent", "busy", "active", "аренд", "прокат", "занят"})) return "rented";
    return "other";
}

bool bikeStatusAllowsRent(const InventoryItemRecord& bike, const std::vector<RentalRecord>& rentals) {
    if (!trimText(bike.local_state).empty()) return false;
    const std::string status = bikeAvailabilityStatus(bike);
    if (status == "free") return true;
    if (status != "rented") return false;
    for (const RentalRecord& rental : rentals) {
        // An unfinished rental supplies the period that conflictingRental can test. Without one,
        // nothing tells when a rented bike comes back, so it is refused.
        if (rentalIsForBike(rental, bike) && !isRentalFinished(rental)) return true;
    }
    return false;
}

bool rentalIsForBike(const RentalRecord& rental, const InventoryItemRecord& bike) {
    const std::string rentalKey = trimText(rental.local_inventory_id.value_or(std::string()));
    const std::string bikeKey = trimText(bike.local_ref.value_or(std::string()));
    if (!rentalKey.empty() && !bikeKey.empty()) return rentalKey == bikeKey;
    // Once both sides have an id the answer is final: differing ids are not rescued by equal
    // names.
    if (rental.inventory_id && bike.id > 0) return *rental.inventory_id == bike.id;
    return lowerTrim(rental.inventory_name) == lowerTrim(bike.name);
}

bool rentalOverlapsPeriod(const RentalRecord& rental, const Instant& start, const Instant& end) {
    if (isRentalFinished(rental)) return false;
    std::optional<Instant> rs = parseDateTextLocal(rental.start_time);
    if (!rs) rs = parseDateTextLocal(rental.created_at);
    if (!rs) return false;
    std::optional<Instant> re = parseDateTextLocal(rental.end_time);
    if (!re) re = parseDateTextLocal(rental.closed_at);
    // An open rental with a readable start still blocks some time: one from 10:00 without a
    // readable end counts until 11:00.
    if (!re) re = *rs + std::chrono::hours(1);
    // Both comparisons are strict. For a rental from 10:00 to 12:00, a request from 12:00 to 13:00
    // is free because 12:00 < 12:00 fails, while one from 11:30 overlaps.
    return start < *re && end > *rs;
}

std::optional<RentalRecord> conflictingRental(const InventoryItemRecord& bike, const std::vector<RentalRecord>& rentals,
                                              const Instant& start, const Instant& end) {
    for (const RentalRecord& rental : rentals) {
        if (rentalIsForBike(rental, bike) && rentalOverlapsPeriod(rental, start, end)) return rental;
    }
    return std::nullopt;
}

bool bikeFreeForPeriod(const InventoryItemRecord& bike, const std::vector<RentalRecord>& rentals, const Instant& start,
                       const Instant& end) {
    return bikeStatusAllowsRent(bike, rentals) && !conflictingRental(bike, rentals, start, end);
}

bool isSameBike(const InventoryItemRecord& a, const InventoryItemRecord& b) {
    // Either match is enough here, whereas rentalIsForBike lets differing refs overrule equal ids.
    if (a.id == b.id) return true;
    const std::string ak = trimText(a.local_ref.value_or(std::string()));
    return !ak.empty() && ak == trimText(b.local_ref.value_or(std::string()));
}

std::string rentalStoredKey(const InventoryItemRecord& bike) {
    if (bike.local_ref && !bike.local_ref->empty()) return *bike.local_ref;
    return "local:" + std::to_string(bike.id);
}

std::string categoryGroupLabel(const std::string& key) {
    if (isInventoryCategoryId(key)) return key;
    if (const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry()) {
        for (const InventoryCategory& category : registry->categories) {
            if (category.name == key) return key;
        }
    }
    const std::string k = lowerTrim(key);
    if (containsWordOf(k, {"сап", "sup", "sapboard", "paddleboard", "paddle board"})) return "Сапборды";
    // A key with both "дет" and "кресл" does not count as a children's one through "дет"; it ends
    // as "Прокат взрослый" unless a word of the second list matches. The SUP words were tested
    // earlier and win over both.
    if ((containsWordOf(k, {"дет"}) && !containsWordOf(k, {"кресл"})) ||
        containsWordOf(k, {"child", "kid", "junior", "подрост", "teen", "bmx"})) {
        return "Прокат детский";
    }
    return "Прокат взрослый";
}

}  // namespace nurv
