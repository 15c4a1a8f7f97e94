/*
 * Runs the shell's real initialization against the test database and fake server, then checks what
 * it sets up: the first section, the stored device id, the timers and the pilot. Most tests share
 * the fixture's shell, while the backend test builds its own state for each backend.
 * Initialization may run once per shell, and disposal has to stop the timers and the pilot before
 * the shell is released.
 */
#include "shell/state/app_shell_initialization.h"

#include "shell/session/shift_auto_close_timer.h"
#include "shell/state/app_shell_state.h"

#include "commands/coordinator/app_shell_coordinator.h"

#include "services_fixture.h"
#include "support/clock_drive.h"
#include "support/sqlite3_cli.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {

class AppShellInitializationTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        shell = std::make_unique<AppShellState>(clock);
        shell->session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
    }
    void TearDown() override {
        // Requests still in flight are ended while the shell exists, since their tasks work on it.
        // Some tests have already disposed the shell by now, so disposal must also bear a second
        // call.
        endRequestsInFlight();
        if (shell) disposeAppShellState(*shell);
        shell.reset();
        AppShellServicesTest::TearDown();
    }
    void initialize() {
        AppShellStartInputs start;
        start.firstSection = AppSection::rental;
        settleOnClock(clock, initAppShellState(shell.get(), services.get(), inputs(), std::move(start)));
    }

    // Turns the event loop, moving the clock through the request's back-off,
    // until the running probe has ended.
    void finishProbe() {
        if (!runOnClock(
                clock, [this] { return !shell->healthProbeRunning; }, ClockDrive{.within = std::chrono::seconds(10)}))
            ADD_FAILURE() << "the probe did not end";
    }

    std::unique_ptr<AppShellState> shell;
    std::vector<std::string> log;
};

TEST_F(AppShellInitializationTest, StartsUpAndStoresTheDeviceId) {
    initialize();
    EXPECT_EQ(shell->selectedSection, AppSection::rental);
    EXPECT_TRUE(shell->databaseReady);
    EXPECT_EQ(shell->statusMessage(), kEnterLoginNotice);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "initialize login_ready=false hasApiKey=false");
    ASSERT_TRUE(database->filePath().has_value());
    // The value is read from the database file through the sqlite3 tool, which shows that it was
    // really written and not just kept in memory.
    const std::vector<std::string> rows =
        sqlite3Lines(*database->filePath(), "SELECT value FROM app_meta WHERE key = 'device_id'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front(), shell->legacyDeviceId);
}

TEST_F(AppShellInitializationTest, TheStartArmsTheDailyShiftCloseOnlyForTheLegacyBackend) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "next");
        AppShellState state(clock);
        AppShellServices set;
        AppShellServiceInputs in = inputs();
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.workingFolder = "/nonexistent-nurv-config";
        // This environment entry is the only difference between the two passes. Without it the
        // same sources give the next backend.
        if (legacy) sources.environment["KARISTO_BACKEND"] = "legacy";
        in.config = BackendConfig(sources);
        int closes = 0;
        AppShellStartInputs start;
        // The arming step is moved into the initialization, so it holds a plain pointer to the
        // state. The state and the counter are locals of this pass and outlive the step.
        AppShellState* target = &state;
        start.armShiftAutoClose = [target, &closes] {
            scheduleShiftAutoCloseNotice(
                *target,
                [&closes]() -> QCoro::Task<void> {
                    ++closes;
                    co_return;
                },
                QTimeZone::utc());
        };
        // The first number is midnight UTC on 1 January 2026, to which 86340 seconds are added.
        // The timer gets UTC as well, so both agree on the day. Setting the time in each pass also
        // takes back the six seconds the previous pass moved.
        clock.setNow(Instant::fromMillisSinceEpoch(1767225600000 + (23 * 3600 + 59 * 60) * 1000LL));  // 23:59:00
        settleOnClock(clock, initAppShellState(&state, &set, std::move(in), std::move(start)));
        EXPECT_EQ(state.backend == BackendKind::legacy, legacy);
        EXPECT_EQ(state.shiftAutoCloseTimer.active(), legacy);
        // Six seconds reach 23:59:06, just past the close time of 23:59:05, so a legacy shell
        // closes once.
        clock.advance(std::chrono::seconds(6));
        turnUntilQuiet();
        EXPECT_EQ(closes, legacy ? 1 : 0);
        EXPECT_EQ(state.shiftAutoCloseTimer.active(), legacy) << "re-armed for the next day";
        // The clock is shared with the next pass, so the timer armed for the next day must be gone
        // before this state is destroyed.
        disposeAppShellState(state);
    }
}

// The window's pilot: one disabled host under the coordinator, the readiness
// step set to the gate, and both gone with the shell.
TEST_F(AppShellInitializationTest, TheShellsPilotStaysDisabledAndIsDisposedWithTheShell) {
    // The pilot is already there although this test never calls initialize(): creating the shell
    // state is enough.
    ASSERT_TRUE(shell->pilot.host);
    ASSERT_TRUE(shell->pilot.coordinator);
    EXPECT_EQ(shell->pilot.coordinator->host(), shell->pilot.host);
    EXPECT_FALSE(shell->pilot.coordinator->attachedSession().has_value());
    ASSERT_TRUE(shell->session.awaitPilotReadinessAroundDrain);
    shell->session.awaitPilotReadinessAroundDrain(AuthSession{}, DeviceSession{}, shell->session.loginGeneration);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "nurv_v3:client_pilot online_authorization_not_ready phase=disabled reason=pilotDisabled"}));
    // A weak pointer watches the coordinator without keeping it alive, which a shared one would
    // do.
    const std::weak_ptr<AppShellCoordinator> coordinator = shell->pilot.coordinator;
    disposeAppShellState(*shell);
    EXPECT_TRUE(shell->pilot.coordinator->disposed());
    EXPECT_TRUE(shell->pilot.host->disposed());
    EXPECT_EQ(shell->pilot.host->directorySnapshot().reason, "runtimeDisposed");
    // The session keeps no step into the disposed pilot, and nothing but the
    // shell holds the coordinator.
    EXPECT_FALSE(shell->session.awaitPilotReadinessAroundDrain);
    // Disposal leaves the pilot objects in place, so their state could be read above. Dropping the
    // shell's pointers now must free the coordinator, and any other holder would keep the weak
    // pointer alive.
    shell->pilot = ShellPilot{};
    EXPECT_TRUE(coordinator.expired());
}

TEST_F(AppShellInitializationTest, InitialisingTwiceFailsBeforeAnythingStarts) {
    initialize();
    const std::size_t lines = log.size();
    AppShellStartInputs start;
    // The second start carries no section of its own. The throw must come before the first log
    // line and before the section is set, so the line count and the rental section stay as they
    // were.
    EXPECT_THROW(settleOnClock(clock, initAppShellState(shell.get(), services.get(), inputs(), std::move(start))),
                 LateInitializationError);
    EXPECT_EQ(log.size(), lines);
    EXPECT_EQ(shell->selectedSection, AppSection::rental);
}

TEST_F(AppShellInitializationTest, HealthTimerGoesOfflineAtTheThirdFailedProbe) {
    initialize();
    // Probes are skipped without a login, and initialization has left none, so one is put in
    // place. The status is set to online to make the later drop visible.
    shell->session.loginRecord = LoginRecord{};
    shell->apiStatus = ApiConnectionStatus::online;
    server.route("GET", "/health", FakeResponse::json(503, {{"detail", "maintenance"}}));
    for (int probe = 1; probe <= 3; ++probe) {
        clock.advance(std::chrono::seconds(10));
        // Each probe has to end before the clock moves on, so that every ten seconds adds exactly
        // one failure to the count.
        finishProbe();
        EXPECT_EQ(shell->healthFailures.failures, probe);
        if (probe < 3) {
            EXPECT_EQ(shell->apiStatus, ApiConnectionStatus::online) << probe;
        }
    }
    EXPECT_EQ(shell->apiStatus, ApiConnectionStatus::offline);
    EXPECT_EQ(shell->apiStatusText, kApiUnavailableText);
    // This is a lower bound because one probe may send its request more than once, with a back-off
    // in between.
    EXPECT_GE(server.requestCount("/health"), 3u);

    // After disposal no timer fires.
    disposeAppShellState(*shell);
    const std::size_t sent = server.requestCount("/health");
    // Sixty seconds would be time for six more probes, so an unchanged request count shows that
    // the timer is gone.
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(server.requestCount("/health"), sent);
}

}  // namespace nurv::testing
