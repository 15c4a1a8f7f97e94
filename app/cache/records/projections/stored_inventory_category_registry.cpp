/*
 * Holds the current category catalog and tells listeners about changes. Construction and
 * destruction register and unregister the object as the current store; in between, a load or a
 * direct replacement swaps the catalog first and notifies afterwards, so listeners see the new
 * state.
 */
#include "cache/records/projections/stored_inventory_category_registry.h"

#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "core/database/main_database.h"

namespace nurv {

StoredInventoryCategoryRegistry::StoredInventoryCategoryRegistry(MainDatabase& database) : database_(database) {
    registerCurrentInventoryCategoryStore(*this);
}

StoredInventoryCategoryRegistry::~StoredInventoryCategoryRegistry() { unregisterCurrentInventoryCategoryStore(*this); }

bool StoredInventoryCategoryRegistry::loadStoredInventoryCategories() {
    std::optional<InventoryCategoryCatalog> stored = loadStoredInventoryCategoryCatalog(*database_.open());
    // With revision 5 held, a stored 5 is ignored and a stored 6 is taken.
    if (!stored || (catalog_ && stored->revision <= catalog_->revision)) return false;
    catalog_ = std::move(stored);
    notifyRegistryListeners();
    return true;
}

// Unlike loading, this replaces the catalog without comparing revisions.
void StoredInventoryCategoryRegistry::makeCatalogCurrent(InventoryCategoryCatalog catalog) {
    catalog_ = std::move(catalog);
    notifyRegistryListeners();
}

void StoredInventoryCategoryRegistry::setSaving(bool saving) {
    // Only true advances the generation; clearing the flag leaves it unchanged.
    if (saving) ++generation_;
    saving_ = saving;
    notifyRegistryListeners();
}

void StoredInventoryCategoryRegistry::notifyRegistryListeners() {
    if (disposed_) return;
    // A listener may add another one: walk a copy.
    const std::vector<std::function<void()>> listeners = listeners_;
    for (const std::function<void()>& listener : listeners)
        if (listener) listener();
}

}  // namespace nurv
