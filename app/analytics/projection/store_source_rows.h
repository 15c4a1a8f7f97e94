#pragma once
// The rebuild's source rows read by the projection worker from the store's
// file itself: one read transaction (a snapshot that writers do not move),
// the source types one canonical type at a time, each spelling in the order
// of its entity ids, handed to the type's grouping in batches, so that no
// more than one batch of stored rows is held beside the decoded ones.

#include "analytics/projection/projection_rebuild_task.h"

#include <cstdint>
#include <filesystem>

namespace nurv {

class SqliteDatabase;

template <typename Snapshot>
struct StoreRead {
    Snapshot rows;
    std::int64_t sourceGeneration = 0;
    std::int64_t sourceRowCount = 0;  // every stored row read, deletes included
};
using StoreSourceSnapshot = StoreRead<CapturedSourceSnapshot>;
using StoreStoredRows = StoreRead<StoredSourceSnapshot>;

// The projection state's source generation (0 without the row or an integer
// in it).
std::int64_t storedSourceGeneration(SqliteDatabase& db);

// Reads within one read transaction of `db`, the payloads left as stored;
// looks at the token every 256 rows.
StoreStoredRows readStoreStoredRows(SqliteDatabase& db, const CancellationToken* token);

// Opens the file read-only on a connection of its own and reads it as above.
StoreStoredRows readStoreStoredRows(const std::filesystem::path& storePath, const CancellationToken* token);

// The same read, decoded.
StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token);

}  // namespace nurv
