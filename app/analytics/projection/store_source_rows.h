#pragma once
// The rebuild's source rows read by the projection worker from the store's
// file itself: one read transaction (a snapshot that writers do not move),
// the source types one canonical type at a time, each spelling in the order
// of its entity ids, handed to the type's grouping in batches, so that no
// more than one batch of stored rows is held beside the decoded ones.

#include "analytics/projection/projection_rebuild_task.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nurv {

class SqliteDatabase;

struct StoreSourceCounts {
    std::int64_t sourceGeneration = 0;
    std::int64_t sourceRowCount = 0;  // every stored row read, deletes included
};

struct StoreSourceSnapshot {
    CapturedSourceSnapshot rows;
    std::int64_t sourceGeneration = 0;
    std::int64_t sourceRowCount = 0;  // every stored row read, deletes included
};

// The canonical source types in the order the store read hands them on.
const std::vector<std::string>& analyticsSourceTypeOrder();

// The projection state's source generation (0 without the row or an integer
// in it).
std::int64_t storedSourceGeneration(SqliteDatabase& db);

// Reads within one read transaction of `db`, the payloads left as stored,
// and hands each canonical type's live rows to `sink` in the order above
// once the type is read, so that a type the sink keeps no longer than it
// needs is not held while the next is read; looks at the token every 256
// rows.
StoreSourceCounts readStoreSourceTypes(SqliteDatabase& db, const StoredSourceTypeSink& sink,
                                       const CancellationToken* token);

// Opens the file read-only on a connection of its own and reads it as above.
StoreSourceCounts readStoreSourceTypes(const std::filesystem::path& storePath, const StoredSourceTypeSink& sink,
                                       const CancellationToken* token);

// The same read, decoded.
StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token);

}  // namespace nurv
