#pragma once
// The rows of a legacy read cache that queued local operations still have to
// deliver, and the statements by which an import clears a cache and removes
// local placeholders without losing those rows. Every function that takes a
// database runs inside the calling import's transaction.

#include "cache/legacy/snapshot/legacy_cache_tables.h"
#include "cache/records/rental_record.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct PendingLegacyRows {
    std::set<std::string> createdRefs;  // trimmed, never empty
    std::set<std::int64_t> patchedIds;  // each at least 1
    std::set<std::int64_t> deletedIds;  // each at least 1

    // Pending deletions alone protect nothing.
    bool protectsAnything() const { return !createdRefs.empty() || !patchedIds.empty(); }
};

// A JSON object text as an object; anything else (not a text, blank, not
// JSON, not an object) gives an empty object.
Json decodeOutboxPayloadObject(const Json& value);

// The pending "table.delete" and the given create and patch operations of
// one server table.
PendingLegacyRows scanPendingLegacyRows(SqliteDatabase& db, const std::string& tableName,
                                        const std::string& createOperation = "table.create",
                                        const std::string& referenceKey = "local_ref",
                                        const std::string& patchOperation = "table.patch");

// The pending operations of rentals: "rental.create" by its group id;
// "rental.close", "rental.patch" and "table.patch" as changes; "table.delete".
PendingLegacyRows scanPendingLegacyRentalRows(SqliteDatabase& db);

// Deletes the rows of the cache (only those of one point when a point name
// is given) except the rows with a pending change and the rows whose
// reference belongs to a pending creation.
void clearLegacyCacheExceptPending(SqliteDatabase& db, LegacyCacheTable table, const PendingLegacyRows& pending,
                                   LegacyReferenceColumn referenceColumn = LegacyReferenceColumn::localRef,
                                   const std::optional<std::string>& pointName = std::nullopt);

// Deletes the local "pending_create" rows that carry the reference, so that
// the server's row of the same reference takes their place.
void dropPendingCreatePlaceholder(SqliteDatabase& db, LegacyCacheTable table, const std::string& reference,
                                  LegacyReferenceColumn referenceColumn = LegacyReferenceColumn::localRef);

// The key by which a rental row joins its group: the trimmed group id, the
// empty text for a row of no group.
std::string rentalGroupKey(const RentalRecord& rental);

// Deletes the local rental placeholders that the server's rentals now cover:
// by group id, or by bike, client phone and start time.
void dropResolvedRentalPlaceholders(SqliteDatabase& db, const std::vector<RentalRecord>& rentals);

}  // namespace nurv
