// The shell's device registration guard, the point-scope marker, the remote
// support device and shadow reads bound to one login.

#include "session/scope/session_scope_guards.h"

#include "session/scope/client_shadow_refresh.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

QCoro::Task<Json> shadowRead() { co_return Json::object(); }

class SessionScopeGuardsTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        save("", tokens("a"), user("7", "anna"));  // an administrator
        shell.loginRecord = LoginRecord{7, "anna", "Анна", "admin", std::nullopt, std::nullopt, ""};
        shell.loginGeneration = 3;
        shell.resetPilotWorkspaceState = [this] { steps.push_back("reset pilot"); };
        // The shadow refresh switched on, so that its start is seen.
        shell.selectedPointExternalId = "p-5";
        shell.clientShadowRefreshEnabled = true;
        shell.clientShadowRequestFactory = [](const AuthSession&, const DeviceSession&) {
            return std::function<QCoro::Task<Json>()>([] { return shadowRead(); });
        };
        shell.awaitPilotReadinessAroundDrain = [this](const AuthSession&, const DeviceSession&, std::int64_t) {
            steps.push_back("readiness");
        };
        shell.appendDebugLog = [this](const std::string& line) { logLines.push_back(line); };
        server.route("POST", "/api/sync/register-device", [](const RecordedRequest& request) {
            const Json body = request.json();
            return FakeResponse::json(200, {{"device_id", body.value("device_id", std::string("windows-new"))},
                                            {"api_key", "key-new"},
                                            {"point_id", body.value("point_id", std::string("5"))},
                                            {"scope_all", true}})
                .withDelay(100ms);
        });
    }
    StartedTask<DeviceSession> ensure(SyncDeviceRegistrationOptions options = {}) {
        return StartedTask<DeviceSession>(ensureSyncDeviceRegistration(&shell, registrar.get(), std::move(options)));
    }
    DeviceSession storedDevice(const std::string& owner, const std::string& installation, bool scopeAll = true) {
        DeviceSession device;
        device.deviceId = "windows-old";
        device.deviceKey = "old-key";
        device.pointId = "4";
        device.scopeAll = scopeAll;
        device.ownerUserId = owner;
        device.installationId = installation;
        device.savedAt = clock.now().toUtc();
        store->writeDeviceSession(device);
        return device;
    }
    std::size_t registrations() const { return server.requestCount("/api/sync/register-device"); }

    SessionShellState shell;
    std::vector<std::string> steps;
    std::vector<std::string> logLines;
};

TEST_F(SessionScopeGuardsTest, SignedOutShellAcceptsTheStoredDeviceOnlyWhenAsked) {
    storedDevice("7", "");
    runTask(store->clearAuthSession());
    auto refused = ensure();
    settle(refused);
    EXPECT_EQ(failureText(refused), "Сначала войдите в новый API");

    SyncDeviceRegistrationOptions options;
    options.acceptStoredWithoutLogin = true;
    auto accepted = ensure(options);
    settle(accepted);
    ASSERT_EQ(failureText(accepted), "");
    EXPECT_EQ(accepted.result().deviceKey, "old-key");
    EXPECT_TRUE(shell.deviceRegistered);
    EXPECT_EQ(shell.devicePointId, "4");
    EXPECT_EQ(registrations(), 0u);
}

TEST_F(SessionScopeGuardsTest, ChangedLoginGenerationStopsBeforeAnything) {
    SyncDeviceRegistrationOptions options;
    options.expectedLoginGeneration = 2;
    auto task = ensure(options);
    settle(task);
    EXPECT_EQ(failureText(task), "Сессия входа уже изменилась");
    EXPECT_EQ(registrations(), 0u);
}

TEST_F(SessionScopeGuardsTest, AnotherUsersDeviceIsForgottenBeforeAndTheMarkerWrittenAfter) {
    storedDevice("8", "");
    shell.deviceRegistered = true;
    shell.accessiblePointIds = {"4"};
    shell.clientShadowScheduler =
        std::make_shared<ClientShadowRefreshScheduler>(ClientShadowRefreshKey{}, nullptr, clock);
    const auto leftover = shell.clientShadowScheduler;
    auto task = ensure();
    ASSERT_TRUE(spinUntil([&] { return registrations() == 1; }));
    EXPECT_FALSE(shell.deviceRegistered) << "cleared before the request";
    EXPECT_TRUE(shell.accessiblePointIds.empty());
    EXPECT_EQ(shell.clientDirectoryGeneration, 1);
    EXPECT_TRUE(leftover->disposed());
    EXPECT_FALSE(shell.clientShadowScheduler);
    EXPECT_EQ(steps, (std::vector<std::string>{"reset pilot"}));
    EXPECT_FALSE(raw(kPointScopeMarkerKey));
    settle(task);
    ASSERT_EQ(failureText(task), "");
    EXPECT_TRUE(shell.deviceRegistered);
    EXPECT_TRUE(shell.deviceScopeAllPoints);
    EXPECT_EQ(shell.deviceOwnerUserId, "7");
    EXPECT_EQ(raw(kPointScopeMarkerKey), "*|" + std::to_string(clock.now().toUtc().microsSinceEpoch()));
    EXPECT_EQ(steps.back(), "readiness");
    ASSERT_TRUE(shell.clientShadowScheduler) << "started for the new device";
    EXPECT_EQ(shell.clientShadowScheduler->key().deviceId, "windows-old");
    // The old device's installation id had the legacy form (empty): its own
    // credentials are registered again.
    EXPECT_EQ(server.requests().at(0).json().value("device_id", ""), "windows-old");
    EXPECT_EQ(server.requests().at(0).json().value("api_key", ""), "old-key");
}

TEST_F(SessionScopeGuardsTest, DeviceOfAnInstallationIdOfTheOldFormIsRegisteredAgainWithItsCredentials) {
    storedDevice("7", "windows-PC01");
    auto task = ensure();
    settle(task);
    ASSERT_EQ(failureText(task), "");
    const Json sent = server.requests().at(0).json();
    EXPECT_EQ(sent.value("device_id", ""), "windows-old");
    EXPECT_EQ(sent.value("api_key", ""), "old-key");
    EXPECT_EQ(sent.value("point_id", ""), "4") << "the stored point when none is requested";
}

TEST_F(SessionScopeGuardsTest, FittingDeviceOfThisInstallationIsKeptWithoutARequest) {
    const std::string installation = runTask(store->installationIdFuture());
    clock.advance(1s);  // the device was saved after the login
    storedDevice("7", installation);
    auto kept = ensure();
    settle(kept);
    ASSERT_EQ(failureText(kept), "");
    EXPECT_EQ(kept.result().deviceKey, "old-key");
    EXPECT_EQ(registrations(), 0u);
    EXPECT_FALSE(raw(kPointScopeMarkerKey)) << "the binding did not change";
    EXPECT_TRUE(shell.deviceRegistered);

    // A scope that no longer fits the role registers the device again.
    storedDevice("7", installation, false);
    auto scoped = ensure();
    settle(scoped);
    ASSERT_EQ(failureText(scoped), "");
    EXPECT_EQ(registrations(), 1u);
    EXPECT_EQ(server.requests().at(0).json().value("device_id", ""), "windows-old");
}

TEST_F(SessionScopeGuardsTest, SignOutDuringTheRegistrationLeavesNoDeviceState) {
    auto task = ensure();
    ASSERT_TRUE(spinUntil([&] { return registrations() == 1; }));
    runTask(store->clearAuthSession());
    shell.loginRecord.reset();
    ++shell.loginGeneration;
    settle(task);
    EXPECT_TRUE(failureText(task).starts_with("Сессия изменилась во время регистрации устройства"))
        << failureText(task);
    EXPECT_FALSE(shell.deviceRegistered);
    EXPECT_FALSE(raw(kPointScopeMarkerKey));
    EXPECT_FALSE(shell.clientShadowScheduler);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "readiness"), 0);
}

TEST_F(SessionScopeGuardsTest, BudgetWithoutTimeLeftSendsNothing) {
    SyncDeviceRegistrationOptions options;
    options.budget = NetworkBudget{clock.now() - 1ms, 25s, 3};
    auto task = ensure(options);
    settle(task);
    EXPECT_EQ(failureText(task), "Network operation deadline reached");
    EXPECT_EQ(registrations(), 0u);
}

TEST_F(SessionScopeGuardsTest, PointScopeMarkerValue) {
    clock.setNow(Instant::fromMicrosSinceEpoch(1767225600123456, true));
    EXPECT_EQ(writePointScopeMarker(*database, clock, "  "), "?|1767225600123456");
    EXPECT_EQ(writePointScopeMarker(*database, clock, " 12 "), "12|1767225600123456");
    EXPECT_EQ(raw(kPointScopeMarkerKey), "12|1767225600123456");
}

TEST_F(SessionScopeGuardsTest, BackgroundSupportDevice) {
    server.route("POST", "/api/sync/register-device", FakeResponse::json(500, {{"detail", "no"}}));
    StartedTask<std::optional<DeviceSession>> failed(ensureBackgroundSupportDevice(&shell, registrar.get()));
    settle(failed);
    ASSERT_EQ(failureText(failed), "");
    EXPECT_FALSE(failed.result());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("background support device unavailable: API 500")) << logLines[0];

    storedDevice("8", "");  // any stored device with credentials serves
    StartedTask<std::optional<DeviceSession>> stored(ensureBackgroundSupportDevice(&shell, registrar.get()));
    settle(stored);
    ASSERT_TRUE(stored.result());
    EXPECT_EQ(stored.result()->deviceKey, "old-key");

    store->deleteDeviceSession();
    runTask(store->clearAuthSession());
    StartedTask<std::optional<DeviceSession>> signedOut(ensureBackgroundSupportDevice(&shell, registrar.get()));
    settle(signedOut);
    EXPECT_FALSE(signedOut.result());
    EXPECT_EQ(server.requestCount(), 1u);
}

QCoro::Task<Json> shadowRequest(std::function<void()> during, std::string token) {
    if (during) during();
    co_return Json{{"token", token}};
}

TEST_F(SessionScopeGuardsTest, ShadowReadsStayWithTheLoginTheyStartedFor) {
    const AuthSession captured = *load();
    std::function<void()> during;
    std::function<QCoro::Task<Json>(std::string)> request = [&during](std::string token) {
        return shadowRequest(during, std::move(token));
    };
    StartedTask<Json> plain(runShadowReadInSession(&shell, registrar.get(), 3, captured, request));
    settle(plain);
    ASSERT_EQ(failureText(plain), "");
    EXPECT_EQ(plain.result(), (Json{{"token", "access-a"}}));

    StartedTask<Json> stale(runShadowReadInSession(&shell, registrar.get(), 2, captured, request));
    settle(stale);
    EXPECT_EQ(failureText(stale), "Shadow-read session is no longer current.");

    during = [this] {
        ++shell.loginGeneration;
        save("", tokens("b"), user("7", "anna"));
    };
    StartedTask<Json> changed(runShadowReadInSession(&shell, registrar.get(), 3, captured, request));
    settle(changed);
    EXPECT_EQ(failureText(changed), "Shadow-read session changed during request.");
}

}  // namespace
}  // namespace nurv::testing
