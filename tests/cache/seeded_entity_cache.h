#pragma once
// One small seeded entity cache shared by the list tests: a few points,
// clients with debts, rentals with their items, repairs with their lines,
// parts, services, employees with their user mirrors and placeholders,
// users, bookings and cash rows with corrections. Each domain seeds its own
// rows (seed_*.cpp); every test of the lists reads the same database.

#include "cache_fixture.h"

namespace nurv::testing {

// Catalog and staff: points, inventory items, parts, services, employees,
// users.
void seedCatalogAndStaffRows(EntityCacheStore& store, SqliteDatabase& db);
// Clients and their debts, rentals with items, repairs with lines, bookings,
// cash operations with corrections.
void seedClientsAndOperationsRows(EntityCacheStore& store, SqliteDatabase& db);

// Timelines: finished repairs at points with 50, 51 (tied) and sparse
// matches, reopened and duplicated repairs, closed rentals resolved by their
// own point or their items' bikes, running rentals.
void seedTimelineRows(EntityCacheStore& store, SqliteDatabase& db);

class SeededEntityCacheTest : public CacheDatabaseTest {
protected:
    void SetUp() override {
        CacheDatabaseTest::SetUp();
        store->runEntityCacheTransaction([&](SqliteDatabase& database) {
            seedCatalogAndStaffRows(*store, database);
            seedClientsAndOperationsRows(*store, database);
        });
    }
};

// The list seed grown by the timeline rows.
class SeededTimelineCacheTest : public SeededEntityCacheTest {
protected:
    void SetUp() override {
        SeededEntityCacheTest::SetUp();
        store->runEntityCacheTransaction([&](SqliteDatabase& database) { seedTimelineRows(*store, database); });
    }
};

}  // namespace nurv::testing

#include "cache/records/projections/rental_points_map.h"
#include "cache/records/rental_record.h"

#include <string>
#include <vector>

namespace nurv::testing {

// "rental/item" of every record, "rental/-" for a record without item.
inline std::vector<std::string> rentalRecordKeys(const std::vector<RentalRecord>& records) {
    std::vector<std::string> keys;
    for (const RentalRecord& r : records)
        keys.push_back(r.group_id.value_or("?") + "/" + r.local_rental_item_id.value_or("-"));
    return keys;
}

// The cached rental points with a name, by trimmed entity id.
RentalPointsByExternalId seededPointsMap(EntityCacheStore& store);

}  // namespace nurv::testing
