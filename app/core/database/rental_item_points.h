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

#include <cstddef>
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

// Whether the file's entity cache exists without the column: an older file,
// whose items setUpRentalItemPoints fills once the column is added.
bool entityCacheLacksRentalItemPoints(SqliteDatabase& db);

// How many items of an older file each set-up fills at most, so that a
// season's rows never hold up a start for long (a batch of 1000 takes
// about 15 ms on a season's file).
inline constexpr std::size_t kRentalItemPointsPerSetUp = 5000;

// After the cache's columns are set up: an older file that lacked the
// column is marked pending (and loses the parent-ordered items index the
// point-ordered one replaced); while it is pending, each set-up fills up to
// kRentalItemPointsPerSetUp more items, in entity id order.
void setUpRentalItemPoints(SqliteDatabase& db, bool columnWasMissing);

// Whether some items of an older file are still unfilled: readers then find
// a point's items by their parents.
bool rentalItemPointsPending(SqliteDatabase& db);

// The set-up's two steps, on their own.
void markRentalItemPointsPending(SqliteDatabase& db);
// Fills up to `budget` more items, 1000 a transaction; returns how many.
std::size_t fillSomeRentalItemPoints(SqliteDatabase& db, std::size_t budget);

}  // namespace nurv
