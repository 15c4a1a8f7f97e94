/*
 * Keeps the one process-wide pointer to the registered category store and answers catalog and name
 * lookups through it. Each lookup loads the pointer again and asks the store for its catalog, so
 * two lookups in a row may see different catalogs. The pointer does not own the store, which has
 * to stay alive until it is unregistered or replaced.
 */
#include "cache/records/projections/inventory_category_registry.h"

#include "core/base/text.h"

#include <atomic>

namespace nurv {

namespace {

std::atomic<InventoryCategoryRegistryStore*> currentStore{nullptr};

}  // namespace

void registerCurrentInventoryCategoryStore(InventoryCategoryRegistryStore& store) { currentStore.store(&store); }

void unregisterCurrentInventoryCategoryStore(const InventoryCategoryRegistryStore& store) {
    // The cast only matches the pointer type for the comparison; nothing is written through it.
    InventoryCategoryRegistryStore* expected = const_cast<InventoryCategoryRegistryStore*>(&store);
    // Compare and clear are one atomic step: if a newer store has registered meanwhile, the
    // exchange fails and leaves that one in place.
    currentStore.compare_exchange_strong(expected, nullptr);
}

InventoryCategoryRegistryStore* publishedInventoryCategoryRegistry() { return currentStore.load(); }

std::optional<InventoryCategoryCatalog> currentCategoryRegistry() {
    const InventoryCategoryRegistryStore* store = publishedInventoryCategoryRegistry();
    if (store == nullptr) return std::nullopt;
    return store->currentCatalog();
}

std::optional<InventoryCategory> findCategoryRegistryEntry(const InventoryCategoryCatalog& catalog,
                                                           const std::string& id) {
    for (const InventoryCategory& category : catalog.categories) {
        if (category.id == id) return category;
    }
    return std::nullopt;
}

std::optional<std::string> categoryRegistryName(const std::string& id) {
    const std::optional<InventoryCategoryCatalog> catalog = currentCategoryRegistry();
    if (!catalog) return std::nullopt;
    const std::optional<InventoryCategory> entry = findCategoryRegistryEntry(*catalog, id);
    if (!entry) return std::nullopt;
    std::string name = trimText(entry->name);
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace nurv
