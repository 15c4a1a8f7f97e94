/*
 * Picks the tariffs that price a bike by searching the category's price variants, and falls back
 * to the category's own tariffs when no bike is given or no variant lists it.
 */
#include "rentals/operations/pricing/tariff_group_for_category.h"

#include <algorithm>

namespace nurv {

std::optional<CategoryPriceVariant> tariffGroupForCategory(const InventoryCategory& category,
                                                           const std::string& bikeId) {
    for (const CategoryPriceVariant& variant : category.price_variants) {
        if (std::find(variant.bike_ids.begin(), variant.bike_ids.end(), bikeId) != variant.bike_ids.end()) {
            // Variant order decides: a bike listed in two variants gets the earlier one.
            return variant;
        }
    }
    return std::nullopt;
}

std::vector<TariffDefinition> tariffGroupTariffs(const InventoryCategory& category,
                                                 const std::optional<std::string>& bikeId) {
    if (bikeId) {
        if (const std::optional<CategoryPriceVariant> variant = tariffGroupForCategory(category, *bikeId)) {
            // The variant's list replaces the category's entirely, even when it is empty.
            return variant->tariffs;
        }
    }
    return category.tariffs;
}

}  // namespace nurv
