#pragma once
// The application's category registry store in its least form: it holds the
// catalog stored in the settings table. The shell makes one, which becomes
// the current store, and loads it once the database is ready; a stored
// catalog replaces the held one only when its revision is higher (any
// catalog when none is held), so a registry never goes back.

#include "cache/records/projections/inventory_category_registry.h"

#include <optional>

namespace nurv {

class MainDatabase;

class StoredInventoryCategoryRegistry final : public InventoryCategoryRegistryStore {
public:
    // Registers itself as the current store.
    explicit StoredInventoryCategoryRegistry(MainDatabase& database);
    ~StoredInventoryCategoryRegistry() override;
    StoredInventoryCategoryRegistry(const StoredInventoryCategoryRegistry&) = delete;
    StoredInventoryCategoryRegistry& operator=(const StoredInventoryCategoryRegistry&) = delete;

    std::optional<InventoryCategoryCatalog> currentCatalog() const override { return catalog_; }

    // Reads the stored catalog; true when it became the current one. A
    // damaged document (FormatError) or an unreadable database reaches the
    // caller and changes nothing.
    bool loadStoredInventoryCategories();

private:
    MainDatabase& database_;
    std::optional<InventoryCategoryCatalog> catalog_;
};

}  // namespace nurv
