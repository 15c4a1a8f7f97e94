#pragma once
// The shift records of a period, newest first, and the store of cash rows
// that the server lists (payroll operations), never over a newer revision.

#include "cache/records/shift_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <map>
#include <optional>
#include <vector>

namespace nurv {

// The cached shifts of the point (all without one) between the local dates
// of the bounds (swapped when reversed), as records in compareShiftsByRecency
// order. The point map is loaded from the cache when none is given.
std::vector<EmployeeShiftRecord> listCachedShiftsForPeriod(
    EntityCacheStore& store, const std::optional<RentalPoint>& point,
    const std::optional<std::map<std::string, RentalPoint>>& pointMap, const std::optional<Instant>& from,
    const std::optional<Instant>& to);

// Inside the caller's transaction: the server row, when it is an object with
// a non-empty id, as a cash_operations row at its revision (at least 1)
// with its updated_at as change time, unless a stored copy (under either
// name of the type, row column or payload) has a higher revision; an equal
// revision overwrites.
void upsertServerCashOperationRow(EntityCacheStore& store, SqliteDatabase& db, const Json& row);
// Each row so, in one transaction.
void storeServerCashOperations(EntityCacheStore& store, const std::vector<Json>& rows);

}  // namespace nurv
