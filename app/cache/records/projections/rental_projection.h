#pragma once
// Rental records from cached rentals: one record per rented item of a
// `rentals` entity and its `rental_items`, the split of the rental's total
// over its items, the item discount of a promotion, and the order and point
// test of rental record lists. All pure.

#include "cache/records/projections/projection_lookup_maps.h"
#include "cache/records/rental_record.h"
#include "cache/store/cached_entity_record.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The record of one item of a rental (or of the rental alone when it has no
// items). `price` is the item's share from allocateRentalItemPrices;
// `categoryLabel` names the bike's category (its stored category when empty).
RentalRecord projectRentalRecord(const CachedEntityRecord& rental, const CachedEntityRecord* item,
                                 std::size_t itemCount, const CachedPointsMap& points, const CachedClientsMap& clients,
                                 Money price, const CachedBikesMap& bikes,
                                 const InventoryCategoryLabelOf& categoryLabel);
// The same record written into `r`, which must be a default record: a list
// builds its records where they stay instead of moving each into place.
void projectRentalRecordInto(RentalRecord& r, const CachedEntityRecord& rental, const CachedEntityRecord* item,
                             std::size_t itemCount, const CachedPointsMap& points, const CachedClientsMap& clients,
                             Money price, const CachedBikesMap& bikes, const InventoryCategoryLabelOf& categoryLabel);

// The records of `items` (one record without item when there are none),
// appended to `out`: for each what projectRentalRecord gives with its price
// from `prices`, the rental's own fields read once.
void appendRentalItemRecords(std::vector<RentalRecord>& out, const CachedEntityRecord& rental,
                             std::span<const CachedEntityRecord> items, std::span<const Money> prices,
                             const CachedPointsMap& points, const CachedClientsMap& clients,
                             const CachedBikesMap& bikes, const InventoryCategoryLabelOf& categoryLabel);

// One price per item in the given order: the stored item prices (each read
// to the kopeck), or, when they are more than a kopeck off the rental's
// positive total, that total split over the items in whole kopecks, in
// proportion to the prices (equally when they add up to 0 or less), the
// kopecks left to the largest remainders, the earlier item first among
// equal ones.
std::vector<Money> allocateRentalItemPrices(const CachedEntityRecord& rental,
                                            std::span<const CachedEntityRecord> items);
inline std::vector<Money> allocateRentalItemPrices(const CachedEntityRecord& rental,
                                                   const std::vector<CachedEntityRecord>& items) {
    return allocateRentalItemPrices(rental, std::span<const CachedEntityRecord>(items));
}

// The discount the promotion gives the item: the discount_amount of the first
// element of its `items` list whose item_id is the item's, to the kopeck;
// 0 otherwise.
Money rentalItemDiscountAmount(const Json& promotion, const std::optional<std::string>& itemId);

// Trimmed, lower-cased; the synonyms of completed and active folded, the
// empty text counted as active.
std::string normaliseRentalStatus(std::string_view status);

// Negative when `a` comes first: newest closing, else planned end, else
// start time first.
int compareRentalRecordsByRecency(const RentalRecord& a, const RentalRecord& b);
// The record's point name, trimmed and lower-cased, is the given name
// lower-cased.
bool rentalRecordAtPoint(const RentalRecord& record, std::string_view pointName);

}  // namespace nurv
