/*
 * Keeps rental_point_id on rental_items rows in step with the parent rental's point, and backfills
 * files whose rows predate the column. Writes go two ways: a rental pushes its point down to its
 * items, or an item pulls it from its parent through a subquery. The backfill keeps its position
 * in one app_meta row, so it can stop after any batch and resume in a later set-up. That row must
 * exist before fillSomeRentalItemPoints does anything.
 */
#include "core/database/rental_item_points.h"

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nurv {

namespace {

constexpr const char* kColumn = "rental_point_id";

// The entity id after which an older file's items are still to be filled
// ('' before the first), while it is being filled.
constexpr const char* kPendingKey = "next_rental_item_points_pending";

constexpr std::size_t kFillBatch = 1000;

// coalesce separates two cases: a live rental without a point gives '', while no live rental gives
// no row and so no string.
constexpr const char* kPointOfBoundParent =
    "SELECT coalesce(point_id, '') FROM next_entity_cache WHERE entity_type = 'rentals' AND entity_id = ? AND "
    "operation <> 'delete'";
// The same for the parent_id column of the row being updated.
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
    // IS NOT compares nulls as values. With <>, an item still holding null would never match a new
    // point, because null <> 'p1' is null rather than true.
    db.execute(
        "UPDATE next_entity_cache SET rental_point_id = ? WHERE entity_type = 'rental_items' AND parent_id = ? AND "
        "operation <> 'delete' AND rental_point_id IS NOT ?",
        {point, rentalId, point});
}

// When the item's parent is absent or deleted the subquery yields null, so this also clears an
// outdated point.
void refreshPointOfRentalItem(SqliteDatabase& db, const std::string& itemId) {
    db.execute(std::string("UPDATE next_entity_cache SET rental_point_id = ") + kPointOfOwnParent +
                   " WHERE entity_type = 'rental_items' AND entity_id = ?",
               {itemId});
}

bool entityCacheLacksRentalItemPoints(SqliteDatabase& db) {
    // A file without the table has no items to fill, so it does not count as an older one.
    if (!db.tableExists("next_entity_cache")) return false;
    const std::vector<std::string> columns = db.tableColumns("next_entity_cache");
    return std::find(columns.begin(), columns.end(), kColumn) == columns.end();
}

void markRentalItemPointsPending(SqliteDatabase& db) {
    // One transaction, so the index is never gone without the marker that tells readers to go by
    // parents. Replacing the row puts the cursor back to '', which restarts the fill from the
    // first item.
    db.transaction([&] {
        db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, '')", {std::string(kPendingKey)});
        db.executeScript("DROP INDEX IF EXISTS idx_next_rental_items_parent_order");
    });
}

bool rentalItemPointsPending(SqliteDatabase& db) {
    // Tests that the row exists, not its value, since '' is a valid cursor.
    return db.queryOne("SELECT 1 FROM app_meta WHERE key = ?", {std::string(kPendingKey)}).has_value();
}

std::size_t fillSomeRentalItemPoints(SqliteDatabase& db, std::size_t budget) {
    std::size_t filled = 0;
    while (filled < budget) {
        // The loop condition keeps this at 1 or more, so limit - 1 below cannot wrap. A budget of
        // 2500 gives batches of 1000, 1000 and 500.
        const std::size_t limit = std::min(kFillBatch, budget - filled);
        // The rows and the cursor commit together; a batch that fails is rolled back whole and
        // repeated from the old cursor.
        const std::optional<std::size_t> batch = db.transaction([&]() -> std::optional<std::size_t> {
            const Json cursor = db.queryValue("SELECT value FROM app_meta WHERE key = ?", {std::string(kPendingKey)});
            if (!cursor.is_string()) return std::nullopt;
            const std::string after = cursor.get<std::string>();
            // The batch ends at the limit-th item after the cursor; without
            // one, the rest of the items finish the fill.
            const Json last = db.queryValue(
                "SELECT entity_id FROM next_entity_cache WHERE entity_type = 'rental_items' AND entity_id > ? "
                "ORDER BY entity_id LIMIT 1 OFFSET ?",
                {after, static_cast<std::int64_t>(limit - 1)});
            const std::string update = std::string("UPDATE next_entity_cache SET rental_point_id = ") +
                                       kPointOfOwnParent + " WHERE entity_type = 'rental_items' AND entity_id > ?";
            // With 2300 items and a budget of 5000, two batches move the cursor and the third
            // finds no 1000th item, fills the last 300 and removes the marker.
            if (!last.is_string()) {
                const int count = db.execute(update, {after});
                db.execute("DELETE FROM app_meta WHERE key = ?", {std::string(kPendingKey)});
                return static_cast<std::size_t>(count);
            }
            db.execute(update + " AND entity_id <= ?", {after, last});
            db.execute("UPDATE app_meta SET value = ? WHERE key = ?", {last, std::string(kPendingKey)});
            return limit;
        });
        if (!batch) break;
        filled += *batch;
        // A short batch was the last one and has already removed the marker. If the items end
        // exactly on a full batch, one more pass is needed to remove it, possibly in the next
        // call.
        if (*batch < limit) break;
    }
    return filled;
}

void setUpRentalItemPoints(SqliteDatabase& db, bool columnWasMissing) {
    // Only the first set-up sees the column missing; later ones continue on the marker alone.
    if (columnWasMissing) markRentalItemPointsPending(db);
    if (rentalItemPointsPending(db)) fillSomeRentalItemPoints(db, kRentalItemPointsPerSetUp);
}

}  // namespace nurv
