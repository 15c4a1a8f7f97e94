/*
 * Picks the stored category catalog by key priority in a single query, then parses it strictly.
 */
#include "cache/records/projections/stored_inventory_category_catalog.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"

#include <string>

namespace nurv {

std::optional<InventoryCategoryCatalog> loadStoredInventoryCategoryCatalog(SqliteDatabase& db) {
    // The first three parameters select the keys and the last two rank them, so their order must
    // follow the placeholders.
    const std::optional<Json> row = db.queryOne(
        "SELECT value FROM app_meta WHERE key IN (?, ?, ?) ORDER BY CASE key WHEN ? THEN 0 WHEN ? THEN 1 ELSE 2 END "
        "LIMIT 1",
        {kInventoryCategoryRegistryKeyV2, kInventoryCategoryRegistryKeyV1Compat, kInventoryCategoryRegistryKeyV1,
         kInventoryCategoryRegistryKeyV2, kInventoryCategoryRegistryKeyV1Compat});
    if (!row) return std::nullopt;
    const Json& value = row->at("value");
    Json document;
    try {
        // A value that is not text is parsed as an empty string, which raises the same parse error
        // as damaged JSON.
        document = Json::parse(value.is_string() ? value.get<std::string>() : std::string());
    } catch (const Json::parse_error&) {
        throw FormatError("Некорректные категории инвентаря.");
    }
    return parseInventoryCategoryCatalog(document);
}

}  // namespace nurv
