#pragma once
// A real main database (full schema) in a temporary folder, a fake clock and
// an outbox repository over them whose signed-in user the test sets.

#include "core/database/main_database.h"
#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {

// Counts the commits of one connection while it lives (a statement outside
// a transaction commits by itself and counts too).
class CommitCounter {
public:
    explicit CommitCounter(SqliteDatabase& db) : handle_(db.handle()) { sqlite3_commit_hook(handle_, &onCommit, this); }
    ~CommitCounter() { sqlite3_commit_hook(handle_, nullptr, nullptr); }
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;
    int commits() const { return commits_; }

private:
    static int onCommit(void* self) {
        ++static_cast<CommitCounter*>(self)->commits_;
        return 0;
    }
    sqlite3* handle_;
    int commits_ = 0;
};

class OutboxDatabaseTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        openOutbox(tempDir());
    }
    void TearDown() override {
        closeOutbox();
        TempDirTest::TearDown();
    }
    // The database of the data folder and the outbox over it.
    void openOutbox(const std::filesystem::path& folder) {
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(folder));
        outbox = std::make_unique<OutboxRepository>(
            *database, [this] { return actor; }, clock);
    }
    void closeOutbox() {
        outbox.reset();
        if (database) database->open()->close();
        database.reset();
    }
    SqliteDatabase& db() { return *database->open(); }

    // Stores one event in a transaction of its own.
    std::string enqueue(const std::string& entityType, const std::string& entityId, const std::string& eventId,
                        const Json& payload, std::int64_t revision = 1, OutboxEnqueueOptions options = {}) {
        return db().transaction([&] {
            return outbox->enqueueOutboxEvent(db(), entityId, entityType, eventId, payload, revision, options);
        });
    }
    Json column(const std::string& eventId, const std::string& name) {
        return db().queryValue("SELECT " + name + " FROM next_outbox_events WHERE event_id = ?", {eventId});
    }
    std::string status(const std::string& eventId) {
        const Json value = column(eventId, "status");
        return value.is_string() ? value.get<std::string>() : std::string();
    }
    void setColumn(const std::string& eventId, const std::string& name, const Json& value) {
        db().execute("UPDATE next_outbox_events SET " + name + " = ? WHERE event_id = ?", {value, eventId});
    }
    std::int64_t rowCount() { return db().queryValue("SELECT COUNT(*) FROM next_outbox_events").get<std::int64_t>(); }
    OutboxEventRecord record(const std::string& eventId) {
        return outboxEventFromRow(*db().queryOne("SELECT * FROM next_outbox_events WHERE event_id = ?", {eventId}));
    }

    FakeClock clock;
    std::optional<std::string> actor;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<OutboxRepository> outbox;
};

}  // namespace nurv::testing
