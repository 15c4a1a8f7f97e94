// The rental board of a point and the tidying that runs before every read.

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/legacy/legacy_rental_status_sql.h"
#include "cache/lists/cached_rental_tests.h"
#include "cache/records/inventory_availability.h"
#include "core/base/text.h"

namespace nurv {

namespace {

constexpr std::int64_t kBoardListLimit = 500;

}  // namespace

LegacyRentalInventoryCache::LegacyRentalInventoryCache(MainDatabase& database, LegacyApiClient& api, Clock& clock)
    : context_{&database, &api, &clock} {}

// Deletes local placeholders (negative ids) once a server rental (positive id) in the same table
// covers them. It is a single statement, so the check and the deletion see the same rows.
void LegacyRentalInventoryCache::purgeResolvedPendingLegacyRentals(const std::string& pointName) {
    const std::optional<std::string> point = legacyPointFilter(pointName);
    // A server row r covers a placeholder by the same group id, or by the same start time, phone
    // and bike together. The tests for '' keep two rows that both lack a group id or start time
    // from matching on that. A pending_create is settled by such a row in whatever status; a
    // pending_close needs r to be closed, or the local close would vanish while the server's copy
    // still runs.
    const std::string covers =
        "SELECT 1 FROM rental_cache AS r WHERE r.id > 0 AND ("
        "(COALESCE(rental_cache.group_id, '') <> '' AND COALESCE(r.group_id, '') = COALESCE(rental_cache.group_id, "
        "'')) OR (COALESCE(rental_cache.start_time, '') <> '' AND COALESCE(r.start_time, '') = "
        "COALESCE(rental_cache.start_time, '') AND COALESCE(r.client_phone, '') = COALESCE(rental_cache.client_phone, "
        "'') AND COALESCE(r.inventory_id, 0) = COALESCE(rental_cache.inventory_id, 0))) AND "
        "(COALESCE(rental_cache.local_state, '') = 'pending_create' OR " +
        closedRentalStatusSql("r.status") + ")";
    std::string sql =
        "DELETE FROM rental_cache WHERE id < 0 AND COALESCE(local_state, '') IN ('pending_create', 'pending_close')";
    SqlParams arguments;
    // The point narrows only the placeholders to delete; the covering server row may carry another
    // point name.
    if (point) {
        sql += " AND COALESCE(point_name, '') = ?";
        arguments.push_back(*point);
    }
    sql += " AND EXISTS (" + covers + ")";
    context_.database->open()->execute(sql, arguments);
}

// Frees bikes marked busy that no open rental in rental_cache refers to. Bikes whose status is not
// one of the busy words are left as they are, cached_at included.
void LegacyRentalInventoryCache::releaseLegacyInventoryWithoutOpenRental(const std::string& pointName) {
    const std::optional<std::string> point = legacyPointFilter(pointName);
    std::string sql = "UPDATE inventory_cache SET status = 'free', reserved_until = NULL, cached_at = ? WHERE " +
                      busyBikeStatusSql("inventory_cache.status");
    // Arguments are bound by position: the timestamp belongs to the first "?", in SET, so it must
    // stand before the point name.
    SqlParams arguments{legacyImportTimestamp(*context_.clock)};
    if (point) {
        sql += " AND COALESCE(inventory_cache.point_name, '') = ?";
        arguments.push_back(*point);
    }
    // Rentals are searched over all points, so a bike rented out under another point's name stays
    // busy. A rental without a bike compares as 0.
    sql +=
        " AND NOT EXISTS (SELECT 1 FROM rental_cache AS r WHERE COALESCE(r.inventory_id, 0) = inventory_cache.id "
        "AND " +
        openRentalStatusSql("r.status") + ")";
    context_.database->open()->execute(sql, arguments);
}

std::vector<InventoryItemRecord> LegacyRentalInventoryCache::listLegacyInventory(const std::string& pointName) {
    // This list compares the point name as given, blanks included.
    std::optional<std::string> point;
    if (!isBlank(pointName)) point = pointName;
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::inventory, point,
                            "CASE WHEN COALESCE(status, 'free') IN ('free', 'available', '') THEN 0 ELSE 1 END, "
                            "name ASC, id ASC",
                            kBoardListLimit),
        &inventoryItemRecordFromRow);
}

std::vector<RentalRecord> LegacyRentalInventoryCache::listLegacyRentals(const std::string& pointName) {
    // Built once, on the first call. Within a rank the first date that is not NULL decides: a
    // rental with a closed_at sorts by it, one without closed_at and end_time by its start.
    static const std::string order = "CASE WHEN " + openRentalStatusSql("status") + " THEN 0 WHEN " +
                                     closedRentalStatusSql("status") +
                                     " THEN 1 ELSE 2 END, COALESCE(closed_at, end_time, start_time, created_at, "
                                     "cached_at, '') DESC, id DESC";
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return readLegacyRecords(readLegacyCacheRows(*db, LegacyCacheTable::rentals, legacyPointFilter(pointName),
                                                 order.c_str(), kBoardListLimit),
                             &rentalRecordFromRow);
}

LegacyRentalBoard LegacyRentalInventoryCache::loadLegacyRentalBoard(const std::string& pointName) {
    // The purge must come before the release, because an open placeholder would still hold its
    // bike. Say bike 7 is busy, placeholder -3 is an active pending_create and server rental 12 of
    // the same group is closed: the purge deletes -3, the release then finds no open rental and
    // frees bike 7. Both come before the lists are read, so the board shows the result.
    purgeResolvedPendingLegacyRentals(pointName);
    releaseLegacyInventoryWithoutOpenRental(pointName);
    LegacyRentalBoard board;
    board.bikes = listLegacyInventory(pointName);
    board.rentals = listLegacyRentals(pointName);
    for (const RentalRecord& rental : board.rentals) {
        if (!isRentalFinished(rental)) board.running_rentals.push_back(rental);
    }
    // The bike counts are taken from the list just read, so they stop at its limit of 500.
    board.bike_count = static_cast<std::int64_t>(board.bikes.size());
    for (const InventoryItemRecord& bike : board.bikes) {
        if (isInventoryItemAvailable(bike)) ++board.free_bike_count;
    }
    // Busy means every listed bike that is not available, whatever its status says.
    board.busy_bike_count = board.bike_count - board.free_bike_count;
    return board;
}

}  // namespace nurv
