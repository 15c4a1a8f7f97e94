#include "shell/state/app_shell_services.h"

#include "core/platform/memory_data_protector.h"

#include "shell_fixture.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace nurv::testing {

namespace {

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

}  // namespace

class AppShellServicesTest : public TempDirTest {
protected:
    AppShellServiceInputs inputs() {
        AppShellServiceInputs in;
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.build.updateChannel = "stable";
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
    void TearDown() override {
        services.reset();
        if (database && database->filePath()) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    DemoEpochState epoch;
    UnusedRunServices runServices{clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<AppShellServices> services = std::make_unique<AppShellServices>();
};

TEST_F(AppShellServicesTest, CreatesEveryServiceWithoutTouchingTheDatabase) {
    services->initialize(inputs());
    EXPECT_TRUE(services->legacyApi.isSet());
    EXPECT_TRUE(services->syncCoalescer.isSet());
    // Each client is its own instance; the registrar and the learning store
    // use the main one.
    EXPECT_NE(&services->mainApi.get(), &services->photoApi.get());
    EXPECT_NE(&services->mainApi.get(), &services->healthApi.get());
    EXPECT_EQ(&services->deviceRegistrar.get().api(), &services->mainApi.get());
    EXPECT_EQ(&services->syncTransport.get().outbox(), &services->outbox.get());
    EXPECT_FALSE(database->filePath().has_value());
    EXPECT_FALSE(std::filesystem::exists(database->expectedFilePath()));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppShellServicesTest, ServiceSetTwiceIsAProgrammingError) {
    services->initialize(inputs());
    ApiClient* first = &services->mainApi.get();
    try {
        services->initialize(inputs());
        ADD_FAILURE();
    } catch (const LateInitializationError& error) {
        EXPECT_STREQ(error.what(), "Field 'legacyApi' has already been initialized.");
    }
    EXPECT_EQ(&services->mainApi.get(), first);
}

TEST_F(AppShellServicesTest, ReadingBeforeInitialisationNamesTheField) {
    try {
        services->outbox.get();
        ADD_FAILURE();
    } catch (const LateInitializationError& error) {
        EXPECT_STREQ(error.what(), "Field 'outbox' has not been initialized.");
    }
}

TEST_F(AppShellServicesTest, InitialisationNeedsItsInputs) {
    AppShellServiceInputs in = inputs();
    in.runServices = nullptr;
    EXPECT_THROW(services->initialize(in), ArgumentError);
    EXPECT_FALSE(services->legacyApi.isSet());
}

TEST_F(AppShellServicesTest, EveryClientWatchesTheDemoEpochHeader) {
    services->initialize(inputs());
    server.route("GET", "/health",
                 FakeResponse::json(200, Json::object()).withHeader(kDemoEpochHeader, "20260101-0123abcd"));
    settleOnClock(clock, services->healthApi.get().requestApiJson("GET", "/health"));
    EXPECT_EQ(epoch.currentDemoEpoch(), std::optional<std::string>("20260101-0123abcd"));
    EXPECT_FALSE(epoch.demoEpochChanged().value());

    server.route("GET", "/api/ping",
                 FakeResponse::json(200, Json::object()).withHeader("X-Nurv-Demo-Epoch", "20260102-0123abcd"));
    settleOnClock(clock, services->mainApi.get().requestApiJson("GET", "/api/ping"));
    EXPECT_TRUE(epoch.demoEpochChanged().value());
}

}  // namespace nurv::testing
