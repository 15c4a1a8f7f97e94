/*
 * Handles two independent tables in one pattern: an import hands a plan with its table and row
 * conversion to importLegacySnapshotTable, and a list reads its table straight from the database.
 * A list starts no import, so it shows whatever the table holds at that moment.
 */
#include "cache/legacy/legacy_staff_cache.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/records/server_rows/server_staff_rows.h"

namespace nurv {

LegacyStaffCache::LegacyStaffCache(MainDatabase& database, LegacyApiClient& api, Clock& clock)
    : context_{&database, &api, &clock} {}

QCoro::Task<int> LegacyStaffCache::importLegacyUsers() {
    LegacySingleTableImport plan;
    plan.snapshotTable = "users";
    plan.table = LegacyCacheTable::users;
    // The count leaves out entries that are not objects: three objects and a null give 3.
    plan.countsAllEntries = false;
    plan.readRow = [](const Json& row) { return legacyUserCacheRow(parseUserRow(row)); };
    co_return co_await importLegacySnapshotTable(context_, std::move(plan));
}

QCoro::Task<int> LegacyStaffCache::importLegacyEmployees() {
    LegacySingleTableImport plan;
    plan.snapshotTable = "employees";
    plan.table = LegacyCacheTable::employees;
    plan.countsAllEntries = false;
    plan.readRow = [](const Json& row) { return legacyEmployeeCacheRow(parseEmployeeRow(row)); };
    co_return co_await importLegacySnapshotTable(context_, std::move(plan));
}

std::vector<EmployeeRecord> LegacyStaffCache::listLegacyEmployees() {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    // The trailing id settles the order of employees sharing point and name, so on unchanged data
    // the cut at 500 falls on the same rows.
    return readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::employees, std::nullopt, "point_name ASC, name ASC, id ASC", 500),
        &employeeRecordFromRow);
}

std::vector<UserRecord> LegacyStaffCache::listLegacyUsers() {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::users, std::nullopt, "username ASC, id ASC", 500),
        &userRecordFromRow);
}

}  // namespace nurv
