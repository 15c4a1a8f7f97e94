// The system status snapshot over scripted shell sources and a real main
// database: its API, sync and update lines, the send queue counts of both
// backends, and the session check around the health probe.

#include "fiscal/companions/system_status_snapshot.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using testing::runTask;

class ScriptedStatusSources final : public SystemStatusSources {
public:
    explicit ScriptedStatusSources(MainDatabase& database) : database_(database) {}

    std::int64_t sessionGeneration() override { return generation; }
    bool signedIn() override { return signedInFlag; }
    QCoro::Task<void> probeServerHealth() override {
        ++probes;
        if (duringProbe) duringProbe(*this);
        co_return;
    }
    ApiConnectionStatus healthState() override { return health; }
    bool legacyBackend() override { return legacy; }
    MainDatabase& database() override { return database_; }
    std::int64_t countPendingClientPhotos() override { return clientPhotos; }
    bool manualSyncInProgress() override { return manualSync; }
    bool backgroundSyncRunning() override { return backgroundSync; }
    bool updateInstalling() override { return installing; }
    bool mandatoryUpdateCheckRunning() override { return checking; }
    std::optional<Instant> lastSuccessfulSync() override { return lastSync; }

    std::int64_t generation = 4;
    bool signedInFlag = true;
    ApiConnectionStatus health = ApiConnectionStatus::online;
    bool legacy = false;
    std::int64_t clientPhotos = 0;
    bool manualSync = false;
    bool backgroundSync = false;
    bool installing = false;
    bool checking = false;
    std::optional<Instant> lastSync;
    std::function<void(ScriptedStatusSources&)> duringProbe;
    int probes = 0;

private:
    MainDatabase& database_;
};

class SystemStatusSnapshotTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        sources = std::make_shared<ScriptedStatusSources>(*database);
    }
    void TearDown() override {
        sources.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    SystemStatusSnapshot build() { return runTask(buildSystemStatusSnapshot(sources)); }
    void outboxEvent(const std::string& id, const std::string& status) {
        database->open()->execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence) VALUES (?, 'clients', 'c', '{}', 'h', ?, ?, ?, ?)",
            {id, status, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z", ++sequence});
    }
    void legacyOperation(const std::string& id, const std::string& status) {
        database->open()->execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
            "created_at, updated_at) VALUES (?, 'dev', 'update', 'clients_cache', NULL, '{}', ?, 'x', 'x')",
            {id, status});
    }

    std::unique_ptr<MainDatabase> database;
    std::shared_ptr<ScriptedStatusSources> sources;
    int sequence = 0;
};

TEST_F(SystemStatusSnapshotTest, TheLinesFollowTheHealthSyncAndUpdateStates) {
    EXPECT_EQ(idleUpdateLine(), "Проверка сейчас не выполняется. Установлено 3.0.42");
    struct Case {
        ApiConnectionStatus health;
        bool manualSync;
        bool backgroundSync;
        bool installing;
        bool checking;
        const char* apiLine;
        bool syncInProgress;
        std::string updateLine;
    };
    const std::vector<Case> cases = {
        {ApiConnectionStatus::online, false, false, false, false, "Последняя проверка: API доступен", false,
         idleUpdateLine()},
        {ApiConnectionStatus::offline, true, false, false, true,
         "Последняя проверка: API недоступен. Проверь подключение и повтори.", true, "Проверка обновления"},
        {ApiConnectionStatus::unknown, false, true, true, true, "Доступность ещё не подтверждена", true,
         "Установка обновления"},
        {ApiConnectionStatus::checking, true, true, true, false, "Доступность ещё не подтверждена", true,
         "Установка обновления"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apiLine);
        sources->health = c.health;
        sources->manualSync = c.manualSync;
        sources->backgroundSync = c.backgroundSync;
        sources->installing = c.installing;
        sources->checking = c.checking;
        const SystemStatusSnapshot snapshot = build();
        EXPECT_EQ(snapshot.apiLine, c.apiLine);
        EXPECT_EQ(snapshot.syncInProgress, c.syncInProgress);
        EXPECT_EQ(snapshot.updateLine, c.updateLine);
    }
    EXPECT_EQ(sources->probes, 4);
}

TEST_F(SystemStatusSnapshotTest, TheQueueCountsOfEachBackendAndTheLastSyncInUtc) {
    // Legacy: exactly one key, "Pending", even at 0.
    sources->legacy = true;
    sources->clientPhotos = 9;  // the next backend's queue is not read
    legacyOperation("op-1", "Applied");
    SystemStatusSnapshot snapshot = build();
    EXPECT_EQ(snapshot.queueCounts, (std::map<std::string, std::int64_t>{{"Pending", 0}}));
    EXPECT_EQ(snapshot.pendingPhotos, 0);
    legacyOperation("op-2", "Pending");
    legacyOperation("op-3", "Pending");
    EXPECT_EQ(build().queueCounts, (std::map<std::string, std::int64_t>{{"Pending", 2}}));

    // Next: the outbox by status, and the client photo queue.
    sources->legacy = false;
    snapshot = build();
    EXPECT_TRUE(snapshot.queueCounts.empty());
    outboxEvent("a", "Pending");
    outboxEvent("b", "Pending");
    outboxEvent("c", "Failed");
    sources->lastSync = Instant::parseIso8601("2026-03-02T10:15:00");
    snapshot = build();
    EXPECT_EQ(snapshot.queueCounts, (std::map<std::string, std::int64_t>{{"Failed", 1}, {"Pending", 2}}));
    EXPECT_EQ(snapshot.pendingPhotos, 9);
    ASSERT_TRUE(snapshot.lastSuccessfulSync.has_value());
    EXPECT_TRUE(snapshot.lastSuccessfulSync->isUtc());
    EXPECT_EQ(*snapshot.lastSuccessfulSync, *Instant::parseIso8601("2026-03-02T07:15:00Z"));
}

TEST_F(SystemStatusSnapshotTest, ASignOutOrAnotherSignInDuringTheProbeFailsTheSnapshot) {
    const std::vector<std::pair<const char*, std::function<void(ScriptedStatusSources&)>>> changes = {
        {"sign-out",
         [](ScriptedStatusSources& s) {
             s.signedInFlag = false;
             ++s.generation;
         }},
        {"another sign-in", [](ScriptedStatusSources& s) { s.generation += 2; }},
        {"signed out before", [](ScriptedStatusSources& s) { s.signedInFlag = false; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        sources->signedInFlag = true;
        sources->duringProbe = change;
        try {
            build();
            ADD_FAILURE() << "the snapshot was built";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Session changed");
        }
    }
}

}  // namespace
}  // namespace nurv
