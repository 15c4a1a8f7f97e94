/*
 * Tests the path by which a projection rebuild writes its contribution rows into a scratch SQLite
 * file instead of returning them in memory. Captured source rows go through the computation twice,
 * with and without a scratch path, and the file is read back and compared with the in-memory
 * lists. A separate test drives the packed inserter directly on an in-memory database. The rest
 * covers the life of the files: removal after a cancelled run, the error when one cannot be made,
 * and the clearing of leftovers by store name.
 */
#include "analytics/projection/analytics_scratch_file.h"
#include "analytics/projection/packed_row_insert.h"
#include "analytics/projection/projection_rebuild_task.h"
#include "core/base/errors.h"
#include "core/database/main_schema_definition.h"
#include "core/errors/errors_compute.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "projection_fixture.h"
#include "support/async_test.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using testing::cancelAtCall;
using testing::runTask;

// The helpers work as a pair: the tail values that preparedScratch gives to the file are the ones
// fileRows expects on every row, so a change to one needs the same change in the other.
class AnalyticsScratchFileTest : public testing::TempDirTest {
protected:
    // Captured rows of `rentals` closed rentals, each with a cash row.
    static AnalyticsRebuildRequest capturedSeason(int rentals) {
        // The result depends on the count alone, so two calls with the same number give equal
        // requests. That allows one run to be compared with another although each run consumes its
        // request.
        AnalyticsRebuildRequest request;
        for (int i = 0; i < rentals; ++i) {
            const std::string n = std::to_string(i);
            // The start day cycles through 1 to 9 March, which keeps it a single digit after the
            // literal 0. Amounts grow with the index and the point alternates between empty and
            // "p1", so rows that were lost or swapped show up in a comparison.
            const Json rental = {{"status", "closed"},
                                 {"start_time", "2026-03-0" + std::to_string(i % 9 + 1) + "T10:00:00Z"},
                                 {"total_amount", 100 + i},
                                 {"payment_status", "paid"},
                                 {"point_id", i % 2 ? "p1" : ""}};
            const Json expense = {{"type", "expense"}, {"amount", i + 1}, {"date", "2026-03-02"}};
            request.sourceRows.push_back(
                Json::array({"rentals", "r" + n, rental.dump(), "upsert", 1, "2026-03-01T00:00:00Z", Json(), Json()}));
            request.sourceRows.push_back(Json::array(
                {"cash_operations", "o" + n, expense.dump(), "upsert", 1, "2026-03-01T00:00:00Z", Json(), Json()}));
        }
        return request;
    }
    // A scratch file prepared as the host prepares it, under the store's
    // definition of the contributions table.
    static std::string preparedScratch(const std::filesystem::path& file) {
        // The 7 and "built" are the tail of each row, which fileRows checks in the last two
        // columns.
        prepareAnalyticsScratchFile(file, createTableSql(kNextAnalyticsContributionsTable), 7, "built");
        return file.string();
    }
    // The scratch file's rows as the reply's lists would hold them; every
    // row's tail is the prepared one.
    static std::pair<std::vector<std::string>, Json::binary_t> fileRows(const std::filesystem::path& file) {
        std::pair<std::vector<std::string>, Json::binary_t> rows;
        SqliteOpenOptions options;
        options.walJournal = false;
        options.ownConnection = true;
        const std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(file, options);
        db->forEachStatementRow(
            std::string("SELECT * FROM ") + kAnalyticsScratchTable + " ORDER BY rowid", {},
            [&rows](const SqliteStatement& row) {
                // The first six columns are text. NULL is read as an empty string, the form it has
                // in the in-memory list, so this comparison does not tell the two apart.
                for (int i = 0; i < 6; ++i)
                    rows.first.emplace_back(row.columnIsNull(i) ? std::string() : std::string(row.columnText(i)));
                // The columns between the six texts and the two tail columns are the facts; taking
                // the end from the column count lets the number of facts change without an edit
                // here.
                const int facts = row.columnCount() - 2;
                for (int i = 6; i < facts; ++i) {
                    // Writes the integer as eight bytes, lowest first, to match the packed lists:
                    // 258 becomes 2, 1 and six zeros. The unsigned type makes the shift fill with
                    // zeros, and negative numbers keep their two's complement bytes.
                    auto bits = static_cast<std::uint64_t>(row.columnInt64(i));
                    for (int b = 0; b < 8; ++b, bits >>= 8)
                        rows.second.push_back(static_cast<std::uint8_t>(bits & 0xffu));
                }
                EXPECT_EQ(row.columnInt64(facts), 7);
                EXPECT_EQ(row.columnText(facts + 1), "built");
            });
        db->close();
        return rows;
    }
};

// Batches of several sizes through one inserter (its full and partial
// statements reused across them) land as given, row by row and in order:
// a value that stays in its place from one statement to the next (a 0, a
// 7), one that comes and goes, and one that changes every row.
TEST(PackedRowInserter, BatchesOfChangingSizesLandAsGiven) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The fact column list brings its own leading comma, so it is joined directly to "b". The
    // columns have no declared type, so integers are stored and read back unchanged.
    ASSERT_EQ(sqlite3_exec(db, ("CREATE TABLE rows (a, b" + analyticsFactColumnList() + ", built)").c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    std::vector<std::string> expected;
    {
        // Each row has two texts, a and b. The first tail value is left out and only "at" is
        // bound, for the built column. The inner block ends the inserter before the rows are read
        // and the connection is closed.
        PackedRowInserter inserter(db, "INSERT INTO rows (a, b" + analyticsFactColumnList() + ", built) VALUES", 2,
                                   PackedRowTail{std::nullopt, std::string("at")});
        // Runs on across the batches, so each row has its own text in column a and a row out of
        // order or written twice is noticed.
        int made = 0;
        // Large and small batches alternate so that values left bound by one statement would show
        // in a later one. The empty batch must add no row; the whole run stores 2555.
        for (const std::size_t size : {512u, 512u, 300u, 12u, 1200u, 12u, 0u, 7u}) {
            std::vector<std::string> texts;
            Json::binary_t values;
            for (std::size_t i = 0; i < size; ++i, ++made) {
                texts.push_back("a" + std::to_string(made));
                texts.push_back("b" + std::to_string(size));
                std::string row = texts[texts.size() - 2] + "|" + texts.back();
                for (std::size_t fact = 0; fact < kPackedFactRowBytes / 8; ++fact) {
                    // Starts below zero, so negative values are packed too: row 0, fact 3 gives
                    // -47.
                    const std::int64_t changing = made * 100 + static_cast<std::int64_t>(fact) - 50;
                    // Facts repeat in groups of four: a constant 0, a constant 7, one that
                    // switches every three rows between 0 and a changing number, and one that
                    // always changes. For fact 2, rows 0 to 2 hold 0 and row 4 holds 400 + 2 - 50
                    // = 352.
                    const std::int64_t value = fact % 4 == 0   ? 0
                                               : fact % 4 == 1 ? 7
                                               : fact % 4 == 2 ? ((made / 3) % 2 == 0 ? 0 : changing)
                                                               : changing;
                    auto bits = static_cast<std::uint64_t>(value);
                    for (int b = 0; b < 8; ++b, bits >>= 8) values.push_back(static_cast<std::uint8_t>(bits & 0xffu));
                    row += "|" + std::to_string(value);
                }
                expected.push_back(row + "|at");
            }
            inserter.insert(size, texts, std::span<const std::uint8_t>(values));
        }
    }
    std::vector<std::string> stored;
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM rows ORDER BY rowid", -1, &read, nullptr), SQLITE_OK);
    while (sqlite3_step(read) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(read); ++i) {
            // The pointer is turned into a string directly, so no column may be NULL: SQLite
            // returns a null pointer for it.
            row += (i == 0 ? "" : "|") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, i)));
        }
        stored.push_back(row);
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    EXPECT_EQ(stored, expected);
}

// The worker writes every contribution into the scratch file in packing
// order and holds none; the file's rows are the in-memory lists exactly,
// across the writer's commits.
TEST_F(AnalyticsScratchFileTest, TheFileHoldsTheContributionsThatTheListsWouldHold) {
    // Without a scratch path the contributions come back in the result's lists; this run is the
    // reference for the streamed one.
    const AnalyticsRebuildResult held =
        runTask(computeAnalyticsProjection(capturedSeason(4500), ProjectionCheckpoint(), CancellationToken()));
    // Makes sure the season is large enough to pass at least one commit of the writer and go on
    // for more than a chunk after it. If the batch constants grow, this fails and the number of
    // rentals has to grow too.
    ASSERT_GT(held.contributionCount,
              static_cast<std::int64_t>(kAnalyticsScratchBatchesPerCommit * kPackedChunkRows + kPackedChunkRows));
    AnalyticsRebuildRequest request = capturedSeason(4500);
    request.scratchPath = preparedScratch(tempPath("season.analytics-scratch-1"));
    const AnalyticsRebuildResult streamed =
        runTask(computeAnalyticsProjection(std::move(request), ProjectionCheckpoint(), CancellationToken()));
    EXPECT_EQ(streamed.contributionFile, tempPath("season.analytics-scratch-1").string());
    EXPECT_EQ(streamed.contributionCount, held.contributionCount);
    EXPECT_TRUE(streamed.contributionStrings.empty());
    EXPECT_TRUE(streamed.contributionValues.empty());
    // Only the contributions move to the file; the daily rows are still returned in the lists.
    EXPECT_EQ(streamed.dailyStrings, held.dailyStrings);
    EXPECT_EQ(streamed.dailyValues, held.dailyValues);
    const auto [texts, values] = fileRows(streamed.contributionFile);
    EXPECT_EQ(texts, held.contributionStrings);
    EXPECT_EQ(values, held.contributionValues);
    // The reply names the file and carries no lists.
    const AnalyticsRebuildResult read = readAnalyticsRebuildResult(analyticsRebuildResultToMap(streamed));
    EXPECT_EQ(read.contributionFile, streamed.contributionFile);
    EXPECT_EQ(read.contributionCount, held.contributionCount);
}

// A computation cancelled at any of its checkpoints, or one whose file
// cannot be made, leaves no scratch file.
TEST_F(AnalyticsScratchFileTest, ACancelledOrFailedComputationLeavesNoFile) {
    // The file is prepared before the run starts, so its absence afterwards shows that the
    // cancelled computation deleted it. Each round uses its own file name.
    for (int cancelAt = 1; cancelAt <= 4; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        // The season must be long enough for at least four checkpoints, or the later rounds would
        // finish without the expected exception.
        AnalyticsRebuildRequest request = capturedSeason(700);
        request.scratchPath = preparedScratch(tempPath("season.analytics-scratch-" + std::to_string(cancelAt)));
        int calls = 0;
        const ProjectionCheckpoint checkpoint = [&calls, cancelAt] { return cancelAtCall(&calls, cancelAt); };
        EXPECT_THROW(runTask(computeAnalyticsProjection(std::move(request), checkpoint, CancellationToken())),
                     WorkerTaskCancelled);
        // The count shows that the run got as far as the chosen checkpoint and called none after
        // it.
        EXPECT_EQ(calls, cancelAt);
        EXPECT_FALSE(std::filesystem::exists(tempPath("season.analytics-scratch-" + std::to_string(cancelAt))));
    }
    // An ordinary file takes the place of the parent folder, so no file can be created beneath it.
    // This path is also not prepared first, as that step would need the same folder.
    std::ofstream(tempPath("not-a-folder")) << "file";
    AnalyticsRebuildRequest request = capturedSeason(10);
    request.scratchPath = (tempPath("not-a-folder") / "season.analytics-scratch-9").string();
    try {
        runTask(computeAnalyticsProjection(std::move(request), ProjectionCheckpoint(), CancellationToken()));
        FAIL();
    } catch (const DatabaseError& error) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix; the detail after the bracket is left open.
        EXPECT_EQ(std::string(error.what()).rfind("Analytics scratch file cannot be made (", 0), 0u) << error.what();
    }
}

// Only the scratch files of the store go: those of another store and other
// files stay.
TEST_F(AnalyticsScratchFileTest, LeftoversOfTheStoreAreRemoved) {
    const std::filesystem::path store = tempPath("main.sqlite");
    // Both names are requested before the loop below writes any file, so they have to differ
    // without relying on the first one being present on disk.
    const std::filesystem::path first = newAnalyticsScratchPath(tempDir(), store);
    const std::filesystem::path second = newAnalyticsScratchPath(tempDir(), store);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), tempDir());
    // The last two names each share one part with a scratch file of this store: the suffix in one,
    // the store name in the other. Neither part alone may be enough for removal.
    for (const auto& name : {first.filename().string(), second.filename().string(),
                             std::string("other.sqlite.analytics-scratch-1"), std::string("main.sqlite-wal")})
        std::ofstream(tempPath(name)) << "x";
    EXPECT_EQ(removeLeftoverAnalyticsScratchFiles(tempDir(), store), 2u);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(tempPath("other.sqlite.analytics-scratch-1")));
    EXPECT_TRUE(std::filesystem::exists(tempPath("main.sqlite-wal")));
    // A folder that does not exist counts as having nothing to remove and raises no error.
    EXPECT_EQ(removeLeftoverAnalyticsScratchFiles(tempPath("missing"), store), 0u);
}

}  // namespace
}  // namespace nurv
