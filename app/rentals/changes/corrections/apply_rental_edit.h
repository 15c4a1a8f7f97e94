#pragma once
// The ordinary edit of a rental against the legacy backend: the rental's
// rental_cache rows that stay are rewritten and patched, the rows whose
// item was dropped are removed (their bikes freed) and newly chosen items
// become new rows of one group. Every price is worked out before anything
// is written; then the rows, the bike statuses and the legacy outbox rows
// are written in one transaction, so a refusal leaves everything as it was.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/rules/rental_edit_dialog_result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

struct LegacyRentalEditInputs {
    RentalEditDialogResult result;
    std::vector<RentalRecord> retained;
    std::vector<RentalRecord> removed;
    std::vector<InventoryItemRecord> added;
    bool keepsItems = false;
    ClientRecord client;  // of the group's first row
    std::int64_t minutes = 0;
    std::vector<InventoryItemRecord> inventory;
    std::vector<ClientRecord> clients;
    std::string deviceId;
};

// The patch of a row, keys in the order the legacy server reads them.
Json legacyRentalRowPatch(const RentalRecord& row, const RentalEditDialogResult& result, Money price,
                          const Instant& now);
// "vantle_<ms>_<count>_<hash of the device id>".
std::string legacyEditGroupId(const Instant& now, std::size_t count, const std::string& deviceId);

// Patches the row locally and queues the change: a never-sent row folds
// into its pending "rental.create", a synced row into one "table.patch".
void patchLegacyRentalRow(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, const RentalRecord& row,
                          const Json& patch);
// Drops the row, frees its bike and queues the deletion: a never-sent row
// loses its own pending "rental.create" (the other bikes of its group keep
// theirs), a synced row its pending patches for one "table.delete".
void removeLegacyRentalRow(LegacyRentalInventoryCache& cache, SqliteDatabase& tx, const Clock& clock,
                           const std::string& deviceId, const RentalRecord& row);
// Deletes the pending operations of the type and table whose payload holds
// the value under the key (trimmed texts compared); an empty value deletes
// nothing, an unreadable payload is left in place. `inventoryId`, when
// given, narrows it to the rows of that bike.
void dropPendingLegacyOperationsByPayloadKey(SqliteDatabase& tx, const std::string& operationType,
                                             const std::string& key, const std::string& value, const std::string& table,
                                             std::optional<std::int64_t> inventoryId = std::nullopt);

// The whole edit.
void applyRentalEdit(LegacyRentalInventoryCache& cache, MainDatabase& database, const Clock& clock,
                     const LegacyRentalEditInputs& inputs);

}  // namespace nurv
