#include "core/database/analytics_projection_state.h"
#include "core/database/main_database_open.h"
#include "core/database/outbox_schema_backfills.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv {
namespace {

class MainDatabaseTablesTest : public ::testing::Test {
protected:
    void SetUp() override { runMainDatabaseOpenSequence(*db, clock); }

    int generation() {
        return std::stoi(db->queryValue("SELECT value FROM app_meta WHERE key = 'next_report_source_generation'")
                             .get<std::string>());
    }
    Json projection() {
        return *db->queryOne(
            "SELECT dirty, dirty_reason, source_generation, last_error FROM next_analytics_projection_state "
            "WHERE projection_key = 'business_analytics'");
    }
    void insertRow(const std::string& type, const std::string& id) {
        db->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at) "
            "VALUES (?, ?, '{}', '2026-01-01T00:00:00Z')",
            {type, id});
    }

    nurv::testing::FakeClock clock;
    std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(":memory:");
};

TEST_F(MainDatabaseTablesTest, EntityCacheChangesCountAndMarkTheProjectionDirtyForSourceTypes) {
    struct Case {
        const char* type;
        const char* change;  // insert, update, delete
        Json reason;         // null: the projection stays clean
    };
    const Case cases[] = {
        {"clients", "insert", "source_insert"},
        {"clients", "update", "source_update"},
        {"clients", "delete", "source_delete"},
        {"cash/shifts", "delete", "source_delete"},
        {"cash/operations", "insert", "source_insert"},
        {"rental_items", "update", "source_update"},
        {"settings", "insert", nullptr},
        {"settings", "update", nullptr},
        {"business_operations", "delete", nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.change);
        const std::string id = "e" + std::to_string(index++);
        const std::string change = c.change;
        if (change != "insert") insertRow(c.type, id);
        db->execute("UPDATE next_analytics_projection_state SET dirty = 0, dirty_reason = 'clean', last_error = 'x'");
        const int generationBefore = generation();
        const int sourceBefore = projection()["source_generation"].get<int>();

        if (change == "insert") insertRow(c.type, id);
        if (change == "update") db->execute("UPDATE next_entity_cache SET revision = 2 WHERE entity_id = ?", {id});
        if (change == "delete") db->execute("DELETE FROM next_entity_cache WHERE entity_id = ?", {id});

        EXPECT_EQ(generation(), generationBefore + 1);
        const Json state = projection();
        if (c.reason.is_null()) {
            EXPECT_EQ(state, (Json{{"dirty", 0},
                                   {"dirty_reason", "clean"},
                                   {"source_generation", sourceBefore},
                                   {"last_error", "x"}}));
        } else {
            EXPECT_EQ(state, (Json{{"dirty", 1},
                                   {"dirty_reason", c.reason},
                                   {"source_generation", sourceBefore + 1},
                                   {"last_error", nullptr}}));
        }
    }
}

TEST_F(MainDatabaseTablesTest, GenerationThatIsNoNumberIsRaisedFromZero) {
    db->execute("UPDATE app_meta SET value = 'abc' WHERE key = 'next_report_source_generation'");
    insertRow("settings", "s1");
    EXPECT_EQ(db->queryValue("SELECT value FROM app_meta WHERE key = 'next_report_source_generation'"), "1");
}

TEST_F(MainDatabaseTablesTest, MissingOrOlderTriggersAreReinstalledAndSeedsKeepTheirValues) {
    const char* damage[] = {
        "DROP TRIGGER trg_next_analytics_dirty_update",
        "DROP TRIGGER trg_next_report_source_generation_insert; "
        "CREATE TRIGGER trg_next_report_source_generation_insert AFTER INSERT ON next_entity_cache BEGIN "
        "INSERT OR IGNORE INTO app_meta (key, value) VALUES ('next_report_source_generation', '0'); END",
        "DROP TRIGGER trg_next_analytics_dirty_delete; "
        "CREATE TRIGGER trg_next_analytics_dirty_delete AFTER DELETE ON next_entity_cache BEGIN "
        "UPDATE app_meta SET value = '1' WHERE key = 'x'; END",
    };
    for (const char* sql : damage) {
        SCOPED_TRACE(sql);
        db->execute("UPDATE app_meta SET value = '41' WHERE key = 'next_report_source_generation'");
        db->execute("UPDATE next_analytics_projection_state SET dirty = 0, dirty_reason = 'kept'");
        db->executeScript(sql);
        EXPECT_FALSE(isAnalyticsProjectionStateInstalled(*db));
        ensureAnalyticsProjectionState(*db);
        EXPECT_TRUE(isAnalyticsProjectionStateInstalled(*db));
        EXPECT_EQ(db->queryValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 6);
        EXPECT_EQ(db->queryValue("SELECT dirty_reason FROM next_analytics_projection_state"), "kept");
        insertRow("clients", sql);
        EXPECT_EQ(generation(), 42);
        EXPECT_EQ(db->queryValue("SELECT dirty_reason FROM next_analytics_projection_state"), "source_insert");
    }
    db->executeScript("DROP TABLE next_analytics_projection_state");
    EXPECT_FALSE(isAnalyticsProjectionStateInstalled(*db));
}

TEST_F(MainDatabaseTablesTest, AuditAndObservationTablesRefuseInvalidRows) {
    db->execute(
        "INSERT INTO remote_support_audit_outbox (request_id, session_id, device_id, batch_sequence, action_type, "
        "action_count, state, created_at, updated_at) VALUES ('r1', 's1', 'd1', 1, 'click', 1, 'collecting', 't', "
        "'t')");
    const std::string observation =
        "INSERT INTO nurv_shadow_observation_outbox (operation_id, observed_at, contract_version, platform, action, "
        "classification, legacy_outcome, created_at, updated_at) VALUES (?, 't', ?, ?, 'a', ?, ?, 't', 't')";
    db->execute(observation, {"ok", 2, "windows", "legacyOnly", "requireConfirmation"});

    struct Case {
        std::string sql;
        SqlParams params;
    };
    const std::string audit =
        "INSERT INTO remote_support_audit_outbox (request_id, session_id, device_id, batch_sequence, action_type, "
        "action_count, state, created_at, updated_at) VALUES (?, ?, 'd1', ?, ?, ?, ?, 't', 't')";
    const Case cases[] = {
        {audit, {"r2", "s1", 2, "key", 0, "ready"}},         // no actions
        {audit, {"r3", "s1", 3, "click", 1, "collecting"}},  // second collecting batch
        {audit, {"r4", "s1", 1, "key", 1, "ready"}},         // batch number used twice
        {audit, {"r5", "s1", 0, "key", 1, "ready"}},
        {audit, {"r6", "s1", 4, "key", 1, "sent"}},
        {observation, {"o1", 3, "windows", "match", "allow"}},
        {observation, {"o2", 2, "linux", "match", "allow"}},
        {observation, {"o3", 2, "android", "unknown", "allow"}},
        {observation, {"o4", 2, "android", "mismatch", "maybe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.front().bytes());
        try {
            db->execute(c.sql, c.params);
            ADD_FAILURE() << "row accepted";
        } catch (const SqliteError& error) {
            EXPECT_TRUE(error.isConstraint()) << error.what();
        }
    }
    db->execute(audit, {"r7", "s1", 5, "click", 2, "ready"});  // a ready batch beside the collecting one
}

TEST_F(MainDatabaseTablesTest, LocalSequenceBackfillNumbersOldestFirstAndNeverLowersTheCounter) {
    struct Case {
        std::vector<std::tuple<std::string, std::string, int>> events;  // id, created_at, local_sequence
        int storedCounter;                                              // -1: no sequence row
        std::vector<std::pair<std::string, int>> expected;
        int expectedCounter;
    };
    const Case cases[] = {
        {{}, -1, {}, 0},
        {{{"b", "2026-01-02", 0}, {"a", "2026-01-02", 0}, {"c", "2026-01-01", -3}, {"d", "2026-01-03", 5}},
         -1,
         {{"c", 6}, {"a", 7}, {"b", 8}, {"d", 5}},
         8},
        {{{"a", "2026-01-01", 0}, {"b", "2026-01-02", 2}}, 100, {{"a", 3}, {"b", 2}}, 100},
        {{{"a", "2026-01-01", 4}}, 1, {{"a", 4}}, 4},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        db->executeScript(
            "DROP INDEX idx_next_outbox_local_sequence; DELETE FROM next_outbox_events; "
            "DROP TABLE next_outbox_sequence");
        for (const auto& [id, created, sequence] : c.events) {
            db->execute(
                "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
                "status, created_at, updated_at, local_sequence) VALUES (?, 't', 'e', '{}', 'h', 'Pending', ?, ?, ?)",
                {id, created, created, sequence});
        }
        if (c.storedCounter >= 0) {
            db->executeScript(
                "CREATE TABLE next_outbox_sequence (singleton INTEGER PRIMARY KEY CHECK (singleton = 1), "
                "last_value INTEGER NOT NULL)");
            db->execute("INSERT INTO next_outbox_sequence VALUES (1, ?)", {c.storedCounter});
        }
        backfillOutboxLocalSequence(*db);
        for (const auto& [id, sequence] : c.expected) {
            EXPECT_EQ(db->queryValue("SELECT local_sequence FROM next_outbox_events WHERE event_id = ?", {id}),
                      sequence)
                << id;
        }
        EXPECT_EQ(db->queryValue("SELECT last_value FROM next_outbox_sequence WHERE singleton = 1"), c.expectedCounter);
        EXPECT_TRUE(db->queryOne("SELECT 1 FROM sqlite_master WHERE name = 'idx_next_outbox_local_sequence'"));
    }
}

}  // namespace
}  // namespace nurv
