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
    if (!stored || (catalog_ && stored->revision <= catalog_->revision)) return false;
    catalog_ = std::move(stored);
    return true;
}

}  // namespace nurv
