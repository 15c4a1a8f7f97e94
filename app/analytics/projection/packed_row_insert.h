#pragma once
// Rows of packed texts and daily facts (signed 64-bit little-endian each,
// kPackedFactRowBytes a row) inserted through prepared statements of many
// value rows each: the projection tables' writes and the rebuild's staging
// table share it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nurv {

// What every row binds after its facts: the projection version and the
// build time, each when given.
struct PackedRowTail {
    std::optional<std::int64_t> projectionVersion;
    std::optional<std::string> buildTime;
};

// ", clients_added, club_cards_issued, …": the daily facts' columns in order.
std::string analyticsFactColumnList();

class PackedRowInserter {
public:
    // `insertHead` is "INSERT INTO table (columns) VALUES"; a row binds its
    // `textsPerRow` texts (with six, the sixth, a contribution's client key,
    // is NULL when empty), its facts, then the tail. The statement of a full
    // batch is prepared once and reused, and so is that of the last partial
    // one while the partial batches keep their size (the rebuild's batches
    // of kPackedChunkRows each end in the same partial one).
    PackedRowInserter(sqlite3* db, std::string insertHead, std::size_t textsPerRow, PackedRowTail tail);
    ~PackedRowInserter();
    PackedRowInserter(const PackedRowInserter&) = delete;
    PackedRowInserter& operator=(const PackedRowInserter&) = delete;

    // Inserts `count` rows: `texts` holds textsPerRow a row, `values` the
    // rows' facts. Throws SqliteError.
    void insert(std::size_t count, const std::vector<std::string>& texts, std::span<const std::uint8_t> values);

private:
    class Statement;
    std::unique_ptr<Statement> prepare(std::size_t rows) const;

    sqlite3* db_;
    std::string insertHead_;
    std::size_t textsPerRow_;
    PackedRowTail tail_;
    std::unique_ptr<Statement> full_;
    std::unique_ptr<Statement> partial_;
    std::size_t partialRows_ = 0;
};

}  // namespace nurv
