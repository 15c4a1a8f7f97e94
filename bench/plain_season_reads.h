#pragma once
// The plain sqlite3 work beside the analytics projection over a season's
// cache: every row of the projection's 15 source types read and its payload
// decoded, and the month's aggregates over the two projection tables (the
// daily sums per point, the returning clients per point and over all
// points); the projection's rows written as a rebuild writes them.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nurv::bench {

// The decoded payloads' member count.
std::size_t readPlainSourceRows(sqlite3* db);

// Every row of one table, each column's value held: what a plain rebuild
// would have computed for it.
class PlainTableRows {
public:
    // `table` is one of the bench's own table names.
    PlainTableRows(sqlite3* db, const char* table);
    ~PlainTableRows();
    PlainTableRows(const PlainTableRows&) = delete;
    PlainTableRows& operator=(const PlainTableRows&) = delete;

    std::size_t rowCount() const { return columns_.empty() ? 0 : values_.size() / columns_.size(); }
    // Deletes the table's rows and inserts the held ones through one
    // prepared statement; the caller holds the transaction.
    void replaceTableRows(sqlite3* db) const;

private:
    std::string table_;
    std::vector<std::string> columns_;
    std::vector<sqlite3_value*> values_;  // row after row
};

// The projection's two tables replaced by the held rows in one transaction,
// as a rebuild writes them; the rows written.
std::size_t writePlainProjection(sqlite3* db, const PlainTableRows& contributions, const PlainTableRows& daily);

// The sum of every figure read; `from` and `to` are "YYYY-MM-DD".
std::int64_t plainMonthAggregates(sqlite3* db, const char* from, const char* to);

}  // namespace nurv::bench
