#pragma once
// The full rebuild's contributions on their way from the projection worker
// to the projection: a table of the store beside the contributions table,
// under the store's own definition of it, which the host makes before the
// worker starts and the worker fills batch by batch on a writer thread of
// its own as the rules make them, so that neither side holds the whole
// result. The switch renames it into the contributions table's place, so
// that no row is copied; any other ending of the attempt drops it.

#include "core/async/bounded_hand_off.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace nurv {

class SqliteDatabase;

// The staging table: the contribution rows, whole, in the rules' order.
inline constexpr const char* kAnalyticsStagingTable = "next_analytics_contributions_staging";
// "source_type, source_id, fact_key, business_date, point_id, client_key,
// clients_added, …".
const std::string& analyticsStagingColumns();

// "CREATE TABLE next_analytics_contributions_staging (…)": the staging table
// under `storeTableSql`, the store's definition of the contributions table
// as sqlite_master holds it. Throws FormatError for a definition without
// its column list.
std::string analyticsStagingTableSql(const std::string& storeTableSql);
// Makes the staging table empty under the store's definition of the
// contributions table (one that an ending before its drop left goes), in
// one transaction of `db`'s.
void prepareAnalyticsStagingTable(SqliteDatabase& db);
// Drops the staging table where there is one.
void dropAnalyticsStagingTable(SqliteDatabase& db);

// Removes every scratch file of `store` in `folder`: the files in which
// builds before the staging table handed the contributions over, left by a
// run that ended before it could remove them; returns how many.
std::size_t removeLeftoverAnalyticsScratchFiles(const std::filesystem::path& folder,
                                                const std::filesystem::path& store) noexcept;

// Batches the writer commits together: its transactions are short, so that
// the application's own writes wait for one at most, and each commit only
// appends its pages to the store's log, without syncing.
inline constexpr std::size_t kAnalyticsStagingBatchesPerCommit = 16;

// One batch of packed contributions: six texts and one row of facts each.
struct AnalyticsContributionBatch {
    std::size_t rows = 0;
    std::vector<std::string> texts;
    std::vector<std::uint8_t> values;
};

class AnalyticsStagingWriter {
public:
    // Opens its own connection to the store, whose staging table the host
    // made; every row takes the projection version and `buildTime`. Fails
    // with "Analytics staging table cannot be written (<store>): <reason>".
    AnalyticsStagingWriter(std::filesystem::path store, std::int64_t projectionVersion, std::string buildTime);
    // Unless finished, stops the writer and takes its open transaction back
    // (the host drops the table).
    ~AnalyticsStagingWriter();
    AnalyticsStagingWriter(const AnalyticsStagingWriter&) = delete;
    AnalyticsStagingWriter& operator=(const AnalyticsStagingWriter&) = delete;

    // Queues the batch for the writer thread; waits while a few batches are
    // queued already. Rethrows the writer's failure.
    void write(AnalyticsContributionBatch batch);
    // Writes what is queued, commits and closes the connection. Rethrows the
    // writer's failure.
    void finish();

private:
    void runWriter();
    void joinWriter();
    void closeConnection() noexcept;

    std::filesystem::path store_;
    sqlite3* db_ = nullptr;
    std::int64_t projectionVersion_ = 0;
    std::string buildTime_;
    BoundedHandOff<AnalyticsContributionBatch> queue_;
    bool finished_ = false;
    std::thread writer_;
};

}  // namespace nurv
