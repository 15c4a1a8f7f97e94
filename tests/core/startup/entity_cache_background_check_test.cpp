/*
 * Checks how the entity cache test is split between opening the main database and a later
 * background check. A test creates a current file, damages it in one particular way, then runs the
 * open sequence, the background check or both, and compares the refusal text, the backups folder
 * and the file itself. Damage to an index is repaired after a backup, damage to rows or pages is
 * refused with the file unchanged, and a file with an older schema is left to the open.
 */
#include "core/startup/entity_cache_background_check.h"

#include "core/base/errors.h"
#include "core/database/main_database_open.h"
#include "core/database/main_database_recovery.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "core/database/main_database_fixtures.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>

namespace nurv {
namespace {

namespace fs = std::filesystem;

class EntityCacheBackgroundCheckTest : public nurv::testing::TempDirTest {
protected:
    fs::path dbPath() const { return tempPath("karisto_next.db"); }

    void createFile() { nurv::testing::createCurrentFileWithRentalItems(dbPath(), clock); }

    // Only the first result row is read: "ok" for a sound table, otherwise the first problem
    // found. The connection closes on return, so it does not hold the file during later steps.
    std::string cacheCheckText() {
        auto db = SqliteDatabase::open(dbPath());
        return db->queryValue("PRAGMA integrity_check('next_entity_cache')").get<std::string>();
    }

    // The background check's refusal, or "ok".
    std::string runBackgroundCheck() {
        // Start and finish run back to back here. Only StateError becomes text; another exception
        // escapes and fails the test.
        try {
            nurv::testing::runTask(finishEntityCacheCheck(startEntityCacheCheck(dbPath(), &clock)));
        } catch (const StateError& error) {
            return error.what();
        }
        return "ok";
    }

    nurv::testing::FakeClock clock;
};

TEST_F(EntityCacheBackgroundCheckTest, OpenOfACurrentFileLeavesTheCheckToTheBackgroundWhichRepairs) {
    createFile();
    nurv::testing::damageTimelineParentIndex(dbPath());
    {
        // The workspace's open does not wait for the full check.
        auto db = SqliteDatabase::open(dbPath());
        // The open succeeds on the damaged index and leaves the damage in place, as the next two
        // checks show.
        runMainDatabaseOpenSequence(*db, clock, EntityCacheCheck::inBackground);
    }
    EXPECT_NE(cacheCheckText(), "ok");
    EXPECT_FALSE(fs::exists(tempDir() / "backups"));

    EXPECT_EQ(runBackgroundCheck(), "ok");
    EXPECT_EQ(cacheCheckText(), "ok");
    // The backup folder is named after the clock's microseconds. The fake clock is not advanced in
    // between, so the same number can be computed here.
    EXPECT_TRUE(fs::exists(tempDir() / "backups" /
                           ("index_recovery_" + std::to_string(clock.now().microsSinceEpoch())) / "SHA256SUMS.txt"));
}

TEST_F(EntityCacheBackgroundCheckTest, DamagedRowsReachTheWaiterAndChangeNothing) {
    createFile();
    nurv::testing::storeNullPayload(dbPath());
    const std::string before = nurv::testing::readBytes(dbPath());

    EXPECT_EQ(runBackgroundCheck(), kEntityCacheDamagedText);
    EXPECT_FALSE(fs::exists(tempDir() / "backups"));
    // Comparing all bytes also catches a write that leaves the rows looking the same.
    EXPECT_EQ(nurv::testing::readBytes(dbPath()), before);
}

// A scribbled page of the table: the check, which no longer holds the
// login window, still finds it and refuses with its message.
TEST_F(EntityCacheBackgroundCheckTest, AScribbledPageOfTheCacheIsRefusedWithTheDamageText) {
    createFile();
    nurv::testing::scribbleOverEntityCacheRootPage(dbPath());
    const std::string before = nurv::testing::readBytes(dbPath());

    EXPECT_EQ(runBackgroundCheck(), kEntityCacheDamagedText);
    EXPECT_FALSE(fs::exists(tempDir() / "backups"));
    EXPECT_EQ(nurv::testing::readBytes(dbPath()), before);
}

TEST_F(EntityCacheBackgroundCheckTest, AMissingFileIsNotCreated) {
    EXPECT_EQ(runBackgroundCheck(), "ok");
    // SQLite's usual open mode creates a missing file, so the check has to look for the file
    // first.
    EXPECT_FALSE(fs::exists(dbPath()));
}

TEST_F(EntityCacheBackgroundCheckTest, AFileWhoseSchemaMustChangeIsCheckedByTheOpenAndNotInTheBackground) {
    createFile();
    nurv::testing::storeNullPayload(dbPath());
    {
        auto db = SqliteDatabase::open(dbPath());
        // One version below the current one is enough to make the open responsible for the check.
        db->setUserVersion(kMainDatabaseSchemaVersion - 1);
    }
    // The background leaves the file alone: the open checks it before its
    // schema pass, and refuses.
    EXPECT_EQ(runBackgroundCheck(), "ok");
    auto db = SqliteDatabase::open(dbPath());
    try {
        runMainDatabaseOpenSequence(*db, clock, EntityCacheCheck::inBackground);
        FAIL() << "expected a refusal";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kEntityCacheDamagedText);
    }
    // The version is still the old one, so the refusal came before the schema pass had raised it.
    EXPECT_EQ(db->userVersion(), kMainDatabaseSchemaVersion - 1);
}

}  // namespace
}  // namespace nurv
