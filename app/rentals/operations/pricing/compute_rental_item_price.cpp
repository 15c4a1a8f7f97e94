/*
 * Prices one item by one of two routes, chosen by whether its category text refers to the
 * registry. The category route resolves a tariff, lets an included extra go free and otherwise
 * charges the tariff in kopecks. The other route takes the built-in list price and also hands it
 * to the shadow comparison as a sample. Nothing is stored except what the shadow recorder keeps.
 */
#include "rentals/operations/pricing/compute_rental_item_price.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/pricing/tariff_price_kopecks.h"

#include <algorithm>

namespace nurv {

namespace {

// Absent for a missing key or a value that is not a number, so a quoted number counts as absent
// too.
std::optional<std::int64_t> snapshotInteger(const InventoryItemRecord& item, const char* key) {
    if (!item.pricing_snapshot || !item.pricing_snapshot->is_object()) return std::nullopt;
    const auto found = item.pricing_snapshot->find(key);
    if (found == item.pricing_snapshot->end() || !found->is_number()) return std::nullopt;
    return toIntLenient(*found);
}

bool hasSnapshot(const InventoryItemRecord& item) {
    return item.pricing_snapshot && item.pricing_snapshot->is_object();
}

// An extra is free while its ordinal is within the included quantity: with 2 included, ordinals 1
// and 2 cost nothing and 3 is charged. An item with a snapshot is judged by the snapshot alone,
// even if the keys are absent from it, so later registry changes do not alter the answer. If
// either number is absent, the item is charged.
bool isIncludedExtra(const InventoryItemRecord& item) {
    std::optional<std::int64_t> included;
    std::optional<std::int64_t> ordinal;
    if (hasSnapshot(item)) {
        included = snapshotInteger(item, "included_quantity");
        ordinal = snapshotInteger(item, "equipment_ordinal");
    } else {
        if (const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry()) {
            if (const std::optional<InventoryCategory> category = findCategoryRegistryEntry(*registry, item.category)) {
                included = category->included_quantity;
            }
        }
        ordinal = item.equipment_ordinal;
    }
    return included && ordinal && *included >= *ordinal;
}

// The order decides when an item fits several classifiers: SUP board first, then child seat, then
// child's bike.
NurvRentalTariffAudience builtInAudience(const InventoryItemRecord& item) {
    if (isSupItem(item)) return NurvRentalTariffAudience::sup;
    if (isChildSeatItem(item)) return NurvRentalTariffAudience::childSeat;
    if (isChildBikeItem(item)) return NurvRentalTariffAudience::childBike;
    return NurvRentalTariffAudience::standard;
}

}  // namespace

Money computeRentalItemPrice(const ClientRecord* client, std::int64_t durationMinutes, const InventoryItemRecord& item,
                             const std::string& tariffKind, std::optional<bool> clubCardApplied,
                             TariffShadowPricing& shadow) {
    // An explicit flag wins, even when it is false and the client has a card. Without a flag or a
    // client the price is the one without a card.
    const bool club = clubCardApplied.value_or(client != nullptr && client->has_card);
    if (itemHasCategoryReference(item)) {
        const std::optional<TariffDefinition> tariff = resolveCategoryTariff({item}, tariffKind);
        // The tariff is required before the included check, so even an extra that would cost 0
        // raises the error when no tariff is found.
        if (!tariff)
            throw StateError("Для " + inventoryCategoryKeyOfItem(item) + " сначала загрузи действующий тариф.");
        if (isIncludedExtra(item)) return Money();
        // A duration of zero or less is charged as one minute.
        return Money::fromKopecks(tariffPriceKopecks(*tariff, club, std::max<std::int64_t>(durationMinutes, 1)));
    }
    const Money price = builtInRentalItemPrice(client, clubCardApplied, durationMinutes, item, tariffKind);
    try {
        // The sample is built inside the try as well, so a failure while classifying the item
        // cannot lose the price already computed.
        const ShadowPriceSample sample{tariffKind, builtInAudience(item), durationMinutes, club};
        recordShadowPriceSample(shadow, sample, price.kopecks());
    } catch (...) {
        // The shadow comparison never changes or fails a price.
    }
    return price;
}

}  // namespace nurv
