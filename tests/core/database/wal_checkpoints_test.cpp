// The write-ahead log's checkpoints off the committing connection: the main
// database's connection asks for one past the log's size instead of copying
// the log back inside its commit, the asked-for checkpoint (run here between
// commits, as the worker would) copies every committed frame, and many
// commits with checkpoints between them keep the log bounded and lose none.

#include "core/database/wal_checkpoints.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include "main_database_fixtures.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Installs a main database checkpoint request for one test.
class InstalledCheckpointRequest {
public:
    explicit InstalledCheckpointRequest(WalCheckpointRequest request) {
        setMainDatabaseCheckpointRequest(std::move(request));
    }
    ~InstalledCheckpointRequest() { setMainDatabaseCheckpointRequest({}); }
    InstalledCheckpointRequest(const InstalledCheckpointRequest&) = delete;
    InstalledCheckpointRequest& operator=(const InstalledCheckpointRequest&) = delete;
};

std::uintmax_t sizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

std::filesystem::path walOf(const std::filesystem::path& file) { return file.string() + "-wal"; }

std::int64_t rowCount(const std::filesystem::path& file) {
    RawConnection raw(file);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw.handle(), "SELECT count(*) FROM wal_rows", -1, &statement, nullptr);
    std::int64_t count = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

constexpr int kBlobBytes = 4000;

void insertBlobs(SqliteDatabase& db, int count) {
    for (int i = 0; i < count; ++i) db.execute("INSERT INTO wal_rows (body) VALUES (zeroblob(?))", {kBlobBytes});
}

using WalCheckpointsTest = TempDirTest;

TEST_F(WalCheckpointsTest, TheMainDatabaseAsksForACheckpointInsteadOfCopyingTheLogInItsCommit) {
    std::vector<std::filesystem::path> requested;
    const InstalledCheckpointRequest installed([&](const std::filesystem::path& file) { requested.push_back(file); });
    MainDatabase database(dataLocationIn(tempDir()));
    const std::shared_ptr<SqliteDatabase> db = database.open();
    db->executeScript("CREATE TABLE wal_rows (id INTEGER PRIMARY KEY, body BLOB)");
    const std::filesystem::path file = *database.filePath();
    const std::uintmax_t before = sizeOf(file);
    ASSERT_TRUE(requested.empty());
    // One commit of some 1200 pages: past the log's checkpoint size.
    db->transaction([&] { insertBlobs(*db, 1200); });
    ASSERT_FALSE(requested.empty());
    EXPECT_EQ(requested.back(), file);
    // Nothing was copied back into the file inside the commit.
    EXPECT_LT(sizeOf(file), before + 1024 * 1024);
    EXPECT_GT(sizeOf(walOf(file)), 4u * 1024 * 1024);

    const WalCheckpointResult result = checkpointWalFile(file);
    EXPECT_FALSE(result.busy);
    EXPECT_GE(result.logFrames, kWalCheckpointPages);
    EXPECT_EQ(result.checkpointedFrames, result.logFrames);
    EXPECT_GT(sizeOf(file), before + 4u * 1024 * 1024);
    EXPECT_EQ(rowCount(file), 1200);
}

TEST_F(WalCheckpointsTest, ManyCommitsWithCheckpointsBetweenThemKeepTheLogBoundedAndEveryRow) {
    const std::filesystem::path file = tempPath("wal.db");
    const std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(file);
    db->executeScript("CREATE TABLE wal_rows (id INTEGER PRIMARY KEY, body BLOB)");
    constexpr int kPages = 20;
    int requests = 0;
    watchWalForCheckpoints(
        *db, [&](const std::filesystem::path&) { ++requests; }, kPages);
    constexpr int kCommits = 400;
    int checkpoints = 0;
    std::uintmax_t largestLog = 0;
    for (int commit = 0; commit < kCommits; ++commit) {
        const int asked = requests;
        insertBlobs(*db, 1);
        largestLog = std::max(largestLog, sizeOf(walOf(file)));
        // The idle turn after a commit that asked runs the checkpoint.
        if (requests > asked) {
            const WalCheckpointResult result = checkpointWalFile(file);
            EXPECT_EQ(result.checkpointedFrames, result.logFrames);
            ++checkpoints;
        }
    }
    // Each commit adds a few pages: about one checkpoint every few commits,
    // and the log never holds much more than the checkpoint size.
    EXPECT_GE(checkpoints, kCommits / 10);
    EXPECT_LE(largestLog, 2u * kPages * (4096 + 24) + 32);
    db->close();
    EXPECT_EQ(rowCount(file), kCommits);
}

}  // namespace
}  // namespace nurv::testing
