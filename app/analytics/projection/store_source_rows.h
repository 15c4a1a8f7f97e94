#pragma once
// The rebuild's source rows read by the projection worker from the store's
// file itself: one read transaction (a snapshot that writers do not move),
// the source types one canonical type at a time, each spelling in the order
// of its entity ids, handed on in batches of a few thousand rows, so that no
// type is ever held whole by the read.

#include "analytics/projection/projection_rebuild_task.h"
#include "analytics/projection/rental_source_join.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // With `joinRentalItems`, the rental items that name their rental
    // plainly by parent (a trimmed, non-empty parent_id) come with their
    // rental, from the items in order of their parent, not with the items'
    // batches, which hand on only the others.
    StoreSourceReader(const std::filesystem::path& storePath, const CancellationToken* token,
                      bool joinRentalItems = true);
    ~StoreSourceReader();
    StoreSourceReader(const StoreSourceReader&) = delete;
    StoreSourceReader& operator=(const StoreSourceReader&) = delete;

    // The next batch (every type in the order above ends with a batch marked
    // last, which may be empty); false once every type is read.
    bool next(StoredSourceBatch& batch);
    // A live row handed on earlier, read again by its rowid within the same
    // read (an empty row when there is none).
    StoredSourceRow rowAt(std::int64_t rowid);
    // Reads again each rental's noted cash rows into a rentals batch
    // (joinedCash, in the order noted) and marks it cashJoined.
    void joinCashOf(StoredSourceBatch& batch, const RentalCashNotes& notes);

    std::int64_t sourceGeneration() const { return sourceGeneration_; }
    // Every stored row read so far, deletes included.
    std::int64_t sourceRowCount() const { return sourceRowCount_; }

private:
    struct ContestedEntity {
        std::optional<StoredSourceRow> winner;
        std::int64_t rowid = 0;
        bool handedOn = false;
    };
    using ContestedEntities = std::unordered_map<std::string, ContestedEntity>;
    struct RowReading {
        std::optional<StoredSourceRow> row;  // none: no live row at this place
        std::int64_t rowid = 0;
        bool decided = false;  // a contested entity's winner, or a row of unusual columns
    };

    void closeStatements();
    void finishRead();
    void findContestedEntities();
    std::optional<StoredSourceRow> groupedAlone(Json capturedRow) const;
    // The live row at the statement's place; a contested entity's winner at
    // its first row's place when `decideContested`, else none.
    RowReading readRow(const SqliteStatement& statement, ContestedEntities& contested, bool decideContested);
    // Adds the live items that name `rental` by parent to the batch's joined
    // items: in order from the items' cursor, or asked for apart.
    void joinItemsOf(std::string_view rental, bool inOrder, StoredSourceBatch& batch);

    std::shared_ptr<SqliteDatabase> db_;
    const CancellationToken* token_ = nullptr;
    bool joinRentalItems_ = true;
    bool inRead_ = false;
    std::size_t typeIndex_ = 0;
    std::size_t spellingIndex_ = 0;
    bool typeStarted_ = false;
    std::unique_ptr<SqliteStatement> rows_;
    std::unique_ptr<SqliteStatement> itemCursor_;
    bool itemCursorHasRow_ = false;
    std::unique_ptr<SqliteStatement> itemsOfParent_;
    std::unique_ptr<SqliteStatement> rowAt_;
    ContestedEntities contested_;
    ContestedEntities itemContested_;
    std::int64_t sourceGeneration_ = 0;
    std::int64_t sourceRowCount_ = 0;
};

// The same read, decoded (every type held at once).
StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token);

}  // namespace nurv
