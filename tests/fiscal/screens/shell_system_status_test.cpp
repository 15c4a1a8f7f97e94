// The system status panel over a real shell runtime: the snapshot reads the
// fake server's health endpoint and the outbox of the main database; a
// sign-out during the probe fails it with "Session changed". The panel's
// load keeps one check at a time and the last snapshot on a failure.

#include "fiscal/screens/shell_system_status.h"

#include "core/async/async_completion.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services_fixture.h"
#include "support/async_test.h"
#include "support/settle_task.h"

namespace nurv::testing {
namespace {

// Runs the snapshot builder and the panel load to completion on a fake clock and compares what
// they return or leave behind. The fixture builds a mounted, signed-in runtime on the base
// fixture's clock, server and database, and tests steer it by changing server routes, outbox rows
// and session state between checks. The panel reaches the snapshot only through its snapshotSource
// callback, so the last test swaps in hand-completed answers and needs no runtime. That lets it
// stop a check halfway and look at the flags.
class ShellSystemStatusTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        AppShellServiceInputs in = inputs();
        runtime->services.initialize(in);
        // Applies a state change at once in the caller, so a test sees it without a widget tree to
        // schedule the rebuild.
        runtime->state.requestRebuild = [](const std::function<void()>& change) { change(); };
        runtime->state.setMounted(true);
        runtime->state.session.loginRecord = LoginRecord{1, "anna", "Анна", "admin", std::nullopt, std::nullopt, ""};
    }
    void TearDown() override {
        // Order matters: requests are ended while the runtime still exists, and the runtime goes
        // before the base fixture tears down the services it was initialised with.
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    void outboxEvent(const std::string& id, const std::string& status) {
        database->open()->execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence) VALUES (?, 'clients', 'c', '{}', 'h', ?, ?, ?, ?)",
            {id, status, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z", ++sequence});
    }

    std::unique_ptr<AppShellRuntime> runtime;
    // Incremented before use, so the rows of one test get local_sequence 1, 2, 3 and never share a
    // number.
    int sequence = 0;
};

TEST_F(ShellSystemStatusTest, TheSnapshotReadsTheServerHealthAndTheOutbox) {
    server.route("GET", "/health", FakeResponse::json(200, Json::object()));
    outboxEvent("e1", "Pending");
    outboxEvent("e2", "Pending");
    outboxEvent("e3", "Failed");
    const SystemStatusSnapshot snapshot = settleOnClock(clock, buildSystemStatusSnapshot(runtime.get()));
    EXPECT_EQ(server.requestCount("/health"), 1u);
    EXPECT_EQ(runtime->state.apiStatus, ApiConnectionStatus::online);
    EXPECT_EQ(snapshot.apiLine, "Последняя проверка: API доступен");
    // Rows are counted per status: e1 and e2 give Pending 2, e3 gives Failed 1.
    EXPECT_EQ(snapshot.queueCounts, (std::map<std::string, std::int64_t>{{"Failed", 1}, {"Pending", 2}}));
    EXPECT_EQ(snapshot.pendingPhotos, 0);
    EXPECT_FALSE(snapshot.syncInProgress);
    EXPECT_EQ(snapshot.updateLine, "Проверка сейчас не выполняется. Установлено 3.0.42");
    EXPECT_FALSE(snapshot.lastSuccessfulSync.has_value());

    // The running manual sync and this session's last success.
    runtime->sync.syncFields().manualSyncInProgress = true;
    runtime->sync.syncFields().lastSyncSucceededAt = clock.now();
    const SystemStatusSnapshot later = settleOnClock(clock, buildSystemStatusSnapshot(runtime.get()));
    EXPECT_TRUE(later.syncInProgress);
    // Equality holds only while the fake clock stands still between setting the field and this
    // line.
    EXPECT_EQ(later.lastSuccessfulSync, clock.now());
}

TEST_F(ShellSystemStatusTest, ASignOutDuringTheProbeFailsTheCheckAndKeepsTheOldSnapshot) {
    // The panel over the shell's snapshot.
    auto panel = std::make_unique<SystemStatusPanel>();
    // The callback keeps a raw pointer; the fixture owns the runtime, which outlives the panel
    // local to this test.
    AppShellRuntime* shellRuntime = runtime.get();
    panel->snapshotSource = [shellRuntime] { return buildSystemStatusSnapshot(shellRuntime); };
    int repaints = 0;
    panel->shown = [] { return true; };
    panel->repaint = [&repaints] { ++repaints; };
    server.route("GET", "/health", FakeResponse::json(200, Json::object()));
    outboxEvent("e1", "Pending");
    settleOnClock(clock, loadSystemStatusPanel(panel.get()));
    ASSERT_TRUE(panel->snapshot.has_value());
    EXPECT_FALSE(panel->flags.error);
    EXPECT_FALSE(panel->flags.busy);
    EXPECT_EQ(panel->snapshot->queueCounts, (std::map<std::string, std::int64_t>{{"Pending", 1}}));
    // Pins the exact number of repaints for one successful load, so adding or dropping a repaint
    // in the load shows up here.
    EXPECT_EQ(repaints, 3);

    // The user signs out while the server answers the probe.
    AppShellState* shell = &runtime->state;
    // Replaces the earlier route and stays registered, so it signs the user out in both the direct
    // build and the panel's next load.
    server.route("GET", "/health", [shell](const RecordedRequest&) {
        shell->session.loginRecord.reset();
        ++shell->session.loginGeneration;
        return FakeResponse::json(200, Json::object());
    });
    // Makes the outbox differ from the kept snapshot: a fresh one would count Pending 2, the old
    // one says 1.
    outboxEvent("e2", "Pending");
    try {
        settleOnClock(clock, buildSystemStatusSnapshot(runtime.get()));
        ADD_FAILURE() << "the snapshot was built";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Session changed");
    }
    // Signed in again as someone else, who signs out during the panel's check.
    runtime->state.session.loginRecord = LoginRecord{2, "boris", "Борис", "admin", std::nullopt, std::nullopt, ""};
    // The same failure that the direct build throws does not escape the load; it ends up in
    // flags.error.
    settleOnClock(clock, loadSystemStatusPanel(panel.get()));
    EXPECT_TRUE(panel->flags.error);
    EXPECT_FALSE(panel->flags.busy);
    ASSERT_TRUE(panel->snapshot.has_value());
    EXPECT_EQ(panel->snapshot->queueCounts, (std::map<std::string, std::int64_t>{{"Pending", 1}}));
    // One probe each for the first load, the direct build and the second load; replacing the route
    // does not restart the count.
    EXPECT_EQ(server.requestCount("/health"), 3u);
}

TEST(SystemStatusPanelTest, ASecondPressDuringACheckDoesNothingAndAHiddenPanelIsLeftAlone) {
    // The lambda below captures a copy, yet setting the value here finishes its wait, so copies
    // share one state.
    Completion<SystemStatusSnapshot> answer;
    int sourced = 0;
    bool shown = true;
    // Declared before the started tasks, which hold its address, and therefore destroyed after
    // them.
    SystemStatusPanel panel;
    panel.shown = [&shown] { return shown; };
    panel.snapshotSource = [&sourced, answer] {
        ++sourced;
        return answer.wait();
    };
    StartedTask<void> first(loadSystemStatusPanel(&panel));
    EXPECT_TRUE(panel.flags.busy);
    StartedTask<void> second(loadSystemStatusPanel(&panel));
    // Finished with the answer still outstanding, so the second load returned early instead of
    // queueing behind the first.
    EXPECT_TRUE(second.done());
    EXPECT_EQ(sourced, 1);
    SystemStatusSnapshot snapshot;
    snapshot.apiLine = "Последняя проверка: API доступен";
    answer.setValue(snapshot);
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    EXPECT_FALSE(panel.flags.busy);
    ASSERT_TRUE(panel.snapshot.has_value());
    EXPECT_EQ(panel.snapshot->apiLine, "Последняя проверка: API доступен");

    // A check whose panel went away changes nothing when it ends.
    Completion<SystemStatusSnapshot> late;
    panel.snapshotSource = [late] { return late.wait(); };
    StartedTask<void> gone(loadSystemStatusPanel(&panel));
    // Flipped after the check has started and before its answer arrives, so the load has to ask
    // again once it resumes.
    shown = false;
    SystemStatusSnapshot other;
    // A different line from the stored one, so an overwrite by the late answer would be visible.
    other.apiLine = "Доступность ещё не подтверждена";
    late.setValue(other);
    ASSERT_TRUE(spinUntil([&] { return gone.done(); }));
    EXPECT_EQ(panel.snapshot->apiLine, "Последняя проверка: API доступен");
}

}  // namespace
}  // namespace nurv::testing
