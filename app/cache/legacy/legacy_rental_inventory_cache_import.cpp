// The snapshot import of rentals, the rental dashboard import and the bike
// statuses that follow the rentals changed offline.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/lists/cached_rental_tests.h"
#include "cache/records/server_rows/server_rental_rows.h"
#include "cache/records/server_rows/snapshot_table_rows.h"
#include "core/base/text.h"

#include <map>

namespace nurv {

namespace {

// Parses the rows of one list of the answer, in order, and drops records with an id below 1, since
// negative ids belong to local placeholders.
template <typename Record>
std::vector<Record> dashboardRecords(const Json& answer, const std::string& key, Record (*parse)(const Json&)) {
    std::vector<Record> records;
    for (const Json& row : answerListRows(answer, key)) {
        Record record = parse(row);
        if (record.id >= 1) records.push_back(std::move(record));
    }
    return records;
}

// Active rentals, then today's: a later copy of the same id replaces the
// earlier one in its place.
std::vector<RentalRecord> mergedDashboardRentals(const std::vector<RentalRecord>& active,
                                                 const std::vector<RentalRecord>& today) {
    std::vector<RentalRecord> merged;
    std::map<std::int64_t, std::size_t> indexOfId;
    for (const std::vector<RentalRecord>* list : {&active, &today}) {
        for (const RentalRecord& rental : *list) {
            // merged.size() is the place the rental gets if its id is new. With active rentals 5,
            // 8 and today's 8, 9 the result is 5, 8, 9, where 8 is today's copy.
            const auto [found, inserted] = indexOfId.emplace(rental.id, merged.size());
            if (inserted) {
                merged.push_back(rental);
            } else {
                merged[found->second] = rental;
            }
        }
    }
    return merged;
}

}  // namespace

// Fetches and parses everything before the transaction starts, so no transaction is held open
// across the network wait and an exception while reading the answer leaves the table as it was.
QCoro::Task<int> LegacyRentalInventoryCache::importLegacyRentals() {
    std::vector<std::string> tables{"rentals"};
    const Json answer = co_await context_.api->fetchLegacyOfflineSnapshot(kLegacySnapshotTableLimit, std::move(tables));
    const std::vector<Json> rows = requireSnapshotTableRows(answer, "rentals", "API не вернул список прокатов");
    // Counts the entries of the answer, not the rentals kept below: an entry skipped for its id
    // still counts, both for judging whether the snapshot was cut and for the returned number.
    const std::size_t entries = snapshotTableEntryCount(answer, "rentals");
    std::vector<RentalRecord> rentals;
    LegacyTableWrite write;
    write.table = LegacyCacheTable::rentals;
    write.referenceColumn = LegacyReferenceColumn::groupId;
    write.mayBeCut = legacySnapshotMayBeCut(entries);
    for (const Json& row : rows) {
        RentalRecord rental = parseRentalRow(row);
        if (rental.id < 1) continue;
        // The cache row must be built before the next line moves the rental away.
        write.rows.push_back(legacyRentalCacheRow(rental));
        rentals.push_back(std::move(rental));
    }

    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    const std::string cachedAt = legacyImportTimestamp(*context_.clock);
    db->transaction([&] {
        // The pending rows are scanned first because both the clearing and the writing need them
        // to spare changes that still wait for delivery. All steps share one transaction, so
        // readers never meet a half-filled table.
        const PendingLegacyRows pending = scanPendingLegacyRentalRows(*db);
        clearLegacyTableForImport(*db, write, pending);
        writeLegacyRowsKeepingPending(*db, write, pending, cachedAt);
        dropResolvedRentalPlaceholders(*db, rentals);
    });
    co_return static_cast<int>(entries);
}

// The point name is taken by value because it is used again after co_await, when a reference to
// the caller's string might no longer be valid.
QCoro::Task<LegacyRentalBoard> LegacyRentalInventoryCache::importLegacyRentalDashboard(std::string pointName) {
    const Json answer = co_await context_.api->fetchLegacyRentalDashboard(pointName);
    const std::vector<InventoryItemRecord> bikes = dashboardRecords(answer, "inventory", &parseInventoryItemRow);
    const std::vector<RentalRecord> rentals =
        mergedDashboardRentals(dashboardRecords(answer, "active_rentals", &parseRentalRow),
                               dashboardRecords(answer, "today_rentals", &parseRentalRow));

    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    const std::string cachedAt = legacyImportTimestamp(*context_.clock);
    // The order matters. Both scans run before anything is changed. The server's bikes are written
    // before the local statuses are applied, or they would overwrite them. Placeholders that the
    // answer covers are dropped before that as well, so that they no longer decide the status of a
    // bike.
    db->transaction([&] {
        const PendingLegacyRows pendingBikes = scanPendingLegacyRows(*db, "inventory");
        const PendingLegacyRows pendingRentals = scanPendingLegacyRentalRows(*db);
        std::optional<std::string> point;
        // A blank name leaves the filter unset, so the clearing then covers the bikes of all
        // points.
        if (!isBlank(pointName)) point = pointName;
        clearLegacyCacheExceptPending(*db, LegacyCacheTable::inventory, pendingBikes, LegacyReferenceColumn::localRef,
                                      point);
        dropResolvedRentalPlaceholders(*db, rentals);
        LegacyTableWrite bikeWrite;
        bikeWrite.table = LegacyCacheTable::inventory;
        for (const InventoryItemRecord& bike : bikes) bikeWrite.rows.push_back(legacyInventoryCacheRow(bike));
        writeLegacyRowsKeepingPending(*db, bikeWrite, pendingBikes, cachedAt);

        // A rental finished offline is not brought back by the server's
        // still-active copy, and a rental changed offline keeps its change
        // until the change is delivered.
        const std::set<std::int64_t> finishedLocally = applyLocalRentalInventoryStatuses(*db);
        // Unlike importLegacyRentals, this import does not clear rental_cache: the dashboard
        // brings only active and today's rentals, and the older ones must stay.
        LegacyTableWrite rentalWrite;
        rentalWrite.table = LegacyCacheTable::rentals;
        rentalWrite.referenceColumn = LegacyReferenceColumn::groupId;
        for (const RentalRecord& rental : rentals) {
            if (finishedLocally.count(rental.id) != 0) continue;
            LegacyCacheRow row = legacyRentalCacheRow(rental);
            row.reference.clear();  // the dashboard never replaces a placeholder by its group id here
            rentalWrite.rows.push_back(std::move(row));
        }
        writeLegacyRowsKeepingPending(*db, rentalWrite, pendingRentals, cachedAt);
    });
    // Runs after the commit because reading the board also writes: it purges placeholders and
    // frees bikes on the basis of the rows just stored.
    co_return loadLegacyRentalBoard(pointName);
}

// Works on the caller's connection, and so inside the caller's transaction if there is one. It
// looks at rentals with a non-empty local_state, reduces them to one status per bike and writes
// that status once per bike.
std::set<std::int64_t> LegacyRentalInventoryCache::applyLocalRentalInventoryStatuses(SqliteDatabase& db) {
    std::set<std::int64_t> finished;
    // Per bike: whether any local rental on it still runs. A running rental
    // wins over a finished one whatever order the rows come in.
    std::vector<std::int64_t> bikes;
    std::map<std::int64_t, bool> runningOnBike;
    for (const Json& row : db.query("SELECT * FROM rental_cache WHERE COALESCE(local_state, '') != ''")) {
        const RentalRecord rental = rentalRecordFromRow(row);
        const std::int64_t bike = rental.inventory_id.value_or(0);
        if (bike < 1) continue;
        const bool isFinished = isRentalFinished(rental);
        // Placeholder ids are left out, since no rental from the server can carry one.
        if (isFinished && rental.id >= 1) finished.insert(rental.id);
        const auto [found, inserted] = runningOnBike.emplace(bike, !isFinished);
        if (inserted) {
            bikes.push_back(bike);
        } else {
            // If bike 4 has a finished rental and then a running one, the value goes from false to
            // true and the bike ends as "rented"; in the reverse order it stays true.
            found->second = found->second || !isFinished;
        }
    }
    for (std::int64_t bike : bikes) setLegacyInventoryStatus(db, bike, runningOnBike[bike] ? "rented" : "free");
    return finished;
}

// A bike that is not in inventory_cache is not added: the update then matches no row. The
// reservation is cleared for "free" as well as for "rented".
void LegacyRentalInventoryCache::setLegacyInventoryStatus(SqliteDatabase& db, std::int64_t inventoryId,
                                                          const std::string& status) {
    db.execute("UPDATE inventory_cache SET status = ?, reserved_until = NULL, cached_at = ? WHERE id = ?",
               {status, legacyImportTimestamp(*context_.clock), inventoryId});
}

}  // namespace nurv
