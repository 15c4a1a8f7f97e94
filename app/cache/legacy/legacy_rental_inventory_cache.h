#pragma once
// The legacy read caches of the rental screens, bikes (inventory_cache) and
// rentals (rental_cache): the rental board of a point, the snapshot import of
// rentals, the rental dashboard import and the bike statuses that follow the
// rentals changed offline.

#include "cache/legacy/snapshot/legacy_table_import.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"

#include <QCoroTask>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct LegacyRentalBoard {
    std::vector<InventoryItemRecord> bikes;
    std::vector<RentalRecord> running_rentals;  // not finished, in list order
    std::vector<RentalRecord> rentals;
    std::int64_t bike_count = 0;
    std::int64_t free_bike_count = 0;
    std::int64_t busy_bike_count = 0;
};

class LegacyRentalInventoryCache {
public:
    LegacyRentalInventoryCache(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Purges resolved placeholders, frees idle bikes, then reads the point's
    // bikes and rentals. Each step runs on its own.
    LegacyRentalBoard loadLegacyRentalBoard(const std::string& pointName);
    void purgeResolvedPendingLegacyRentals(const std::string& pointName);
    void releaseLegacyInventoryWithoutOpenRental(const std::string& pointName);
    // Free bikes first, then by name and id; at most 500.
    std::vector<InventoryItemRecord> listLegacyInventory(const std::string& pointName);
    // Open rentals first, then closed ones, then the rest, newest first; at
    // most 500.
    std::vector<RentalRecord> listLegacyRentals(const std::string& pointName);

    // Refreshes rental_cache from the snapshot table "rentals"; returns the
    // number of entries of its "items".
    QCoro::Task<int> importLegacyRentals();

    // Refreshes the point's bikes (all bikes for an empty name) and adds or
    // replaces its current rentals from the rental dashboard; returns the
    // board read afterwards.
    QCoro::Task<LegacyRentalBoard> importLegacyRentalDashboard(std::string pointName);

    // Sets the bikes of the rentals changed offline to "rented" or "free";
    // returns the ids of those rentals that are finished.
    std::set<std::int64_t> applyLocalRentalInventoryStatuses(SqliteDatabase& db);
    // Sets one bike's status, clears its reservation and stamps cached_at.
    void setLegacyInventoryStatus(SqliteDatabase& db, std::int64_t inventoryId, const std::string& status);

    // After the server found a bike busy: deletes the group's pending local
    // rentals and marks their bikes, and `bikeId` when above 0, rented, in
    // one transaction. An empty group id changes nothing.
    void deletePendingRentalGroup(const std::string& groupId, std::int64_t bikeId);

private:
    LegacyCacheContext context_;
};

}  // namespace nurv
