/*
 * Gives each test its own database and cache store, built in SetUp and released in the opposite
 * order in TearDown. The put helpers write through db(), so they work only between those two
 * calls. Cache rows go through the store's own writer, while events, tasks and meta values are
 * inserted with plain SQL.
 */
#pragma once
// A real main database in a temporary folder, a fake clock and an entity
// cache store over them, with helpers that write cache rows, outbox events
// and reconciliation tasks as the sync engine would have.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {

class CashShiftsDatabaseTest : public TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first because location() takes its folder from tempDir().
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(location());
        store = std::make_unique<EntityCacheStore>(*database, clock);
        store->openPrepared();
    }
    void TearDown() override {
        // The store goes before the database it was built over, and the connection is closed
        // before the base class tears down. The null check matters when SetUp threw early, since
        // GoogleTest still runs TearDown then.
        store.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    AppDataLocation location() const { return testing::dataLocationIn(tempDir()); }
    SqliteDatabase& db() { return *database->open(); }
    std::filesystem::path file() { return db().path(); }

    void putRow(const std::string& type, const std::string& id, const Json& payload, std::int64_t revision = 1,
                const std::string& operation = "upsert") {
        EntityCacheWriteOptions options;
        options.revision = revision;
        store->writeEntityCacheRecord(db(), "2026-01-01T00:00:00.000Z", id, type, operation, payload, options);
    }
    // The sequence is the caller's to choose, and createdAt fills both time columns. An empty
    // lastError is bound as a null, not as an empty text. This is a plain INSERT, so unlike
    // putTask and putMeta it never replaces a row.
    void putEvent(const std::string& eventId, const std::string& entityType, const std::string& entityId,
                  const Json& payload, const std::string& status, std::int64_t sequence,
                  const std::string& lastError = "", const std::string& createdAt = "2026-01-01T00:00:00.000Z") {
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence, last_error) VALUES (?, ?, ?, ?, 'h', ?, ?, ?, ?, ?)",
            {eventId, entityType, entityId, payload.dump(), status, createdAt, createdAt, sequence,
             lastError.empty() ? Json() : Json(lastError)});
    }
    void putTask(const std::string& eventId, const std::string& state, bool restored) {
        db().execute(
            "INSERT OR REPLACE INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, "
            "created_at, updated_at, state, authoritative_state_restored) VALUES (?, 'business_operations', 'x', "
            "'x', 'r', 't', 't', ?, ?)",
            {eventId, state, restored ? 1 : 0});
    }
    void putMeta(const std::string& key, const std::string& value) {
        db().execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {key, value});
    }
    // A null result becomes nullopt, which keeps a missing value apart from a stored empty text.
    std::optional<std::string> meta(const std::string& key) {
        const Json value = db().queryValue("SELECT value FROM app_meta WHERE key = ?", {key});
        if (value.is_null()) return std::nullopt;
        return value.get<std::string>();
    }

    // Turns a throw into its message and a normal return into "none", so one comparison covers
    // both outcomes.
    template <typename Run>
    static std::string failureOf(Run run) {
        try {
            run();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }

    // Members are destroyed in reverse order, so the clock outlives the store that was built with
    // it.
    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> store;
};

}  // namespace nurv::testing
