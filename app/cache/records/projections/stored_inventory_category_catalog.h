#pragma once
// The one reader of the category catalog stored in the settings table: the
// current key, then the copy fetched from a server of the older equipment
// version, then the key of older installations. Whatever loads the
// application's current registry and every operation that prices items read
// through it, so they always agree on which catalog is in force.

#include "cache/records/projections/inventory_category_registry.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>

namespace nurv {

inline constexpr const char* kInventoryCategoryRegistryKeyV2 = "inventory_categories.registry.v2";
inline constexpr const char* kInventoryCategoryRegistryKeyV1Compat = "inventory_categories.registry.v1.compat";
inline constexpr const char* kInventoryCategoryRegistryKeyV1 = "inventory_categories.registry.v1";

// The catalog of the first key present, read strictly (FormatError on a bad
// document); none when no key is stored.
std::optional<InventoryCategoryCatalog> loadStoredInventoryCategoryCatalog(SqliteDatabase& db);

}  // namespace nurv
