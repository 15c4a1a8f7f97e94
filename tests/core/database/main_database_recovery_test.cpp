#include "core/database/main_database_recovery.h"

#include "core/base/errors.h"
#include "core/database/main_database_open.h"
#include "core/files/file_digest.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "main_database_fixtures.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

namespace fs = std::filesystem;
using nurv::testing::RawConnection;

class MainDatabaseRecoveryTest : public nurv::testing::TempDirTest {
protected:
    fs::path dbPath() const { return tempPath("karisto_next.db"); }
    fs::path expectedFolder() const {
        return tempDir() / "backups" / ("index_recovery_" + std::to_string(clock.now().microsSinceEpoch()));
    }

    void createFile() { nurv::testing::createCurrentFileWithRentalItems(dbPath(), clock); }

    std::string openFailure(const std::function<void(SqliteDatabase&)>& step) {
        auto db = SqliteDatabase::open(dbPath());
        try {
            step(*db);
        } catch (const StateError& error) {
            return error.what();
        }
        return "no error";
    }

    nurv::testing::FakeClock clock;
};

TEST_F(MainDatabaseRecoveryTest, IndexOnlyDamagePinsVerifiedCopiesRebuildsAndOpens) {
    createFile();
    nurv::testing::damageTimelineParentIndex(dbPath());
    {
        auto db = SqliteDatabase::open(dbPath());
        std::vector<std::string> findings;
        for (const Json& row : db->query("PRAGMA integrity_check('next_entity_cache')")) {
            findings.push_back(row.begin().value().get<std::string>());
        }
        ASSERT_EQ(findings.size(), 3u);  // two missing rows and the entry count
        EXPECT_EQ(findings.back(), "wrong # of entries in index idx_next_timeline_parent");
    }

    auto db = SqliteDatabase::open(dbPath());
    runMainDatabaseOpenSequence(*db, clock);

    EXPECT_EQ(db->queryValue("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db->queryValue("SELECT COUNT(*) FROM next_entity_cache INDEXED BY idx_next_timeline_parent "
                             "WHERE entity_type = 'rental_items' AND parent_id = 'r1' AND operation <> 'delete'"),
              4);

    const fs::path folder = expectedFolder();
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"RECOVERY.txt", "SHA256SUMS.txt", "karisto_next.db", "karisto_next.db-wal"}));
    EXPECT_EQ(nurv::testing::readBytes(folder / "SHA256SUMS.txt"),
              sha256FileHex(folder / "karisto_next.db") + "  karisto_next.db\n" +
                  sha256FileHex(folder / "karisto_next.db-wal") + "  karisto_next.db-wal\n");
    EXPECT_EQ(nurv::testing::readBytes(folder / "RECOVERY.txt"),
              "Pinned pre-recovery DB and WAL. Index-only repair of next_entity_cache.\n"
              "Restore only while all application processes are stopped; keep DB and WAL together.\n");

    // The pinned copy is the damaged file as it was.
    {
        RawConnection copy(folder / "karisto_next.db");
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(copy.handle(), "PRAGMA integrity_check('next_entity_cache')", -1, &statement, nullptr);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_STRNE(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok");
        sqlite3_finalize(statement);
    }
}

TEST_F(MainDatabaseRecoveryTest, WithoutWriteAheadLogOnlyTheDatabaseIsPinned) {
    createFile();
    nurv::testing::damageTimelineParentIndex(dbPath());
    RawConnection(dbPath()).exec("PRAGMA journal_mode = DELETE");

    SqliteOpenOptions options;
    options.walJournal = false;
    auto db = SqliteDatabase::open(dbPath(), options);
    ASSERT_FALSE(fs::exists(dbPath().string() + "-wal"));
    checkEntityCacheIntegrityAtStartup(*db, clock);

    const fs::path folder = expectedFolder();
    EXPECT_FALSE(fs::exists(folder / "karisto_next.db-wal"));
    EXPECT_EQ(nurv::testing::readBytes(folder / "SHA256SUMS.txt"),
              sha256FileHex(folder / "karisto_next.db") + "  karisto_next.db\n");
    EXPECT_EQ(db->queryValue("PRAGMA integrity_check"), "ok");
}

TEST_F(MainDatabaseRecoveryTest, FindingAboutRowsRefusesAndChangesNothing) {
    createFile();
    nurv::testing::storeNullPayload(dbPath());
    const std::string before = nurv::testing::readBytes(dbPath());

    EXPECT_EQ(openFailure([&](SqliteDatabase& db) { runMainDatabaseOpenSequence(db, clock); }),
              kEntityCacheDamagedText);
    EXPECT_FALSE(fs::exists(tempDir() / "backups"));
    EXPECT_EQ(nurv::testing::readBytes(dbPath()), before);
}

TEST_F(MainDatabaseRecoveryTest, AnotherConnectionKeepingTheCheckpointBusyRefuses) {
    createFile();
    nurv::testing::damageTimelineParentIndex(dbPath());

    auto db = SqliteDatabase::open(dbPath());
    db->executeScript("PRAGMA busy_timeout = 10");  // the refusal comes after the busy wait
    RawConnection other(dbPath());
    other.exec("BEGIN");
    other.exec("SELECT COUNT(*) FROM points");  // holds a read snapshot
    db->execute("INSERT INTO points (id, name, cached_at) VALUES (1, 'Центр', '2026-01-01T00:00:00Z')");

    EXPECT_EQ(openFailure([&](SqliteDatabase& same) { checkEntityCacheIntegrityAtStartup(same, clock); }),
              kDatabaseBusyText);
    EXPECT_FALSE(fs::exists(tempDir() / "backups"));
    other.exec("COMMIT");
}

TEST_F(MainDatabaseRecoveryTest, InMemoryDatabaseCannotBeRepaired) {
    auto db = SqliteDatabase::open(":memory:");
    runMainDatabaseOpenSequence(*db, clock);
    db->execute(
        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at, parent_id) "
        "VALUES ('rental_items', 'item-1', '{}', '2026-01-01T00:00:00Z', 'r1')");
    db->executeScript("PRAGMA writable_schema = ON");
    db->executeScript(
        "UPDATE sqlite_master SET sql = replace(sql, 'operation <> ''delete''', 'operation = ''never''') "
        "WHERE name = 'idx_next_timeline_parent'");
    db->executeScript("PRAGMA writable_schema = RESET");
    db->execute(
        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at, parent_id) "
        "VALUES ('rental_items', 'item-2', '{}', '2026-01-01T00:00:00Z', 'r1')");
    db->executeScript("PRAGMA writable_schema = ON");
    db->executeScript(
        "UPDATE sqlite_master SET sql = replace(sql, 'operation = ''never''', 'operation <> ''delete''') "
        "WHERE name = 'idx_next_timeline_parent'");
    db->executeScript("PRAGMA writable_schema = RESET");
    ASSERT_NE(db->queryValue("PRAGMA integrity_check('next_entity_cache')"), "ok");

    try {
        checkEntityCacheIntegrityAtStartup(*db, clock);
        FAIL() << "expected a refusal";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kRecoveryNeedsFileText);
    }
}

TEST(EntityCacheIndexFindings, OnlyWholeFindingsAboutTheTablesOwnIndexesCount) {
    const std::vector<std::string> indexes = {"idx_next_timeline_parent", "idx_next_entity_type_point"};
    struct Case {
        std::vector<std::string> findings;
        bool indexOnly;
    };
    const Case cases[] = {
        {{"row 12 missing from index idx_next_timeline_parent",
          "wrong # of entries in index idx_next_entity_type_point"},
         true},
        {{"row 12 missing from index idx_other_table"}, false},
        {{"wrong # of entries in index idx_next_timeline_parent extra"}, false},
        {{" row 12 missing from index idx_next_timeline_parent"}, false},
        {{"Row 12 missing from index idx_next_timeline_parent"}, false},
        {{"row x missing from index idx_next_timeline_parent"}, false},
        {{"row 12 missing from index idx_next_timeline_parent", "NULL value in next_entity_cache.payload_json"}, false},
        {{"*** in database main ***\nPage 7: btreeInitPage() returns error code 11"}, false},
        {{"row 1 missing from index idx_next_timeline_parent\nrow 2 missing from index idx_next_timeline_parent"},
         false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        std::vector<Json> rows;
        for (const std::string& text : c.findings) rows.push_back(Json{{"integrity_check", text}});
        EXPECT_EQ(areEntityCacheIndexFindingsOnly(rows, indexes), c.indexOnly);
    }
}

}  // namespace
}  // namespace nurv
