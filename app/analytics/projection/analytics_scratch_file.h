#pragma once
// The full rebuild's contributions on their way from the projection worker
// to the host: a SQLite file of one rebuild attempt beside the store, made
// by the host and filled batch by batch on a writer thread of the worker's
// own as the rules make them, so that neither side holds the whole result.
// Journal off and no sync: the file is thrown away once the host has copied
// its rows (or on any other ending of the attempt).

#include "core/async/bounded_hand_off.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace nurv {

// The table of the scratch file: the contribution rows, whole, in the
// rules' order, under the store's own definition of the contributions table
// (prepareAnalyticsScratchFile), so that the host's copy is SQLite's
// transfer of whole rows and primary-key entries.
inline constexpr const char* kAnalyticsScratchTable = "contributions";
// Its one row: the projection version and the build time every contribution
// row of the attempt takes.
inline constexpr const char* kAnalyticsScratchTailTable = "contribution_tail";
// "source_type, source_id, fact_key, business_date, point_id, client_key,
// clients_added, …".
const std::string& analyticsScratchColumns();

// "CREATE TABLE contributions (…)": the scratch table under `storeTableSql`,
// the store's definition of the contributions table as sqlite_master holds
// it. Throws FormatError for a definition without its column list.
std::string analyticsScratchTableSql(const std::string& storeTableSql);
// Makes the scratch file of one attempt (which must not exist), its table
// under `storeTableSql` and its tail row; fails with "Analytics scratch file
// cannot be made (<file>): <reason>", leaving no file.
void prepareAnalyticsScratchFile(const std::filesystem::path& file, const std::string& storeTableSql,
                                 std::int64_t projectionVersion, const std::string& buildTime);

// A new name for a scratch file of `store` in `folder`, unique for each call:
// "<store's file name>.analytics-scratch-<process>-<time>-<count>".
std::filesystem::path newAnalyticsScratchPath(const std::filesystem::path& folder, const std::filesystem::path& store);
// Removes the file; a file that is not there or cannot be removed is left.
void removeAnalyticsScratchFile(const std::filesystem::path& file) noexcept;
// Removes every scratch file of `store` in `folder` (left by a run that
// ended before it could); returns how many.
std::size_t removeLeftoverAnalyticsScratchFiles(const std::filesystem::path& folder,
                                                const std::filesystem::path& store) noexcept;

// Batches the writer commits together: each commit writes its pages to the
// file (neither journaled nor synced), so that the file is written as the
// rows come, beside the rules, and not all at the finish.
inline constexpr std::size_t kAnalyticsScratchBatchesPerCommit = 16;

// One batch of packed contributions: six texts and one row of facts each.
struct AnalyticsContributionBatch {
    std::size_t rows = 0;
    std::vector<std::string> texts;
    std::vector<std::uint8_t> values;
};

class AnalyticsScratchWriter {
public:
    // Opens the file prepareAnalyticsScratchFile made and reads its tail;
    // fails with "Analytics scratch file cannot be made (<file>): <reason>"
    // (the file is removed then).
    explicit AnalyticsScratchWriter(std::filesystem::path file);
    // Unless finished, stops the writer and removes the file.
    ~AnalyticsScratchWriter();
    AnalyticsScratchWriter(const AnalyticsScratchWriter&) = delete;
    AnalyticsScratchWriter& operator=(const AnalyticsScratchWriter&) = delete;

    // Queues the batch for the writer thread; waits while a few batches are
    // queued already. Rethrows the writer's failure.
    void write(AnalyticsContributionBatch batch);
    // Writes what is queued, commits and closes the file, which stays for
    // the host. Rethrows the writer's failure.
    void finish();

    const std::filesystem::path& file() const { return file_; }

private:
    void readTail();
    void runWriter();
    void joinWriter();
    void closeFile() noexcept;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::int64_t projectionVersion_ = 0;
    std::string buildTime_;
    BoundedHandOff<AnalyticsContributionBatch> queue_;
    bool finished_ = false;
    std::thread writer_;
};

}  // namespace nurv
