#pragma once
// The inventory category registry as the cache projections see it: the
// catalog of categories and the one store that the running application shell
// registers as the application-wide current store. Lookups made while no
// store is registered (before the shell exists, after it is disposed) find
// nothing.

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct InventoryCategory {
    // "ic_" and 32 lower-case hexadecimal digits, or a kind word (adult,
    // child, sup).
    std::string id;
    std::string name;
};

struct InventoryCategoryCatalog {
    std::vector<InventoryCategory> categories;  // in catalog order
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
InventoryCategoryRegistryStore* currentInventoryCategoryStore();

// The first category, in catalog order, whose id equals `id`.
std::optional<InventoryCategory> findCategoryRegistryEntry(const InventoryCategoryCatalog& catalog,
                                                           const std::string& id);
// The trimmed name of the current registry's entry with that id; absent
// without a registered store or catalog, without a matching entry, or when
// the trimmed name is empty.
std::optional<std::string> categoryRegistryName(const std::string& id);

}  // namespace nurv
