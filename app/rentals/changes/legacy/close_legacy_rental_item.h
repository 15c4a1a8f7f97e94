#pragma once
// The close of one rented item against the legacy backend: its rental_cache
// row becomes completed and the close is queued for the legacy server (a
// "rental.close" outbox row, or folded into the item's still pending
// "rental.create" row for a rental created offline), and its bike is freed.
// The cache change and its outbox row are written in one transaction, so no
// queued close lacks its row and no closed row lacks its queued close.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/records/rental_record.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct LegacyRentalCloseContext {
    MainDatabase* database = nullptr;
    LegacyRentalInventoryCache* inventory = nullptr;
    const Clock* clock = nullptr;
};

// status, end_time, closed_at, price, and payment_type with payment_status
// "paid" only for a non-empty payment type.
Json legacyRentalCloseFields(const Instant& closeTime, const std::string& paymentType, Money price);

// The server id of the group's rental for one bike: a cached row with a
// positive id, else an applied "rental.create" whose answer's item has the
// group; with a bike given, rows and answers of another bike of the group
// are passed over (one naming no bike still matches). None otherwise
// (malformed answers are skipped).
std::optional<std::int64_t> findLegacyRentalServerIdByGroup(SqliteDatabase& db, const std::string& groupId,
                                                            std::optional<std::int64_t> inventoryId = std::nullopt);

// Inserts the "rental.close" row {id, rental_id, close fields...} for the
// server id with the caller's executor.
void enqueueLegacyRentalClose(SqliteDatabase& db, const Clock& clock, const std::string& deviceId,
                              const Json& closeFields, std::int64_t serverId);

void closeLegacyRentalItem(const LegacyRentalCloseContext& context, const Instant& closeTime,
                           const std::string& deviceId, const std::string& paymentType, const RentalRecord& row,
                           Money allocatedPrice);

}  // namespace nurv
