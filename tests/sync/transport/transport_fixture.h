#pragma once
// The outbox database fixture with the fake server behind an ApiClient, an
// entity cache, and helpers that run the transports' tasks to their end.

#include "cache/store/entity_cache_store.h"
#include "core/net/api_client.h"
#include "core/net/backend_config.h"

#include <memory>

#include "support/async_test.h"
#include "support/clock_drive.h"
#include "support/fake_http_server.h"
#include "sync_fixture.h"

namespace nurv::testing {

class TransportTest : public OutboxDatabaseTest {
protected:
    void SetUp() override {
        OutboxDatabaseTest::SetUp();
        openTransport();
    }
    void TearDown() override {
        closeTransport();
        OutboxDatabaseTest::TearDown();
    }
    // The API client to the fake server and the entity cache.
    void openTransport() {
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.build.updateChannel = "stable";
        sources.workingFolder = "/nonexistent-nurv-config";
        api = std::make_unique<ApiClient>(
            BackendConfig(sources), []() -> QCoro::Task<std::string> { co_return std::string("install-1"); }, clock);
        cache = std::make_unique<EntityCacheStore>(*database, clock);
    }
    void closeTransport() {
        cache.reset();
        api.reset();
    }
    // Runs the task to its end, moving the fake clock while it waits on it.
    template <typename T>
    T settle(QCoro::Task<T> task) {
        StartedTask<T> started(std::move(task));
        EXPECT_TRUE(runOnClock(clock, [&] { return started.done(); }));
        return started.result();
    }
    std::map<std::string, std::int64_t> statusCounts() {
        std::map<std::string, std::int64_t> counts;
        for (const Json& row : db().query("SELECT status, COUNT(*) AS count FROM next_outbox_events GROUP BY status")) {
            counts[row["status"].get<std::string>()] = row["count"].get<std::int64_t>();
        }
        return counts;
    }

    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<EntityCacheStore> cache;
};

}  // namespace nurv::testing
