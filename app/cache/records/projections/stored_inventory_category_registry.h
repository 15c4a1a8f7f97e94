#pragma once
// The application's category registry store: it holds the current catalog,
// the saving flag, the flag of a server that knows only the first equipment
// version and the save generation, and tells its listeners when any of them
// changes. The shell makes one, which becomes the current store, and loads
// it once the database is ready; a stored catalog replaces the held one only
// when its revision is higher (any catalog when none is held), so a registry
// never goes back. Fetching from the server and saving live with the shell,
// which drives this state.

#include "cache/records/projections/inventory_category_registry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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
    MainDatabase& database() const { return database_; }

    // Reads the stored catalog; true when it became the current one. A
    // damaged document (FormatError) or an unreadable database reaches the
    // caller and changes nothing.
    bool loadStoredInventoryCategories();
    // A confirmed or fetched catalog becomes current.
    void makeCatalogCurrent(InventoryCategoryCatalog catalog);

    bool saving() const { return saving_; }
    // Setting the flag starts a save: the generation moves on.
    void setSaving(bool saving);
    std::int64_t generation() const { return generation_; }
    bool legacyServer() const { return legacyServer_; }
    void setLegacyServer(bool legacy) { legacyServer_ = legacy; }

    // Called after every change of the catalog, the saving flag or the
    // contract rules, until the store is disposed.
    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void notifyRegistryListeners();
    void dispose() { disposed_ = true; }

private:
    MainDatabase& database_;
    std::optional<InventoryCategoryCatalog> catalog_;
    bool saving_ = false;
    bool legacyServer_ = false;
    bool disposed_ = false;
    std::int64_t generation_ = 0;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace nurv
