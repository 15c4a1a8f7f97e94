#pragma once
// The categories the fleet in the local entity cache uses, and the active
// units of one category: both read every bike row of the cache.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class SqliteDatabase;

struct IdTitleOption {
    std::string id;
    std::string title;
    bool operator==(const IdTitleOption&) const = default;
};

// Per category code of the bikes not deleted in the cache, its most used
// display name ("category_name", else "price_group", else the code; ties to
// the first in lower case, then exactly), ordered by name in lower case,
// then by code. A failed read gives none.
std::vector<IdTitleOption> loadFleetCategoryOptions(SqliteDatabase& db);

struct ActiveCategoryBike {
    std::string id;  // lower-cased entity id
    std::string name;
    std::optional<std::int64_t> inventoryNumber;
    bool operator==(const ActiveCategoryBike&) const = default;
};

// The units of the category whose newest cache row is not deleted, not sold
// and not written off, ordered by inventory number (units without one last),
// then newest row first (of equal revisions, the unit read first).
// Rows that cannot be read are skipped; nothing fails.
std::vector<ActiveCategoryBike> listActiveBikesInCategory(SqliteDatabase& db, const std::string& categoryId);

}  // namespace nurv
