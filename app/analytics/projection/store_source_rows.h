#pragma once
// The rebuild's source rows read by the projection worker from the store's
// file itself: one read transaction (a snapshot that writers do not move),
// the source types one canonical type at a time, each spelling in the order
// of its entity ids, handed on in batches of a few thousand rows, so that no
// type is ever held whole by the read.

#include "analytics/projection/projection_rebuild_task.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

class SqliteDatabase;
class SqliteStatement;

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

// Reads the store's file on a read-only connection of its own, within one
// read transaction, the payloads left as stored: each canonical type's live
// rows in batches, in the order a grouping of the whole type gives them
// (each entity, by trimmed id, at its first row's place; its newest row, a
// newest delete dropping it). An entity of one stored row needs no
// grouping: only the few ids shared by two rows (two spellings of a type,
// or ids apart only by surrounding whitespace), found first over the ids
// alone, are decided over their rows. Looks at the token every 256 rows.
class StoreSourceReader {
public:
    StoreSourceReader(const std::filesystem::path& storePath, const CancellationToken* token);
    ~StoreSourceReader();
    StoreSourceReader(const StoreSourceReader&) = delete;
    StoreSourceReader& operator=(const StoreSourceReader&) = delete;

    // The next batch (every type in the order above ends with a batch marked
    // last, which may be empty); false once every type is read.
    bool next(StoredSourceBatch& batch);

    std::int64_t sourceGeneration() const { return sourceGeneration_; }
    // Every stored row read so far, deletes included.
    std::int64_t sourceRowCount() const { return sourceRowCount_; }

private:
    struct ContestedEntity {
        std::optional<StoredSourceRow> winner;
        bool handedOn = false;
    };

    void finishRead();
    void findContestedEntities();
    // Hands the row under the statement on to `rows` when it is its entity's
    // live row at this place.
    void takeRow(const SqliteStatement& statement, const std::string& canonical, std::vector<StoredSourceRow>& rows);

    std::shared_ptr<SqliteDatabase> db_;
    const CancellationToken* token_ = nullptr;
    bool inRead_ = false;
    std::size_t typeIndex_ = 0;
    std::size_t spellingIndex_ = 0;
    bool typeStarted_ = false;
    std::unique_ptr<SqliteStatement> rows_;
    std::unordered_map<std::string, ContestedEntity> contested_;
    std::int64_t sourceGeneration_ = 0;
    std::int64_t sourceRowCount_ = 0;
};

// The same read, decoded (every type held at once).
StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token);

}  // namespace nurv
