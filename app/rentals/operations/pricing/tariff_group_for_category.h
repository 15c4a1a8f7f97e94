#pragma once
// The special price variant that prices a bike of a category, and the tariffs
// that apply to the bike: the variant's, else the category's.

#include "cache/records/projections/inventory_category_registry.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The first price variant whose bike ids list the bike.
std::optional<CategoryPriceVariant> tariffGroupForCategory(const InventoryCategory& category,
                                                           const std::string& bikeId);
// The tariffs of that variant, else those of the category.
std::vector<TariffDefinition> tariffGroupTariffs(const InventoryCategory& category,
                                                 const std::optional<std::string>& bikeId);

}  // namespace nurv
