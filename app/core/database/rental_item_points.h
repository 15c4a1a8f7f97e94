#pragma once
// The point of a rental item's rental, kept on the item's own cache row
// (rental_point_id), so that a point's items are ranges of one index rather
// than a seek per rental. On a rental_items row it is the stored point_id of
// the live 'rentals' row whose entity_id is the item's parent_id, '' when
// that rental has no point, and null when there is no such rental.
//
// The cache's write path keeps it current for every live rental: an item
// written takes its rental's point, a rental written passes its point (or
// null, written deleted) to its live items, and a parent derived later
// refreshes the item. A rental that stops being live by other means (marked
// deleted, removed) leaves its items' value as it was: a reader of that
// point finds no live rental for those items and drops them.

#include <optional>
#include <string>

namespace nurv {

class SqliteDatabase;

// The value for an item whose parent id is `parentId` (null without one).
std::optional<std::string> rentalPointOfParent(SqliteDatabase& db, const std::optional<std::string>& parentId);

// After a rental row was written with its stored point `pointId` (null for
// none) and `operation`: its live items take the value that gives. Only
// items whose value differs are written.
void refreshItemPointsOfRental(SqliteDatabase& db, const std::string& rentalId,
                               const std::optional<std::string>& pointId, const std::string& operation);

// After an item's parent_id was set outside the write path.
void refreshPointOfRentalItem(SqliteDatabase& db, const std::string& itemId);

// Whether the file's entity cache exists without the column: an older file
// that fillRentalItemPoints must fill once the column is added.
bool entityCacheLacksRentalItemPoints(SqliteDatabase& db);

// Fills the column of every live rental item of an older file, and drops
// the parent-ordered items index that the point-ordered one replaced.
void fillRentalItemPoints(SqliteDatabase& db);

}  // namespace nurv
