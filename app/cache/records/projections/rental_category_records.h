#pragma once
// A rental category as a record of the "rental_category" catalogue: the
// registry's category with its rental settings map as the record's
// properties, and back. The settings map is what the category's rental
// details dialog edits: "tariffs" and "price_variants" always,
// "equipment_prompt_enabled" and "included_quantity" only when set.

#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/json.h"

namespace nurv {

Json categoryRentalSettings(const InventoryCategory& category);
// The category with the settings map's values in place of its own; the
// category rules refuse a breach with their FormatError (or the tariff
// list's error).
InventoryCategory withCategoryRentalSettings(const InventoryCategory& category, const Json& settings);

// {"id", "title", "enabled", "parent_id", "system": false, "properties"}.
Json rentalCategoryCatalogueRecord(const InventoryCategory& category);
// The category a record describes, read and checked by the category rules
// as above.
InventoryCategory inventoryCategoryOfCatalogueRecord(const Json& record);

}  // namespace nurv
