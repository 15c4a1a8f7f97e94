#pragma once
// The plain sqlite3 work beside the analytics projection over a season's
// cache: every row of the projection's 15 source types read and its payload
// decoded, and the month's aggregates over the two projection tables (the
// daily sums per point, the returning clients per point and over all
// points).

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace nurv::bench {

// The decoded payloads' member count.
std::size_t readPlainSourceRows(sqlite3* db);

// The sum of every figure read; `from` and `to` are "YYYY-MM-DD".
std::int64_t plainMonthAggregates(sqlite3* db, const char* from, const char* to);

}  // namespace nurv::bench
