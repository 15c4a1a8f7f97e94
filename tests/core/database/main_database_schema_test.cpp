#include "core/database/main_database_open.h"

#include "core/base/errors.h"
#include "core/database/analytics_fact_keys.h"
#include "core/database/main_database.h"
#include "core/database/main_schema.h"
#include "core/database/main_schema_definition.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "main_database_fixtures.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <map>
#include <set>

namespace nurv {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kExpectedTables = {
    "app_meta",
    "points",
    "users",
    "clients",
    "client_photo_outbox",
    "inventory_cache",
    "rental_cache",
    "bookings_cache",
    "repair_cache",
    "parts_cache",
    "services_cache",
    "employees_cache",
    "users_cache",
    "income_cache",
    "expense_cache",
    "expense_categories_cache",
    "shifts_cache",
    "outbox_operations",
    "next_entity_cache",
    "next_analytics_projection_state",
    "next_analytics_contributions",
    "next_analytics_daily",
    "next_outbox_events",
    "next_outbox_schema_meta",
    "next_outbox_sequence",
    "next_reconciliation_tasks",
    "remote_support_audit_sequence",
    "remote_support_audit_outbox",
    "remote_support_audit_dead_letter",
    "nurv_shadow_observation_outbox",
};

const std::set<std::string> kExpectedIndexes = {
    "idx_clients_name",
    "idx_clients_phone",
    "idx_client_photo_outbox_status",
    "idx_client_photo_outbox_due",
    "idx_inventory_cache_point_status",
    "idx_rental_cache_point_status",
    "idx_rental_cache_group",
    "idx_bookings_cache_point_status",
    "idx_bookings_cache_local",
    "idx_repair_cache_status",
    "idx_repair_cache_point_status",
    "idx_repair_cache_local",
    "idx_parts_cache_point_name",
    "idx_parts_cache_quantity",
    "idx_services_cache_name",
    "idx_employees_cache_name",
    "idx_users_cache_username",
    "idx_income_cache_point_date",
    "idx_expense_cache_point_date",
    "idx_shifts_cache_point_status",
    "idx_outbox_status_created",
    "idx_next_entity_type_point",
    "idx_next_entity_type_changed",
    "idx_next_cash_type_date",
    "idx_next_cash_type_point_date",
    "idx_next_cash_type_shift",
    "idx_next_cash_projection_backfill",
    "idx_next_timeline_type_sort",
    "idx_next_timeline_type_point_sort",
    "idx_next_timeline_type_status_sort",
    "idx_next_timeline_type_lifecycle_sort",
    "idx_next_timeline_type_point_lifecycle_sort",
    "idx_next_timeline_parent",
    "idx_next_rental_items_point_order",
    "idx_next_timeline_projection_backfill",
    "idx_next_lifecycle_projection_backfill",
    "idx_next_cash_page_type_date",
    "idx_next_cash_page_type_point_date",
    "idx_next_cash_family_date",
    "idx_next_cash_family_point_date",
    "idx_next_analytics_contribution_date_point",
    "idx_next_analytics_contribution_client",
    "idx_next_analytics_daily_point_date",
    "idx_next_outbox_local_sequence",
    "idx_next_outbox_status_sequence",
    "idx_next_outbox_entity_status",
    "idx_next_outbox_status_lease",
    "idx_next_outbox_status_due_sequence",
    "idx_next_reconciliation_state_created",
    "idx_remote_support_audit_collecting",
    "idx_remote_support_audit_ready",
    "idx_remote_support_audit_dead_letter_session",
    "idx_nurv_shadow_observation_outbox_created",
};

const std::set<std::string> kExpectedTriggers = {
    "trg_next_report_source_generation_insert", "trg_next_report_source_generation_update",
    "trg_next_report_source_generation_delete", "trg_next_analytics_dirty_insert",
    "trg_next_analytics_dirty_update",          "trg_next_analytics_dirty_delete",
};

// The columns that older files may lack, by table, in the order the schema
// pass adds them.
const std::map<std::string, std::vector<std::string>> kAddedColumns = {
    {"clients", {"local_client_id", "referral_source", "local_state"}},
    {"client_photo_outbox", {"next_attempt_at", "server_document_id", "server_owner_client_id"}},
    {"inventory_cache", {"price", "size", "has_child_seat", "local_state", "local_ref"}},
    {"repair_cache", {"point_id", "labor_amount", "parts_amount", "amount_split_explicit", "point_name"}},
    {"parts_cache", {"local_ref", "category", "local_state"}},
    {"services_cache", {"local_ref", "labor_minutes"}},
    {"employees_cache", {"local_ref", "salary_per_shift", "repair_percent", "parts_percent"}},
    {"users_cache", {"local_ref"}},
    {"income_cache", {"local_income_id", "local_state"}},
    {"expense_cache", {"entity_type", "entity_id"}},
    {"shifts_cache", {"employee_id", "schedule_source", "employee_name", "cash_expected", "is_cash_closed"}},
    {"next_entity_cache",
     {"business_date", "cash_shift_id", "cache_projection_version", "timeline_at", "status_key", "lifecycle_key",
      "parent_id", "timeline_projection_version", "lifecycle_projection_version", "rental_point_id"}},
    {"next_outbox_events",
     {"submit_transport", "local_sequence", "first_sent_at", "lease_expires_at", "retry_count", "recovery_cycle_count",
      "recovery_last_error", "next_attempt_at", "failure_class", "lease_owner"}},
    {"next_reconciliation_tasks", {"next_attempt_at"}},
};

std::set<std::string> objectNames(SqliteDatabase& db, const std::string& type) {
    std::set<std::string> names;
    for (const Json& row :
         db.query("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'", {type})) {
        names.insert(row["name"].get<std::string>());
    }
    return names;
}

// Column name to (type, not null, default, primary key position).
std::map<std::string, std::string> columnInfo(SqliteDatabase& db, const std::string& table) {
    std::map<std::string, std::string> info;
    for (const Json& row :
         db.query("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {table})) {
        info[row["name"].get<std::string>()] = row.dump();
    }
    return info;
}

// Everything the schema pass could change: the schema text and the rows it
// writes itself.
std::string schemaAndMarkers(SqliteDatabase& db) {
    std::string dump;
    for (const char* sql : {"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name",
                            "SELECT * FROM app_meta ORDER BY key", "SELECT * FROM next_outbox_schema_meta",
                            "SELECT * FROM next_outbox_sequence", "SELECT * FROM next_analytics_projection_state",
                            "SELECT * FROM next_outbox_events ORDER BY event_id"}) {
        for (const Json& row : db.query(sql)) dump += row.dump() + "\n";
    }
    return dump + "version " + std::to_string(db.userVersion());
}

class MainDatabaseSchemaTest : public nurv::testing::TempDirTest {
protected:
    fs::path dbPath() const { return tempPath("karisto_next.db"); }
    std::shared_ptr<SqliteDatabase> openAndPrepare(const fs::path& path) {
        auto db = SqliteDatabase::open(path);
        runMainDatabaseOpenSequence(*db, clock);
        return db;
    }

    // An older file: every table without the columns added later, version 15.
    void createOlderFile(const fs::path& path, int version) {
        auto db = SqliteDatabase::open(path);
        for (const MainSchemaTable* table : mainSchemaTables()) {
            MainSchemaTable old{table->name, {}, table->constraints, {}};
            for (const MainSchemaColumn& column : table->columns) {
                if (!column.addedIfMissing) old.columns.push_back(column);
            }
            db->executeScript(createTableSql(old));
        }
        db->execute("INSERT INTO app_meta (key, value) VALUES ('next_sync_cursor', '4711')");
        db->execute("INSERT INTO clients (id, last_name, cached_at) VALUES (1, 'Иванов', '2025-01-01T00:00:00Z')");
        db->execute(
            "INSERT INTO inventory_cache (id, name, cached_at) VALUES (7, 'Велосипед', '2025-01-01T00:00:00Z')");
        db->execute("INSERT INTO repair_cache (id, cached_at) VALUES (3, '2025-01-01T00:00:00Z')");
        db->execute("INSERT INTO users_cache (id, cached_at) VALUES (5, '2025-01-01T00:00:00Z')");
        db->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at) "
            "VALUES ('clients', 'c1', '{}', '2025-01-01T00:00:00Z')");
        // Two events at the same time and one earlier: numbered by time, then id.
        for (const auto& [id, created] :
             std::vector<std::pair<std::string, std::string>>{{"ev-b", "2025-01-02T00:00:00Z"},
                                                              {"ev-a", "2025-01-02T00:00:00Z"},
                                                              {"ev-c", "2025-01-01T00:00:00Z"}}) {
            db->execute(
                "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
                "created_at, updated_at, attempt_count) VALUES (?, 'clients', 'c1', '{}', 'h', 'Pending', ?, ?, 2)",
                {id, created, created});
        }
        db->setUserVersion(version);
    }

    nurv::testing::FakeClock clock;
};

TEST_F(MainDatabaseSchemaTest, NewFileGetsEveryObjectAndTheCurrentVersion) {
    auto db = openAndPrepare(dbPath());
    EXPECT_EQ(db->userVersion(), kMainDatabaseSchemaVersion);
    EXPECT_EQ(objectNames(*db, "table"), kExpectedTables);
    EXPECT_EQ(objectNames(*db, "index"), kExpectedIndexes);
    EXPECT_EQ(objectNames(*db, "trigger"), kExpectedTriggers);
    EXPECT_EQ(db->queryValue("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db->queryValue("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db->queryValue("PRAGMA mmap_size").get<long long>(), kMainDatabaseMapSize);

    // Seeds and markers of a new file; a new file has no feed cursor to reset.
    EXPECT_EQ(db->queryValue("SELECT value FROM app_meta WHERE key = 'next_report_source_generation'"), "0");
    EXPECT_FALSE(db->queryOne("SELECT 1 FROM app_meta WHERE key = 'next_sync_cursor'"));
    EXPECT_EQ(db->queryValue("SELECT value FROM next_outbox_schema_meta WHERE key = 'submit_transport_v1_initialized'"),
              "1");
    EXPECT_EQ(*db->queryOne("SELECT singleton, last_value FROM next_outbox_sequence"),
              (Json{{"singleton", 1}, {"last_value", 0}}));
    EXPECT_EQ(*db->queryOne("SELECT projection_key, projection_version, dirty, dirty_reason, source_generation, "
                            "projected_generation FROM next_analytics_projection_state"),
              (Json{{"projection_key", "business_analytics"},
                    {"projection_version", kAnalyticsProjectionVersion},
                    {"dirty", 1},
                    {"dirty_reason", "schema_ready"},
                    {"source_generation", 0},
                    {"projected_generation", 0}}));
}

TEST_F(MainDatabaseSchemaTest, SecondOpenChangesNothing) {
    auto db = openAndPrepare(dbPath());
    const std::string before = schemaAndMarkers(*db);
    const int changesBefore = sqlite3_total_changes(db->handle());
    runMainDatabaseOpenSequence(*db, clock);
    EXPECT_EQ(sqlite3_total_changes(db->handle()), changesBefore);
    EXPECT_EQ(schemaAndMarkers(*db), before);
}

TEST_F(MainDatabaseSchemaTest, ColumnsKeepTheirOwnDeclarations) {
    auto db = openAndPrepare(dbPath());
    struct Case {
        const char* table;
        const char* column;
        const char* type;
        int notNull;
        Json defaultValue;
    };
    const Case cases[] = {
        {"users", "permissions", "TEXT", 1, "''"},
        {"users_cache", "permissions", "TEXT", 1, "'{}'"},
        {"expense_cache", "payment_type", "TEXT", 1, "'Наличные'"},
        {"income_cache", "payment_type", "TEXT", 1, "''"},
        {"rental_cache", "tariff_type", "TEXT", 1, "'hourly'"},
        {"client_photo_outbox", "photo_kind", "TEXT", 1, "'face'"},
        {"next_outbox_events", "local_sequence", "INTEGER", 1, "0"},
        {"next_outbox_events", "submit_transport", "TEXT", 0, nullptr},
        {"next_entity_cache", "operation", "TEXT", 1, "'upsert'"},
        {"next_analytics_contributions", "projection_version", "INTEGER", 1, "1"},
        {"remote_support_audit_sequence", "last_batch_sequence", "INTEGER", 1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const auto row = db->queryOne("SELECT type, \"notnull\", dflt_value FROM pragma_table_info(?) WHERE name = ?",
                                      {c.table, c.column});
        ASSERT_TRUE(row);
        EXPECT_EQ((*row)["type"], c.type);
        EXPECT_EQ((*row)["notnull"], c.notNull);
        EXPECT_EQ((*row)["dflt_value"], c.defaultValue);
    }
    EXPECT_EQ(db->tableColumns("next_analytics_daily").size(), 32u);  // key columns, 29 facts, updated_at
    EXPECT_EQ(db->tableColumns("next_analytics_contributions").size(), 37u);
}

TEST_F(MainDatabaseSchemaTest, OlderFileGetsTheMissingColumnsWithTheirDefaultsAndBackfills) {
    createOlderFile(dbPath(), 15);
    std::map<std::string, std::vector<std::string>> oldColumns;
    {
        auto old = SqliteDatabase::open(dbPath());
        for (const std::string& table : kExpectedTables) oldColumns[table] = old->tableColumns(table);
    }
    auto db = openAndPrepare(dbPath());
    auto fresh = openAndPrepare(tempPath("fresh.db"));

    EXPECT_EQ(db->userVersion(), kMainDatabaseSchemaVersion);
    for (const std::string& table : kExpectedTables) {
        SCOPED_TRACE(table);
        // Added at the end, in the order of the pass, with the declarations of a new file.
        std::vector<std::string> columns = db->tableColumns(table);
        const std::vector<std::string> added(columns.begin() + static_cast<long>(oldColumns[table].size()),
                                             columns.end());
        const auto expected = kAddedColumns.find(table);
        EXPECT_EQ(added, expected == kAddedColumns.end() ? std::vector<std::string>{} : expected->second);
        EXPECT_EQ(columnInfo(*db, table), columnInfo(*fresh, table));
    }
    EXPECT_EQ(objectNames(*db, "index"), kExpectedIndexes);
    EXPECT_EQ(objectNames(*db, "trigger"), kExpectedTriggers);

    // Existing rows read the declared defaults.
    EXPECT_EQ(db->queryValue("SELECT local_state FROM clients WHERE id = 1"), "");
    EXPECT_EQ(*db->queryOne("SELECT price, size, has_child_seat, local_state, local_ref FROM inventory_cache"),
              (Json{{"price", 0.0}, {"size", ""}, {"has_child_seat", 0}, {"local_state", ""}, {"local_ref", nullptr}}));
    EXPECT_EQ(db->queryValue("SELECT point_name FROM repair_cache WHERE id = 3"), "");
    EXPECT_EQ(*db->queryOne("SELECT timeline_at, status_key, lifecycle_key, cache_projection_version, "
                            "timeline_projection_version, lifecycle_projection_version FROM next_entity_cache"),
              (Json{{"timeline_at", ""},
                    {"status_key", ""},
                    {"lifecycle_key", ""},
                    {"cache_projection_version", 0},
                    {"timeline_projection_version", 0},
                    {"lifecycle_projection_version", 0}}));

    // The feed is read again, events get transports, first sends and numbers.
    EXPECT_EQ(db->queryValue("SELECT value FROM app_meta WHERE key = 'next_sync_cursor'"), "0");
    const auto events = db->query(
        "SELECT event_id, local_sequence, submit_transport, first_sent_at = created_at AS sent, retry_count "
        "FROM next_outbox_events ORDER BY local_sequence");
    ASSERT_EQ(events.size(), 3u);
    const char* order[] = {"ev-c", "ev-a", "ev-b"};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["event_id"], order[i]);
        EXPECT_EQ(events[i]["local_sequence"], static_cast<int>(i) + 1);
        EXPECT_EQ(events[i]["submit_transport"], "legacy_sync");
        EXPECT_EQ(events[i]["sent"], 1);
        EXPECT_EQ(events[i]["retry_count"], 0);
    }
    EXPECT_EQ(db->queryValue("SELECT last_value FROM next_outbox_sequence WHERE singleton = 1"), 3);

    // The marker stops the transport back-fill from running again.
    db->execute("UPDATE next_outbox_events SET submit_transport = NULL, first_sent_at = NULL WHERE event_id = 'ev-a'");
    db->execute("UPDATE app_meta SET value = '99' WHERE key = 'next_sync_cursor'");
    runMainDatabaseOpenSequence(*db, clock);
    EXPECT_TRUE(db->queryValue("SELECT submit_transport FROM next_outbox_events WHERE event_id = 'ev-a'").is_null());
    EXPECT_TRUE(db->queryValue("SELECT first_sent_at FROM next_outbox_events WHERE event_id = 'ev-a'").is_null());
    EXPECT_EQ(db->queryValue("SELECT value FROM app_meta WHERE key = 'next_sync_cursor'"), "99");
}

TEST_F(MainDatabaseSchemaTest, FeedCursorIsResetOnlyFromVersionsBelowSixteen) {
    const std::pair<int, Json> cases[] = {{1, "0"}, {15, "0"}, {16, "4711"}, {18, "4711"}};
    for (const auto& [version, cursor] : cases) {
        SCOPED_TRACE(version);
        const fs::path path = tempPath("v" + std::to_string(version) + ".db");
        createOlderFile(path, version);
        auto db = openAndPrepare(path);
        EXPECT_EQ(db->userVersion(), kMainDatabaseSchemaVersion);
        EXPECT_EQ(db->queryValue("SELECT value FROM app_meta WHERE key = 'next_sync_cursor'"), cursor);
    }
}

TEST_F(MainDatabaseSchemaTest, FailedUpgradeKeepsTheStoredVersion) {
    createOlderFile(dbPath(), 15);
    {
        // A trigger that refuses every change of an event: the transport back-fill fails.
        auto db = SqliteDatabase::open(dbPath());
        db->executeScript(
            "CREATE TRIGGER refuse_event_updates BEFORE UPDATE ON next_outbox_events "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    {
        auto db = SqliteDatabase::open(dbPath());
        EXPECT_THROW(runMainDatabaseOpenSequence(*db, clock), SqliteError);
    }
    auto db = SqliteDatabase::open(dbPath());
    EXPECT_EQ(db->userVersion(), 15);
    EXPECT_EQ(db->queryValue("SELECT value FROM app_meta WHERE key = 'next_sync_cursor'"), "4711");
    EXPECT_FALSE(db->queryOne("SELECT 1 FROM sqlite_master WHERE name = 'idx_nurv_shadow_observation_outbox_created'"));
}

TEST_F(MainDatabaseSchemaTest, FileOfANewerBuildIsRefusedAndLeftUntouched) {
    {
        auto db = openAndPrepare(dbPath());
        db->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at) "
            "VALUES ('clients', 'c1', '{}', '2025-01-01T00:00:00Z')");
        db->executeScript("DROP INDEX idx_next_timeline_parent");  // a pass would create it again
        db->setUserVersion(kMainDatabaseSchemaVersion + 1);
    }
    const std::string before = nurv::testing::readBytes(dbPath());
    {
        auto db = SqliteDatabase::open(dbPath());
        try {
            runMainDatabaseOpenSequence(*db, clock);
            FAIL() << "expected a refusal";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "База данных создана более новой версией НУРВ. Обновите приложение.");
        }
    }
    EXPECT_EQ(nurv::testing::readBytes(dbPath()), before);
    auto db = SqliteDatabase::open(dbPath());
    EXPECT_EQ(db->userVersion(), kMainDatabaseSchemaVersion + 1);
    EXPECT_FALSE(db->queryOne("SELECT 1 FROM sqlite_master WHERE name = 'idx_next_timeline_parent'"));
}

TEST_F(MainDatabaseSchemaTest, RollbackJournalFileOfANewerBuildIsRefusedByTheHolderWithoutAWrite) {
    AppDataLocation location;
    location.buildOverride = (tempDir() / "data").string();
    const fs::path folder = mainDatabaseDirectory(appDataDirectory(location));
    fs::create_directories(folder);
    const fs::path path = folder / kMainDatabaseFileName;
    {
        SqliteOpenOptions options;
        options.walJournal = false;
        auto db = SqliteDatabase::open(path, options);
        db->executeScript(
            "CREATE TABLE app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL); "
            "INSERT INTO app_meta (key, value) VALUES ('next_sync_cursor', '4711')");
        db->setUserVersion(kMainDatabaseSchemaVersion + 1);
        ASSERT_EQ(db->queryValue("PRAGMA journal_mode"), "delete");
        db->close();
    }
    const std::string before = nurv::testing::readBytes(path);
    MainDatabase holder(location);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            holder.open();
            FAIL() << "expected a refusal";
        } catch (const MainDatabaseTooNewError& error) {
            EXPECT_STREQ(error.what(), "База данных создана более новой версией НУРВ. Обновите приложение.");
        }
    }
    EXPECT_EQ(nurv::testing::readBytes(path), before);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
    }
}

TEST_F(MainDatabaseSchemaTest, ColumnAdditionReportsWhetherItAddedAndRefusesOddNames) {
    auto db = openAndPrepare(dbPath());
    EXPECT_FALSE(addMainSchemaColumnIfMissing(*db, "clients", "local_state", "TEXT NOT NULL DEFAULT ''"));
    EXPECT_TRUE(addMainSchemaColumnIfMissing(*db, "points", "extra", "TEXT"));
    EXPECT_FALSE(addMainSchemaColumnIfMissing(*db, "points", "extra", "TEXT"));
    EXPECT_THROW(addMainSchemaColumnIfMissing(*db, "points; DROP TABLE clients", "x", "TEXT"), ArgumentError);
    EXPECT_THROW(addMainSchemaColumnIfMissing(*db, "points", "Extra Column", "TEXT"), ArgumentError);
    EXPECT_TRUE(db->tableExists("clients"));
}

}  // namespace
}  // namespace nurv
