#pragma once
// A new rental of one bike against the legacy backend: the bike's pending
// rental_cache row, the bike marked rented, and its pending "rental.create"
// row of the legacy outbox, all in one transaction, so that a crash leaves
// both rows or neither.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct PendingLegacyRentalInputs {
    ClientRecord client;
    std::int64_t days = 1;
    std::string deviceId;
    std::optional<std::int64_t> employeeId;
    std::string groupId;
    Money price;
    bool halfHour = false;
    bool clubCard = false;
    std::int64_t hours = 0;
    InventoryItemRecord bike;
    std::string paymentStatus;
    std::string paymentMethod;
    std::string pointName;
    Instant start;
    std::string tariffKind;
};

// The "rental.create" payload of one bike.
Json legacyRentalCreatePayload(const PendingLegacyRentalInputs& inputs);
// Writes the rows and returns the group id (the one passed in, or the one
// drawn for a blank one). The row's negative
// local id never replaces an existing row: a taken id moves one further down.
std::string insertPendingLegacyRental(LegacyRentalInventoryCache& cache, MainDatabase& database, const Clock& clock,
                                      const PendingLegacyRentalInputs& inputs);
// The same rows for a "rental.create" payload built by the caller (its
// start_time is the row's cached_at).
std::string storePendingLegacyRental(LegacyRentalInventoryCache& cache, MainDatabase& database, const Clock& clock,
                                     const std::string& deviceId, const Json& payload, std::int64_t bikeId);
// The same inside the caller's transaction.
std::string storePendingLegacyRentalIn(LegacyRentalInventoryCache& cache, SqliteDatabase& db, const Clock& clock,
                                       const std::string& deviceId, const Json& payload, std::int64_t bikeId);

}  // namespace nurv
