#include "commands/coordinator/app_shell_coordinator.h"

#include "coordinator_fixture.h"
#include "core/async/async_completion.h"
#include "core/errors/errors_pilot.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// "code | text" of the coordinator's refusal, or "passed".
std::string coordinatorOutcomeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NurvV3ClientPilotAppShellException& error) {
        return error.code() + " | " + error.what();
    }
    return "passed";
}

const std::string kStale =
    "operation_lifecycle_stale | NurvV3ClientPilotAppShellException(operation_lifecycle_stale): The AppShell "
    "lifecycle changed before the operation completed.";
const std::string kChanged =
    "host_session_changed | NurvV3ClientPilotAppShellException(host_session_changed): The AppShell user, device, "
    "point, or generation changed.";
const std::string kProviderFailed =
    "host_session_provider_failed | NurvV3ClientPilotAppShellException(host_session_provider_failed): The AppShell "
    "session provider failed closed.";
const std::string kDetached =
    "host_session_detached | NurvV3ClientPilotAppShellException(host_session_detached): No AppShell session is "
    "attached to the NURV v3 runtime.";
const std::string kDisposed =
    "coordinator_disposed | NurvV3ClientPilotAppShellException(coordinator_disposed): The AppShell coordinator has "
    "been disposed.";

using AppShellCoordinatorTest = CoordinatorTest;

TEST_F(AppShellCoordinatorTest, StartsAtGenerationZeroWithoutSessionAndWithTheHostsDisabledStatus) {
    EXPECT_EQ(coordinator->snapshot().generation, 0);
    EXPECT_FALSE(coordinator->snapshot().session.has_value());
    EXPECT_EQ(coordinator->snapshot().status.readiness, ClientPilotReadiness::disabled);
    EXPECT_EQ(coordinator->snapshot().status.reason, "pilotDisabled");
    EXPECT_FALSE(coordinator->snapshot().status.onlineReady);
}

// A ticket is checked after every await: each row changes one thing between
// taking the ticket and checking it.
TEST_F(AppShellCoordinatorTest, ATicketCheckedAfterAnAwaitFailsForEveryChangeOfTheLifecycle) {
    struct Row {
        const char* name;
        std::function<void(AppShellCoordinatorTest&)> meanwhile;
        std::string outcome;
        std::int64_t generationAfter;
        bool sessionKept;
    };
    const std::vector<Row> rows = {
        {"nothing changed", [](AppShellCoordinatorTest&) {}, "passed", 0, true},
        {"generation changed (sign-out refresh)",
         [](AppShellCoordinatorTest& t) { static_cast<void>(t.coordinator->refreshPilotCoordinator()); }, kStale, 1,
         false},
        {"session changed at the shell (another point)",
         [](AppShellCoordinatorTest& t) { t.provider->present = coordinatorTestSession(3, "point-2"); }, kChanged, 1,
         false},
        {"session changed at the shell (another login generation)",
         [](AppShellCoordinatorTest& t) { t.provider->present = coordinatorTestSession(4); }, kChanged, 1, false},
        {"shell has no session any more", [](AppShellCoordinatorTest& t) { t.provider->present.reset(); }, kChanged, 1,
         false},
        {"detached: the coordinator now serves another session",
         [](AppShellCoordinatorTest& t) {
             t.provider->present = coordinatorTestSession(3, "point-2");
             t.coordinator->attachHostSession(coordinatorTestSession(3, "point-2"));
         },
         kStale, 0, true},
        {"coordinator disposed", [](AppShellCoordinatorTest& t) { static_cast<void>(t.coordinator->dispose()); },
         kStale, 1, false},
        {"provider fails", [](AppShellCoordinatorTest& t) { t.provider->fails = true; }, kProviderFailed, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        attach();
        const CoordinatorOperationTicket ticket = coordinator->beginCoordinatorOperationTicket();
        EXPECT_EQ(ticket.generation, 0);
        EXPECT_EQ(ticket.session, coordinatorTestSession());
        row.meanwhile(*this);
        EXPECT_EQ(coordinatorOutcomeOf([&] { coordinator->verifyOperationSessionUnchanged(ticket); }), row.outcome);
        EXPECT_EQ(coordinator->generation(), row.generationAfter);
        EXPECT_EQ(coordinator->attachedSession().has_value(), row.sessionKept);
        if (!coordinator->disposed()) {
            EXPECT_EQ(coordinator->snapshot().generation, row.generationAfter);
            EXPECT_EQ(coordinator->snapshot().session, coordinator->attachedSession());
        }
    }
}

TEST_F(AppShellCoordinatorTest, AFailedProviderCarriesItsErrorAsTheCause) {
    attach();
    const CoordinatorOperationTicket ticket = coordinator->beginCoordinatorOperationTicket();
    provider->fails = true;
    try {
        coordinator->verifyOperationSessionUnchanged(ticket);
        FAIL() << "the check passed";
    } catch (const NurvV3ClientPilotAppShellException& error) {
        ASSERT_TRUE(error.cause());
        EXPECT_THROW(std::rethrow_exception(error.cause()), StateError);
    }
    // The refreshed coordinator hands out no ticket for the old session.
    provider->fails = false;
    EXPECT_EQ(coordinatorOutcomeOf([&] { coordinator->beginCoordinatorOperationTicket(); }), kDetached);
}

TEST_F(AppShellCoordinatorTest, ATicketIsRefusedUnlessTheAttachedSessionIsTheShells) {
    struct Row {
        const char* name;
        std::function<void(AppShellCoordinatorTest&)> before;
        std::string outcome;
    };
    const std::vector<Row> rows = {
        {"no session attached (this client)", [](AppShellCoordinatorTest&) {}, kDetached},
        {"attached and the shell's", [](AppShellCoordinatorTest& t) { t.attach(); }, "passed"},
        {"the shell moved to another point",
         [](AppShellCoordinatorTest& t) {
             t.attach();
             t.provider->present = coordinatorTestSession(3, "point-2");
         },
         kChanged},
        {"disposed",
         [](AppShellCoordinatorTest& t) {
             t.attach();
             static_cast<void>(t.coordinator->dispose());
         },
         kDisposed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.before(*this);
        EXPECT_EQ(coordinatorOutcomeOf([&] { coordinator->beginCoordinatorOperationTicket(); }), row.outcome);
    }
}

QCoro::Task<int> coordinatorAwaitedAction(Completion<void> gate, int* runs, bool fails) {
    ++*runs;
    co_await gate;
    if (fails) throw StateError("action failed");
    co_return 42;
}

TEST_F(AppShellCoordinatorTest, AGuardedOperationWithoutSessionNeverRuns) {
    int runs = 0;
    Completion<void> gate;
    gate.setValue();
    std::function<QCoro::Task<int>()> action = [gate, &runs] { return coordinatorAwaitedAction(gate, &runs, false); };
    EXPECT_EQ(coordinatorOutcomeOf([&] { runTask(runGuardedPilotOperation<int>(coordinator, action)); }), kDetached);
    EXPECT_EQ(runs, 0);
}

// The check after the action replaces its outcome, success or failure.
TEST_F(AppShellCoordinatorTest, AGuardedOperationDropsItsOutcomeWhenTheSessionMovedMeanwhile) {
    struct Row {
        const char* name;
        bool actionFails;
        bool signOutMeanwhile;
        std::string outcome;
    };
    const std::vector<Row> rows = {
        {"success kept", false, false, "42"},
        {"failure passed on", true, false, "Error: action failed"},
        {"success dropped", false, true, kStale},
        {"failure replaced", true, true, kStale},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        attach();
        int runs = 0;
        Completion<void> gate;
        const bool fails = row.actionFails;
        std::function<QCoro::Task<int>()> action = [gate, &runs, fails] {
            return coordinatorAwaitedAction(gate, &runs, fails);
        };
        StartedTask<int> started(runGuardedPilotOperation<int>(coordinator, action));
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(started.done());
        if (row.signOutMeanwhile) static_cast<void>(coordinator->refreshPilotCoordinator());
        gate.setValue();
        ASSERT_TRUE(started.done());
        std::string outcome;
        try {
            outcome = std::to_string(started.result());
        } catch (const NurvV3ClientPilotAppShellException& error) {
            outcome = error.code() + " | " + error.what();
        } catch (const StateError& error) {
            outcome = std::string("Error: ") + error.what();
        }
        EXPECT_EQ(outcome, row.outcome);
    }
}

TEST_F(AppShellCoordinatorTest, AHostChangePublishesOrRefreshesAsTheShellsSessionSays) {
    int published = 0;
    coordinator->addListener([&published] { ++published; });
    attach();
    EXPECT_EQ(published, 1);

    // Same session: the new status is published.
    host->publishStatus(readyOnlinePilotStatus());
    EXPECT_EQ(published, 2);
    EXPECT_EQ(coordinator->snapshot().status, readyOnlinePilotStatus());
    EXPECT_EQ(coordinator->snapshot().generation, 0);

    // The shell moved on: the coordinator refreshes instead.
    provider->present = coordinatorTestSession(3, "point-2");
    host->publishStatus(initialClientPilotStatus());
    EXPECT_EQ(coordinator->generation(), 1);
    EXPECT_FALSE(coordinator->attachedSession().has_value());
    EXPECT_EQ(coordinator->snapshot().generation, 1);
    EXPECT_FALSE(coordinator->snapshot().session.has_value());

    // A failing provider refreshes too.
    attach();
    provider->fails = true;
    host->publishStatus(readyOnlinePilotStatus());
    EXPECT_EQ(coordinator->generation(), 2);
    EXPECT_FALSE(coordinator->attachedSession().has_value());

    // Without a session nobody asks the provider.
    const int calls = provider->calls;
    host->publishStatus(initialClientPilotStatus());
    EXPECT_EQ(provider->calls, calls);
    EXPECT_EQ(coordinator->snapshot().status, initialClientPilotStatus());
}

// The detach's own notifications arrive while the coordinator evaluates and
// are ignored: one snapshot, after the detach, with the detached status.
TEST_F(AppShellCoordinatorTest, ARefreshPublishesOnceAfterTheHostsDetach) {
    ClientPilotRuntimeHostInputs inputs = shellClientPilotRuntimeHostInputs();
    inputs.consentKeyring = std::map<std::string, std::string>{};
    host = ClientPilotRuntimeHost::create(inputs);
    coordinator = AppShellCoordinator::create(host, [state = provider]() { return state->present; });
    attach();
    host->publishStatus(readyOnlinePilotStatus());
    std::vector<CoordinatorSnapshot> published;
    coordinator->addListener([&] { published.push_back(coordinator->snapshot()); });
    runTask(coordinator->refreshPilotCoordinator());
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].generation, 1);
    EXPECT_FALSE(published[0].session.has_value());
    EXPECT_EQ(published[0].status.readiness, ClientPilotReadiness::detached);
    EXPECT_EQ(published[0].status.reason, "contextDetached");
    EXPECT_EQ(host->lifecycleGeneration(), 1);
}

TEST_F(AppShellCoordinatorTest, DisposeIsOnceAndDisposesTheHost) {
    int published = 0;
    coordinator->addListener([&published] { ++published; });
    attach();
    runTask(coordinator->dispose());
    EXPECT_TRUE(coordinator->disposed());
    EXPECT_TRUE(host->disposed());
    EXPECT_EQ(coordinator->generation(), 1);
    runTask(coordinator->dispose());
    EXPECT_EQ(coordinator->generation(), 1);
    // Nothing more is published or attached.
    coordinator->publishCoordinatorSnapshot();
    coordinator->attachHostSession(coordinatorTestSession());
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(coordinator->attachedSession().has_value());
}

}  // namespace
}  // namespace nurv::testing
