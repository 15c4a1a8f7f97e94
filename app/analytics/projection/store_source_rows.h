#pragma once
// The rebuild's source rows read by the projection worker from the store's
// file itself: each canonical type on a thread and a read-only connection of
// its own, in one read transaction (a snapshot that writers do not move),
// each spelling in the order of its entity ids, handed to the type's grouping
// in batches, so that no more than a batch of stored rows a type is held
// beside the decoded ones. The snapshots are one when they saw the same
// source generation, which every change of the entity cache raises.

#include "analytics/projection/projection_rebuild_task.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace nurv {

class SqliteDatabase;

struct StoreSourceSnapshot {
    CapturedSourceSnapshot rows;
    // -1 when the types' snapshots saw different generations.
    std::int64_t sourceGeneration = 0;
    std::int64_t sourceRowCount = 0;  // every stored row read, deletes included
};

// One canonical type read in a read transaction of its own.
struct StoreTypeRead {
    CapturedSourceSnapshot rows;
    std::int64_t sourceGeneration = 0;
    std::int64_t sourceRowCount = 0;
};

// The types' reads in their order as one snapshot: the generation -1 unless
// every read saw the same one.
StoreSourceSnapshot combineStoreTypeReads(std::vector<StoreTypeRead> reads);

// The projection state's source generation (0 without the row or an integer
// in it).
std::int64_t storedSourceGeneration(SqliteDatabase& db);

// Looks at the token every 256 rows of each type; the first failure of a
// type's read reaches the caller once every type's read ended.
StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token);

}  // namespace nurv
