#include "core/database/rental_item_points.h"

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>
#include <vector>

namespace nurv {

namespace {

constexpr const char* kColumn = "rental_point_id";

// The value for the parent id bound at its one parameter, or for the
// parent_id column of the row being updated.
constexpr const char* kPointOfBoundParent =
    "SELECT coalesce(point_id, '') FROM next_entity_cache WHERE entity_type = 'rentals' AND entity_id = ? AND "
    "operation <> 'delete'";
constexpr const char* kPointOfOwnParent =
    "(SELECT coalesce(rental.point_id, '') FROM next_entity_cache AS rental WHERE rental.entity_type = 'rentals' "
    "AND rental.entity_id = next_entity_cache.parent_id AND rental.operation <> 'delete')";

}  // namespace

std::optional<std::string> rentalPointOfParent(SqliteDatabase& db, const std::optional<std::string>& parentId) {
    if (!parentId) return std::nullopt;
    const Json value = db.queryValue(kPointOfBoundParent, {*parentId});
    return value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
}

void refreshItemPointsOfRental(SqliteDatabase& db, const std::string& rentalId,
                               const std::optional<std::string>& pointId, const std::string& operation) {
    const Json point = operation == "delete" ? Json() : Json(pointId.value_or(""));
    db.execute(
        "UPDATE next_entity_cache SET rental_point_id = ? WHERE entity_type = 'rental_items' AND parent_id = ? AND "
        "operation <> 'delete' AND rental_point_id IS NOT ?",
        {point, rentalId, point});
}

void refreshPointOfRentalItem(SqliteDatabase& db, const std::string& itemId) {
    db.execute(std::string("UPDATE next_entity_cache SET rental_point_id = ") + kPointOfOwnParent +
                   " WHERE entity_type = 'rental_items' AND entity_id = ?",
               {itemId});
}

bool entityCacheLacksRentalItemPoints(SqliteDatabase& db) {
    if (!db.tableExists("next_entity_cache")) return false;
    const std::vector<std::string> columns = db.tableColumns("next_entity_cache");
    return std::find(columns.begin(), columns.end(), kColumn) == columns.end();
}

void fillRentalItemPoints(SqliteDatabase& db) {
    db.transaction([&] {
        db.execute(std::string("UPDATE next_entity_cache SET rental_point_id = ") + kPointOfOwnParent +
                   " WHERE entity_type = 'rental_items' AND operation <> 'delete' AND parent_id IS NOT NULL");
        db.executeScript("DROP INDEX IF EXISTS idx_next_rental_items_parent_order");
    });
}

}  // namespace nurv
