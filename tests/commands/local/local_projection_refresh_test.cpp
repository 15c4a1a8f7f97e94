// The shell's refresh of its local client entries and states after each
// coordinator change, over the coordinator with a test session attached and
// the fake clock: the chain that leaves only the newest refresh to read, the
// refreshes that read nothing, the one debug line of the provider of this
// client, the rental close workspace step and what a successful read stores.

#include "commands/local/local_projection_refresh.h"

#include <gtest/gtest.h>

#include "../coordinator/coordinator_fixture.h"
#include "support/fake_clock.h"
#include "support/settle_task.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Both tests that expect a failed refresh compare this line whole, so a changed code, message or
// prefix shows up in each of them. The adjacent literals join into one string.
const char* const kUnavailableRefreshLine =
    "nurv_v3:client_pilot local_projection_refresh_failed error=NurvV3ClientPilotMutationException("
    "runtime_read_unavailable): NURV v3 local projection is unavailable.";

// Stands in for the shell and counts what a refresh does to it. The tests change signedInNow and
// session between steps, and the overrides read the fields at the moment of the call, so a refresh
// already under way sees the new answer.
class FakeProjectionShell final : public LocalProjectionShell {
public:
    bool signedInNow = true;
    std::optional<CoordinatorHostSession> session;
    std::vector<std::string> log;
    std::vector<LocalClientEntry> entries;
    std::vector<LocalClientState> states;
    int stores = 0;
    int rebuilds = 0;

    bool signedIn() const override { return signedInNow; }
    std::optional<CoordinatorHostSession> currentHostSession() const override { return session; }
    void storeLocalProjection(std::vector<LocalClientEntry> newEntries,
                              std::vector<LocalClientState> newStates) override {
        // The count tells a store of empty lists from no store at all, which entries and states
        // alone could not show.
        ++stores;
        entries = std::move(newEntries);
        states = std::move(newStates);
    }
    void requestRebuild() override { ++rebuilds; }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
};

// Answers from plain fields and records the calls in order, so a test can tell "left alone" from
// "revalidated" and from "invalidated".
class FakeCloseWorkspace final : public RentalCloseWorkspaceSession {
public:
    std::optional<CoordinatorHostSession> recorded;
    std::int64_t generation = 0;
    bool holds = false;
    std::vector<std::string> calls;

    std::optional<CoordinatorHostSession> recordedHostSession() const override { return recorded; }
    std::int64_t recordedCoordinatorGeneration() const override { return generation; }
    bool holdsState() const override { return holds; }
    void revalidate() override { calls.push_back("revalidate"); }
    void invalidate() override { calls.push_back("invalidate"); }
};

class LocalProjectionRefreshTest : public CoordinatorTest {
public:
    void SetUp() override {
        // The base setup comes first because build() needs its coordinator, and scopeProvider is
        // set before build() because build() copies reads into the refresh.
        CoordinatorTest::SetUp();
        // The provider of this client, counted.
        reads.scopeProvider = [this] {
            ++scopeReads;
            return currentRuntimeReadScope();
        };
        build();
    }
    void TearDown() override {
        // The listener goes first so that no later coordinator change can reach a refresh that is
        // already detached.
        coordinator->removeListener(listener);
        if (refresh) refresh->detach();
        CoordinatorTest::TearDown();
    }

    // A fresh host, coordinator and refresh.
    void restart() {
        // The listener number belongs to the present coordinator, so it has to be removed before
        // the base setup puts a new one in place. The listener also owns a reference to the old
        // refresh, which reset() alone would not release.
        coordinator->removeListener(listener);
        refresh->detach();
        refresh.reset();
        CoordinatorTest::SetUp();
        build();
    }
    void build() {
        LocalProjectionRefreshInputs inputs;
        // The shell, workspace and clock are passed as plain pointers to fixture members. Tests
        // may therefore assign new contents to them, but the fixture has to outlive the refresh.
        inputs.shell = &shell;
        inputs.workspace = &workspace;
        inputs.coordinator = coordinator;
        inputs.clock = &clock;
        inputs.reads = reads;
        refresh = LocalProjectionRefresh::create(std::move(inputs));
        // The lambda captures this copy and not the fixture, so each listener keeps calling the
        // refresh it was registered for, even after the member has been replaced.
        std::shared_ptr<LocalProjectionRefresh> live = refresh;
        listener = coordinator->addListener([live] { live->onCoordinatorChanged(); });
    }
    // Runs the refresh chain to its end on the fake clock.
    void settleRefreshes() {
        // A change while signed out starts no refresh, which leaves nothing to wait for.
        if (refresh->refreshInFlight()) settleOnClock(clock, refresh->refreshInFlight()->wait());
    }

    FakeClock clock;
    FakeProjectionShell shell;
    FakeCloseWorkspace workspace;
    LocalProjectionReadInputs reads;
    int scopeReads = 0;
    std::shared_ptr<LocalProjectionRefresh> refresh;
    int listener = 0;
};

// Each change raises the generation and asks for a rebuild at once, while the reading waits for
// the loop. By then the first two refreshes are outdated and stop, so the scope is asked for 2
// times and not 6.
TEST_F(LocalProjectionRefreshTest, ThreeQuickChangesStartThreeRefreshesAndOnlyTheLastReads) {
    attach();                                   // the first change
    coordinator->publishCoordinatorSnapshot();  // the second
    coordinator->publishCoordinatorSnapshot();  // the third
    EXPECT_EQ(refresh->refreshGeneration(), 3);
    EXPECT_EQ(scopeReads, 0) << "no refresh reads before the loop turns";
    settleRefreshes();
    // Both reads of the one refresh asked for the scope once each.
    EXPECT_EQ(scopeReads, 2);
    // Comparing the whole vector also proves that the two superseded refreshes wrote nothing.
    EXPECT_EQ(shell.log, std::vector<std::string>{kUnavailableRefreshLine});
    // Rebuilds follow the changes, not the reads: three changes give three, although one refresh
    // read and none stored.
    EXPECT_EQ(shell.rebuilds, 3);
    EXPECT_EQ(shell.stores, 0);
    EXPECT_TRUE(shell.entries.empty());
    EXPECT_TRUE(shell.states.empty());
}

// The user and the session are needed twice, when the change arrives and again when the refresh
// gets its turn. Signed out at the change, no refresh starts and the generation stays 0; without a
// session one starts but reads nothing.
TEST_F(LocalProjectionRefreshTest, RefreshesWithoutUserOrSessionReadNothing) {
    struct Row {
        const char* name;
        bool signedIn;
        bool attachSession;
        // Applied after the change, before the loop turns.
        std::function<void(LocalProjectionRefreshTest&)> meanwhile;
        std::int64_t generation;
        int rebuilds;
        int scopeReads;
        std::size_t lines;
    };
    // Dropping the session is itself a coordinator change, hence generation 2 and two rebuilds in
    // that row. The last row is the control: with nothing missing, the same setup gives two scope
    // reads and one line, so the zeros above it mean something.
    const Row rows[] = {
        {"signed out", false, true, nullptr, 0, 0, 0, 0},
        {"no session", true, false, nullptr, 1, 1, 0, 0},
        {"signed out before the turn", true, true, [](LocalProjectionRefreshTest& t) { t.shell.signedInNow = false; },
         1, 1, 0, 0},
        {"session dropped before the turn", true, true,
         [](LocalProjectionRefreshTest& t) { static_cast<void>(t.coordinator->refreshPilotCoordinator()); }, 2, 2, 0,
         0},
        {"signed in with a session", true, true, nullptr, 1, 1, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Assigning in place clears the counts and the log but keeps the address that the refresh
        // holds.
        shell = FakeProjectionShell{};
        shell.signedInNow = row.signedIn;
        scopeReads = 0;
        restart();
        if (row.attachSession) {
            attach();
        } else {
            // With no session to attach, a change has to be published by hand or the listener
            // would not run.
            coordinator->publishCoordinatorSnapshot();
        }
        // The refresh has been started by now but has not read yet, so this step tests the second
        // check and not the one in the listener.
        if (row.meanwhile) row.meanwhile(*this);
        settleRefreshes();
        EXPECT_EQ(refresh->refreshGeneration(), row.generation);
        EXPECT_EQ(shell.rebuilds, row.rebuilds);
        EXPECT_EQ(scopeReads, row.scopeReads);
        // A wrong size ends the test here, before front() could be called on an empty log.
        ASSERT_EQ(shell.log.size(), row.lines);
        if (row.lines == 1) {
            EXPECT_EQ(shell.log.front(), kUnavailableRefreshLine);
        }
        EXPECT_EQ(shell.stores, 0);
    }
}

// Revalidation needs the recorded session, the shell's session and the snapshot's session to
// agree, the generations to match and the workspace to hold state. A full match with no state
// causes no call, and each mismatch in the table invalidates.
TEST_F(LocalProjectionRefreshTest, TheCloseWorkspaceIsRevalidatedOnlyForTheSnapshotsSessionAndGeneration) {
    const CoordinatorHostSession session = coordinatorTestSession();
    const CoordinatorHostSession other = coordinatorTestSession(4);
    struct Row {
        const char* name;
        std::optional<CoordinatorHostSession> recorded;
        std::optional<CoordinatorHostSession> shellSession;
        bool sameGeneration;
        bool holds;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"same session and generation, with state", session, session, true, true, {"revalidate"}},
        {"same session and generation, empty", session, session, true, false, {}},
        {"no recorded session", std::nullopt, session, true, true, {"invalidate"}},
        {"another recorded session", other, session, true, true, {"invalidate"}},
        {"the shell has moved on", session, other, true, true, {"invalidate"}},
        {"another generation", session, session, false, true, {"invalidate"}},
    };
    // The snapshot needs a session to compare with, and settling keeps the refresh started by
    // attaching out of the first row.
    attach(session);
    settleRefreshes();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        workspace.recorded = row.recorded;
        // Taken from the live snapshot, so the rows don't depend on how many changes came before.
        // Adding 1 is enough to mismatch.
        workspace.generation = coordinator->snapshot().generation + (row.sameGeneration ? 0 : 1);
        workspace.holds = row.holds;
        workspace.calls.clear();
        shell.session = row.shellSession;
        // Called directly, so the workspace is judged against the very snapshot whose generation
        // was just copied.
        refresh->onCoordinatorChanged();
        // Checked before settling, which shows that the workspace step runs inside the listener
        // call and doesn't wait for the refresh.
        EXPECT_EQ(workspace.calls, row.calls);
        settleRefreshes();
    }
    // Signed out, the listener leaves the workspace alone.
    shell.signedInNow = false;
    // The fields still hold the last row, whose generation is off by one and would invalidate if
    // signed in. An empty list therefore shows that being signed out is decided first.
    workspace.calls.clear();
    refresh->onCoordinatorChanged();
    EXPECT_TRUE(workspace.calls.empty());
}

}  // namespace
}  // namespace nurv::testing
