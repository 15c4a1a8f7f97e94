// The device report's probes on a real main database file and on a bare
// SQLite file without the tables: outbox buckets, photo and cache counts,
// the stored cursor, and the remote desktop tool's configuration file.

#include "support/diagnostics/support_diagnostics_probe.h"

#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/data_location.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

class SupportDiagnosticsProbeTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        db = database->open();
    }

    void addOutboxEvent(const std::string& id, const std::string& status, int attempts) {
        db->execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, attempt_count, local_sequence) VALUES (?, 'clients', ?, '{}', 'h', ?, "
            "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', ?, ?)",
            {id, id, status, attempts, ++sequence});
    }
    void addCacheRow(const std::string& type, const std::string& id, const std::string& operation = "upsert") {
        db->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, cached_at) "
            "VALUES (?, ?, '{}', ?, '2026-01-01T00:00:00.000Z')",
            {type, id, operation});
    }
    std::string writeFile(const std::string& relative, const std::string& text) {
        const std::string path = tempDir().string() + "/" + relative;
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::unique_ptr<MainDatabase> database;
    std::shared_ptr<SqliteDatabase> db;
    int sequence = 0;
};

TEST_F(SupportDiagnosticsProbeTest, OutboxBucketsFollowStatusAndAttempts) {
    struct Row {
        const char* status;
        int attempts;
    };
    const std::vector<Row> rows = {
        {"Pending", 0},                // pending
        {"Pending", 3},                // pending and failed
        {"Pending", 8},                // dead and rejected
        {"Sending", 9},                // pending
        {"Failed", 2},                 // pending and failed
        {"ReceiptVerifiedAbsent", 1},  // pending and failed
        {"DeadLetter", 0},             // dead
        {"Applied", 0},                // none
        {"RejectedPendingReconcile", 0},
    };
    int n = 0;
    for (const Row& row : rows) addOutboxEvent("e" + std::to_string(++n), row.status, row.attempts);
    const SupportOutboxBuckets buckets = countSupportOutboxBuckets(*db);
    EXPECT_EQ(buckets.pending, 5);
    EXPECT_EQ(buckets.failed, 3);
    EXPECT_EQ(buckets.dead, 3);
    EXPECT_EQ(buckets.rejected, 3);
}

TEST_F(SupportDiagnosticsProbeTest, CacheTypesFoldIntoSafeKeysAndDeletedRowsDoNotCount) {
    addCacheRow("cash/shifts", "s1");
    addCacheRow("Cash Shifts", "s2");
    addCacheRow("Cash Shifts", "s3");
    addCacheRow("clients", "c1");
    addCacheRow("clients", "c2", "delete");
    addCacheRow("rentals/items", "r1");
    addCacheRow("Касса", "k1");  // all characters outside the set: "_"
    const std::map<std::string, std::int64_t> counts = countEntityCacheByType(*db);
    EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{
                          {"_", 1}, {"cash_shifts", 3}, {"clients", 1}, {"rentals_items", 1}}));
}

TEST_F(SupportDiagnosticsProbeTest, AFreshFileWithoutTablesReportsZerosAndAnEmptyMap) {
    const std::shared_ptr<SqliteDatabase> bare = SqliteDatabase::open(tempDir().string() + "/bare.sqlite3");
    EXPECT_FALSE(sqliteTableExists(*bare, "next_outbox_events"));
    const SupportOutboxBuckets buckets = countSupportOutboxBuckets(*bare);
    EXPECT_EQ(buckets.pending + buckets.failed + buckets.dead + buckets.rejected, 0);
    EXPECT_EQ(countPendingPhotosForSupport(*bare), 0);
    EXPECT_TRUE(countEntityCacheByType(*bare).empty());
    EXPECT_EQ(readStoredSyncCursor(*bare), std::nullopt);
}

TEST_F(SupportDiagnosticsProbeTest, StoredCursorBecomesANonNegativeNumberInTheReport) {
    SupportDiagnosticsProbe probe = makeSupportDiagnosticsProbe(*database);
    probe.environment = [](const std::string&) { return std::optional<std::string>(); };
    probe.systemIdentity = [] { return SystemIdentity{"desk", "windows", "Windows 10", "windows_x64"}; };
    const struct {
        const char* stored;
        std::int64_t reported;
    } cases[] = {{"417", 417}, {"abc", 0}, {"-5", 0}};
    for (const auto& c : cases) {
        db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES ('next_sync_cursor', ?)", {c.stored});
        const SupportDeviceReport report = collectSupportDeviceReport(probe, SupportReportContext{});
        EXPECT_EQ(report.syncCursor, c.reported) << c.stored;
        EXPECT_EQ(report.hostName, "desk");
    }
}

TEST_F(SupportDiagnosticsProbeTest, RemoteDesktopIdComesFromTheFirstConfigurationThatNamesOne) {
    const std::string roaming = tempDir().string() + "/roaming";
    const std::string local = tempDir().string() + "/local";
    const std::string config = "/RuDesktop/config/RuDesktop.toml";
    const struct {
        const char* text;
        std::optional<std::string> id;
    } cases[] = {
        {"title = 'x'\n  ID = '123456789'   # the desk\n", std::string("123456789")},
        {"id = 1234\n", std::nullopt},
        {"id = \"12345678901234567\"\n", std::nullopt},
        {"id = \"12345\"\n", std::string("12345")},
    };
    for (const auto& c : cases) {
        writeFile("roaming" + config, c.text);
        int reads = 0;
        const BoundedTextFileReader reader = [&reads](const std::string& path) {
            ++reads;
            return readBoundedTextFile(path);
        };
        const auto env = [&roaming](const std::string& name) -> std::optional<std::string> {
            if (name == "APPDATA" || name == "LOCALAPPDATA") return roaming;
            return std::nullopt;
        };
        const std::optional<RemoteDesktopToolId> found = detectRemoteDesktopTool(env, reader);
        EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, c.id) << c.text;
        EXPECT_EQ(reads, 1) << "the same folder is read once";
    }
    // A file above 262144 bytes is not read; the next folder is.
    writeFile("roaming" + config, "id = 55555\n" + std::string(300000, '#'));
    writeFile("local" + config, "id = 66666\n");
    const auto both = [&](const std::string& name) -> std::optional<std::string> {
        return name == "APPDATA" ? roaming : name == "LOCALAPPDATA" ? local : std::string();
    };
    const std::optional<RemoteDesktopToolId> found =
        detectRemoteDesktopTool(both, [](const std::string& path) { return readBoundedTextFile(path); });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "66666");
    EXPECT_EQ(found->provider, "rudesktop");
    EXPECT_EQ(readBoundedTextFile(writeFile("empty.toml", "")), std::nullopt);
}

TEST_F(SupportDiagnosticsProbeTest, ABrokenDatabaseStillGivesAReport) {
    SupportDiagnosticsProbe probe;
    probe.database = nullptr;
    probe.systemIdentity = [] { return SystemIdentity{"desk", "windows", "", ""}; };
    const SupportDeviceReport report = collectSupportDeviceReport(probe, SupportReportContext{"inst-1", "p1"});
    EXPECT_EQ(report.pendingOutboxCount, 0);
    EXPECT_TRUE(report.cacheCounts.empty());
    EXPECT_EQ(report.installId, "inst-1");
    EXPECT_EQ(report.currentPointId, "p1");
    EXPECT_FALSE(readSystemIdentity().architecture.empty());
}

}  // namespace
}  // namespace nurv::testing
