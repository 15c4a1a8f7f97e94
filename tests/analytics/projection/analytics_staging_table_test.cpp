/*
 * Exercises the rebuild path on which analytics contributions go into a staging table in the store
 * instead of the reply's lists. The packed inserter is first tried alone on an in-memory database.
 * The other tests work on the fixture's store: rows are seeded, the staging table is prepared, the
 * computation runs with a build time, and then the table is read back or the write lock probed.
 * The table has to be prepared before such a run, and however the run ends, a second connection
 * must be able to write to the store.
 */
#include "analytics/projection/analytics_staging_table.h"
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

class AnalyticsStagingTableTest : public testing::ProjectionDatabaseTest {
protected:
    // `rentals` closed rentals in the store, each with a cash row.
    void seedSeason(int rentals) {
        // One transaction holds the whole seed: 4500 rentals make 9000 inserts, and outside a
        // transaction SQLite would commit each of them separately.
        db().transaction([&] {
            for (int i = 0; i < rentals; ++i) {
                const std::string n = std::to_string(i);
                // The day is i % 9 + 1, one digit from 1 to 9, so the fixed "0" before it keeps
                // the date valid: i = 8 gives day 09 and i = 9 starts again at 01. Odd rentals
                // carry a point and even ones an empty one, so empty texts pass through the table
                // too.
                const Json rental = {{"status", "closed"},
                                     {"start_time", "2026-03-0" + std::to_string(i % 9 + 1) + "T10:00:00Z"},
                                     {"total_amount", 100 + i},
                                     {"payment_status", "paid"},
                                     {"point_id", i % 2 ? "p1" : ""}};
                // The amount starts at 1 because the cash rule makes no contribution of an expense
                // of 0.
                const Json expense = {{"type", "expense"}, {"amount", i + 1}, {"date", "2026-03-02"}};
                for (const auto& [type, id, payload] :
                     {std::tuple{"rentals", "r" + n, rental}, std::tuple{"cash_operations", "o" + n, expense}}) {
                    db().execute(
                        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
                        "changed_at, cached_at) VALUES (?, ?, ?, 'upsert', 1, '2026-03-01T00:00:00Z', 'now')",
                        {type, id, payload.dump()});
                }
            }
        });
    }
    // The build time picks the mode: left empty, the result carries its lists; given, the
    // contributions go to the staging table and the time is stored in their rows.
    AnalyticsRebuildRequest storeRequest(std::string stagingBuildTime = std::string()) {
        AnalyticsRebuildRequest request;
        request.storePath = db().path().string();
        request.stagingBuildTime = std::move(stagingBuildTime);
        return request;
    }
    // The staging table's rows as the reply's lists would hold them; every
    // row's tail is the projection's version and `buildTime`.
    std::pair<std::vector<std::string>, Json::binary_t> stagedRows(const std::string& buildTime) {
        std::pair<std::vector<std::string>, Json::binary_t> rows;
        // The order by rowid makes the later comparison one of order as well as content; without
        // it SQLite promises no order of rows.
        db().forEachStatementRow(
            "SELECT " + analyticsStagingColumns() + ", projection_version, updated_at FROM " +
                std::string(kAnalyticsStagingTable) + " ORDER BY rowid",
            {}, [&rows, &buildTime](const SqliteStatement& row) {
                // The first six columns are the texts. The lists hold strings and have no null, so
                // a NULL column is read as an empty string.
                for (int i = 0; i < 6; ++i)
                    rows.first.emplace_back(row.columnIsNull(i) ? std::string() : std::string(row.columnText(i)));
                const int facts = row.columnCount() - 2;
                for (int i = 6; i < facts; ++i) {
                    // Rebuilds the packed form, eight bytes a fact with the lowest byte first: 300
                    // becomes 2c 01 and six zero bytes, -1 becomes eight ff. The cast to unsigned
                    // makes the shift bring in zeros.
                    auto bits = static_cast<std::uint64_t>(row.columnInt64(i));
                    for (int b = 0; b < 8; ++b, bits >>= 8)
                        rows.second.push_back(static_cast<std::uint8_t>(bits & 0xffu));
                }
                EXPECT_EQ(row.columnInt64(facts), kAnalyticsProjectionVersion);
                EXPECT_EQ(row.columnText(facts + 1), buildTime);
            });
        return rows;
    }
    // Whether another connection can take the store's write lock at once.
    bool storeIsFreeToWrite() {
        // The probe needs a connection of its own, since a lock held by another connection is what
        // it looks for, and a busy timeout of 0, so that a held lock shows at once instead of
        // being waited out.
        SqliteOpenOptions options;
        options.ownConnection = true;
        options.busyTimeout = std::chrono::milliseconds(0);
        const std::shared_ptr<SqliteDatabase> other = SqliteDatabase::open(db().path(), options);
        bool free = true;
        try {
            // BEGIN IMMEDIATE asks for the write lock straight away; a plain BEGIN would put that
            // off to the first write and succeed beside another writer. The rollback gives the
            // lock back, so the probe leaves nothing behind.
            other->execute("BEGIN IMMEDIATE");
            other->execute("ROLLBACK");
        } catch (const DatabaseError&) {
            free = false;
        }
        other->close();
        return free;
    }
};

// Batches of several sizes through one inserter (its full and partial
// statements reused across them) land as given, row by row and in order:
// a value that stays in its place from one statement to the next (a 0, a
// 7), one that comes and goes, and one that changes every row.
TEST(PackedRowInserter, BatchesOfChangingSizesLandAsGiven) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The fact column list follows "b" directly and so has to bring its own leading comma. The
    // columns have no declared type, so SQLite converts nothing on storing.
    ASSERT_EQ(sqlite3_exec(db, ("CREATE TABLE rows (a, b" + analyticsFactColumnList() + ", built)").c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    std::vector<std::string> expected;
    {
        // Two texts lead each row and the tail is one value, the time, as no version is given. The
        // inserter lives in an inner scope so that it is gone before the connection is closed:
        // sqlite3_close refuses a connection that still has unfinalized statements.
        PackedRowInserter inserter(db, "INSERT INTO rows (a, b" + analyticsFactColumnList() + ", built) VALUES", 2,
                                   PackedRowTail{std::nullopt, std::string("at")});
        int made = 0;
        // The sizes add up to 2555 rows. Repeats of 512 and 12 come back to a size used before,
        // and the batch of 0 must add no row and leave the inserter usable for the 7 after it.
        for (const std::size_t size : {512u, 512u, 300u, 12u, 1200u, 12u, 0u, 7u}) {
            std::vector<std::string> texts;
            Json::binary_t values;
            for (std::size_t i = 0; i < size; ++i, ++made) {
                texts.push_back("a" + std::to_string(made));
                texts.push_back("b" + std::to_string(size));
                std::string row = texts[texts.size() - 2] + "|" + texts.back();
                for (std::size_t fact = 0; fact < kPackedFactRowBytes / 8; ++fact) {
                    // Goes below zero in the first row (fact 3 of row 0 is -47), so negative
                    // numbers are packed as well. Facts with remainder 2 swap every three rows:
                    // fact 2 is 0 in rows 0 to 2 and 352 in row 4.
                    const std::int64_t changing = made * 100 + static_cast<std::int64_t>(fact) - 50;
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
            // SQLite turns an integer column into decimal text here, which is the form
            // std::to_string gave the expected rows.
            row += (i == 0 ? "" : "|") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, i)));
        }
        stored.push_back(row);
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    EXPECT_EQ(stored, expected);
}

// The worker writes every contribution into the staging table in packing
// order and holds none; the table's rows are the in-memory lists exactly,
// across the writer's commits, and its connection is gone after.
TEST_F(AnalyticsStagingTableTest, TheTableHoldsTheContributionsThatTheListsWouldHold) {
    seedSeason(4500);
    const AnalyticsRebuildResult held =
        runTask(computeAnalyticsProjection(storeRequest(), ProjectionCheckpoint(), CancellationToken()));
    ASSERT_FALSE(held.contributionsStaged);
    // Guards the size of the seed: the run must fill more than one commit's worth of batches plus
    // a further chunk, or the comparison below would not cross a commit.
    ASSERT_GT(held.contributionCount,
              static_cast<std::int64_t>(kAnalyticsStagingBatchesPerCommit * kPackedChunkRows + kPackedChunkRows));
    prepareAnalyticsStagingTable(db());
    const AnalyticsRebuildResult streamed =
        runTask(computeAnalyticsProjection(storeRequest("built"), ProjectionCheckpoint(), CancellationToken()));
    EXPECT_TRUE(streamed.contributionsStaged);
    EXPECT_EQ(streamed.contributionCount, held.contributionCount);
    EXPECT_TRUE(streamed.contributionStrings.empty());
    EXPECT_TRUE(streamed.contributionValues.empty());
    EXPECT_EQ(streamed.dailyStrings, held.dailyStrings);
    EXPECT_EQ(streamed.dailyValues, held.dailyValues);
    const auto [texts, values] = stagedRows("built");
    EXPECT_EQ(texts, held.contributionStrings);
    EXPECT_EQ(values, held.contributionValues);
    EXPECT_TRUE(storeIsFreeToWrite());
    // The reply says so and carries no lists.
    const AnalyticsRebuildResult read = readAnalyticsRebuildResult(analyticsRebuildResultToMap(streamed));
    // The count has to travel by itself, since with empty lists it can't be worked out from them.
    EXPECT_TRUE(read.contributionsStaged);
    EXPECT_EQ(read.contributionCount, held.contributionCount);
}

// The staging table is made under the store's own definition of the
// contributions table, empty: rows an earlier attempt left go with it.
TEST_F(AnalyticsStagingTableTest, ThePreparedTableIsTheStoresDefinitionAndEmpty) {
    seedSeason(10);
    prepareAnalyticsStagingTable(db());
    db().execute("INSERT INTO " + std::string(kAnalyticsStagingTable) +
                 " (source_type, source_id, fact_key, business_date, updated_at) VALUES ('a', 'b', 'c', 'd', 'e')");
    prepareAnalyticsStagingTable(db());
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM " + std::string(kAnalyticsStagingTable)), 0);
    EXPECT_EQ(db().tableColumns(kAnalyticsStagingTable),
              db().tableColumns(std::string(kNextAnalyticsContributionsTable.name)));
    const auto definition = [this](const std::string& table) {
        const std::string sql =
            db().queryValue("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
        // Cuts the statement at its first parenthesis: the two tables differ in name, and what
        // follows the name must be the same.
        return sql.substr(sql.find('('));
    };
    EXPECT_EQ(definition(kAnalyticsStagingTable), definition(std::string(kNextAnalyticsContributionsTable.name)));
    dropAnalyticsStagingTable(db());
    EXPECT_FALSE(db().tableExists(kAnalyticsStagingTable));
    EXPECT_NO_THROW(dropAnalyticsStagingTable(db()));
}

// A computation cancelled at any of its checkpoints leaves the store's lock
// free (its writer stopped, the open transaction taken back); one whose
// staging table is not there fails with the reason.
TEST_F(AnalyticsStagingTableTest, ACancelledOrFailedComputationLeavesTheStoreFree) {
    seedSeason(700);
    // Each round prepares the table afresh and starts its own call count. The computation must
    // reach at least four checkpoints on this store, or a later round would end without the
    // exception.
    for (int cancelAt = 1; cancelAt <= 4; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        prepareAnalyticsStagingTable(db());
        int calls = 0;
        const ProjectionCheckpoint checkpoint = [&calls, cancelAt] { return cancelAtCall(&calls, cancelAt); };
        EXPECT_THROW(runTask(computeAnalyticsProjection(storeRequest("built"), checkpoint, CancellationToken())),
                     WorkerTaskCancelled);
        // Equality also shows that no further checkpoint is asked once one has cancelled.
        EXPECT_EQ(calls, cancelAt);
        EXPECT_TRUE(storeIsFreeToWrite());
    }
    dropAnalyticsStagingTable(db());
    try {
        runTask(computeAnalyticsProjection(storeRequest("built"), ProjectionCheckpoint(), CancellationToken()));
        FAIL();
    } catch (const DatabaseError& error) {
        // rfind with position 0 looks at the start of the text alone, so this is a prefix test;
        // the reason inside the parentheses is left open.
        EXPECT_EQ(std::string(error.what()).rfind("Analytics staging table cannot be written (", 0), 0u)
            << error.what();
    }
    EXPECT_TRUE(storeIsFreeToWrite());
}

// Only the scratch files of the store that earlier builds left go: those of
// another store and other files stay.
TEST_F(AnalyticsStagingTableTest, LeftoverScratchFilesOfTheStoreAreRemoved) {
    const std::filesystem::path store = tempPath("main.sqlite");
    const std::filesystem::path first = tempPath("main.sqlite.analytics-scratch-4242-1767225600000-1");
    const std::filesystem::path second = tempPath("main.sqlite.analytics-scratch-4242-1767225600000-2");
    for (const auto& name : {first.filename().string(), second.filename().string(),
                             std::string("other.sqlite.analytics-scratch-1"), std::string("main.sqlite-wal")})
        std::ofstream(tempPath(name)) << "x";
    EXPECT_EQ(removeLeftoverAnalyticsScratchFiles(tempDir(), store), 2u);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(tempPath("other.sqlite.analytics-scratch-1")));
    EXPECT_TRUE(std::filesystem::exists(tempPath("main.sqlite-wal")));
    // A directory that does not exist counts as one with nothing to remove and raises no error.
    EXPECT_EQ(removeLeftoverAnalyticsScratchFiles(tempPath("missing"), store), 0u);
}

}  // namespace
}  // namespace nurv
