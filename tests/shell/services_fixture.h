#pragma once
// The shell's service set over a temporary main database and the fake
// server, with a demo epoch state of the test's own.

#include "core/net/app_http_client.h"
#include "core/platform/memory_data_protector.h"
#include "shell/state/app_shell_services.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/settle_task.h"
#include "support/temp_dir.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace nurv::testing {

// The phases are never run by these tests.
class UnusedRunServices final : public SyncRunServices {
public:
    explicit UnusedRunServices(Clock& clock) : clock_(clock) {}
    Clock& clock() override { return clock_; }
    std::optional<std::string> signedInRole() override { return std::nullopt; }
    QCoro::Task<void> ensureSyncDeviceRegistration(NetworkBudget, bool) override { throw std::logic_error("unused"); }
    QCoro::Task<PushResult> pushOutboxEvents(OutboxPushParameters) override { throw std::logic_error("unused"); }
    QCoro::Task<PullResult> pullChanges(NetworkBudget, int) override { throw std::logic_error("unused"); }
    std::optional<std::string> readPointScopeSnapshotMarker() override { return std::nullopt; }
    QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshot(NetworkBudget) override {
        throw std::logic_error("unused");
    }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<int> refreshCashDrawerState(int) override { throw std::logic_error("unused"); }
    QCoro::Task<int> uploadClientPhotos(int, Duration, std::optional<Instant>, bool) override {
        throw std::logic_error("unused");
    }
    QCoro::Task<void> syncCatalogSearchLearning() override { throw std::logic_error("unused"); }

private:
    Clock& clock_;
};

class AppShellServicesTest : public TempDirTest {
protected:
    AppShellServiceInputs inputs() {
        AppShellServiceInputs in;
        BackendConfigSources sources;
        sources.build.baseUrl = serverBaseUrl.empty() ? server.baseUrl() : serverBaseUrl;
        sources.build.updateChannel = "stable";
        sources.build.clientShadowReadEnabled = clientShadowRead;
        sources.workingFolder = "/nonexistent-nurv-config";
        in.config = BackendConfig(sources);
        in.database = database.get();
        in.clock = &clock;
        in.protector = std::make_shared<MemoryDataProtector>("services");
        in.demoEpoch = &epoch;
        in.actorUserId = []() { return std::optional<std::string>("u1"); };
        in.runServices = &runServices;
        return in;
    }
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        database = std::make_unique<MainDatabase>(location);
    }
    // Turns the loop until every request in flight has ended, so that none
    // resumes in a later case after this case's clock, server and services
    // are gone. A fixture that frees its runtime or services in its TearDown
    // calls it first, while they are still whole.
    void endRequestsInFlight() {
        spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; });
    }
    void TearDown() override {
        endRequestsInFlight();
        services.reset();
        if (database && database->filePath()) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    // Another server the services talk to instead of the fake one.
    std::string serverBaseUrl;
    // The build's client shadow read switch (off as delivered).
    bool clientShadowRead = false;
    DemoEpochState epoch;
    UnusedRunServices runServices{clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<AppShellServices> services = std::make_unique<AppShellServices>();
};

}  // namespace nurv::testing
