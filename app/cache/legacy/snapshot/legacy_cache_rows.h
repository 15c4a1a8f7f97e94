#pragma once
// The rows that the snapshot and dashboard imports write into the legacy read
// caches: every column of the cache table from the record the server row
// reader built, and the one statement that writes such a row.

#include "cache/legacy/snapshot/legacy_cache_tables.h"
#include "cache/records/booking_record.h"
#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "cache/records/shift_record.h"
#include "cache/records/user_record.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <string>

namespace nurv {

// One row to write: its id, its local reference (trimmed; empty when it has
// none) and its columns in table order, cached_at left out.
struct LegacyCacheRow {
    std::int64_t id = 0;
    std::string reference;
    Json columns = Json::object();
};

LegacyCacheRow legacyRentalCacheRow(const RentalRecord& rental);
LegacyCacheRow legacyUserCacheRow(const UserRecord& user);
LegacyCacheRow legacyEmployeeCacheRow(const EmployeeRecord& employee);
LegacyCacheRow legacyPartCacheRow(const PartStockRecord& part);
LegacyCacheRow legacyServiceCacheRow(const ServiceRecord& service);
LegacyCacheRow repairCacheRowFromRecord(const RepairRecord& repair);
LegacyCacheRow legacyBookingCacheRow(const BookingRecord& booking);
LegacyCacheRow legacyIncomeCacheRow(const CashIncomeRecord& income);
LegacyCacheRow legacyExpenseCacheRow(const CashOperationRecord& expense);
LegacyCacheRow legacyShiftCacheRow(const EmployeeShiftRecord& shift);
LegacyCacheRow legacyInventoryCacheRow(const InventoryItemRecord& item);
// referral_source as given (the import may carry a local one over) and an
// empty local_state.
LegacyCacheRow legacyClientRow(const ClientRecord& client, const std::optional<std::string>& referralSource);

// The id of a row made offline: minus the epoch milliseconds, moved further
// down past ids the table already holds, so that two rows made within one
// millisecond (a sale's two income rows) never replace each other.
std::int64_t unusedPendingRowId(SqliteDatabase& db, LegacyCacheTable table, std::int64_t epochMillis);

// Writes the row with cached_at, replacing the row of the same id.
void insertLegacyCacheRow(SqliteDatabase& db, LegacyCacheTable table, const LegacyCacheRow& row,
                          const std::string& cachedAt);

}  // namespace nurv
