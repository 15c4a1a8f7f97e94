#pragma once
// The inventory category registry as the cache projections see it: the
// catalog of categories and the one store that the running application shell
// registers as the application-wide current store. Lookups made while no
// store is registered (before the shell exists, after it is disposed) find
// nothing.

#include "cache/records/projections/tariff_definition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Special prices of a category for chosen bikes: these bikes are priced by
// the variant's tariffs instead of the category's.
struct CategoryPriceVariant {
    std::string id;  // "pv_" and 12 lower-case hexadecimal digits
    std::string name;
    std::vector<TariffDefinition> tariffs;
    std::vector<std::string> bike_ids;  // lower-case canonical UUIDs
};

struct InventoryCategory {
    // "ic_" and 32 lower-case hexadecimal digits, or a kind word (adult,
    // child, sup).
    std::string id;
    std::string name;
    bool enabled = true;
    // Set only for an accessory category: the id of its main category.
    std::optional<std::string> parent_category_id;
    // Main categories only: whether the rental screens prompt for equipment.
    std::optional<bool> equipment_prompt_enabled;
    // Accessory categories only: how many go out free with one main item.
    std::optional<std::int64_t> included_quantity;
    std::vector<TariffDefinition> tariffs;
    std::vector<CategoryPriceVariant> price_variants;
};

struct InventoryCategoryCatalog {
    std::vector<InventoryCategory> categories;  // in catalog order
    std::int64_t revision = 0;
};

// The change-notifying store kept by the inventory and catalog features;
// the projections read only its current catalog.
class InventoryCategoryRegistryStore {
public:
    virtual ~InventoryCategoryRegistryStore() = default;
    // Absent before the registry is first loaded.
    virtual std::optional<InventoryCategoryCatalog> currentCatalog() const = 0;
};

// The shell registers its store when it creates it; a later registration
// replaces an earlier one.
void registerCurrentInventoryCategoryStore(InventoryCategoryRegistryStore& store);
// Clears the registration only when `store` is still the current one.
void unregisterCurrentInventoryCategoryStore(const InventoryCategoryRegistryStore& store);
// The registered store, or none.
InventoryCategoryRegistryStore* publishedInventoryCategoryRegistry();

// The catalog of the registered store; absent without a store or before the
// registry is first loaded.
std::optional<InventoryCategoryCatalog> currentCategoryRegistry();

// The first category, in catalog order, whose id equals `id`.
std::optional<InventoryCategory> findCategoryRegistryEntry(const InventoryCategoryCatalog& catalog,
                                                           const std::string& id);
// The trimmed name of the current registry's entry with that id; absent
// without a registered store or catalog, without a matching entry, or when
// the trimmed name is empty.
std::optional<std::string> categoryRegistryName(const std::string& id);

}  // namespace nurv
