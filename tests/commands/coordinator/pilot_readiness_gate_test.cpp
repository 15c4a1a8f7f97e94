/*
 * Drives the pilot readiness gate to its end and compares what it leaves behind: log lines, the
 * shell's clientDirectoryGeneration, recorded drain steps, the host's status and the count of
 * nested drains. The fixture supplies a shell on login 3, and hooks stand in for the drains, so a
 * test decides when a drain ends, fails or changes the state under the gate. The later tests call
 * client directory activation directly and go through the step installed on the shell. A gate
 * works on the shell it was given, so it has to be made after SetUp has built that shell.
 */
#include "commands/coordinator/pilot_readiness_gate.h"

#include "coordinator_fixture.h"
#include "core/async/async_completion.h"
#include "core/errors/errors_pilot.h"
#include "session/scope/client_directory_watch.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

constexpr const char* kGateNotReadyDisabled =
    "nurv_v3:client_pilot online_authorization_not_ready phase=disabled reason=pilotDisabled";

// Both the completion and the step name are taken by value, because the coroutine frame outlives
// the call that created it. The copied completion still shares its state with the test's handle,
// so setValue there resumes the wait here.
QCoro::Task<void> gateWaitFor(Completion<void> release, std::vector<std::string>* steps, std::string step) {
    steps->push_back(step);
    co_await release;
}

// A free coroutine, so that `during` and the recorder pointer live in its own frame and not in the
// captures of a lambda. The step is recorded before `during` runs, which is why a drain that
// throws still shows "bootstrap 3".
QCoro::Task<void> gateBootstrapStep(std::function<void()> during, std::vector<std::string>* steps,
                                    std::optional<std::int64_t> loginGeneration) {
    steps->push_back("bootstrap " + (loginGeneration ? std::to_string(*loginGeneration) : std::string("none")));
    if (during) during();
    // Makes the function a coroutine: an exception from `during` then reaches the awaiting gate
    // through the task.
    co_return;
}

class PilotReadinessGateTest : public CoordinatorTest {
public:
    void SetUp() override {
        CoordinatorTest::SetUp();
        shell = std::make_unique<SessionShellState>();
        // The same generation as the default coordinatorTestSession and as the login most tests
        // hand to the gate, so a test creates a mismatch by changing one side.
        shell->loginGeneration = 3;
        shell->appendDebugLog = [this](const std::string& line) { log.push_back(line); };
    }

    std::shared_ptr<PilotReadinessGate> makeGate(PilotReadinessHooks hooks = {}) {
        return std::make_shared<PilotReadinessGate>(*shell, coordinator, std::move(hooks));
    }

    // A ready runtime whose bootstrap drain records itself and runs `during`.
    PilotReadinessHooks readyRuntime(std::function<void()> during = {}) {
        // Session, runtime and status are all needed for the ready path. The status is published
        // last, once the host has accepted the runtime.
        attach();
        auto runtime = std::make_shared<ClientPilotAttachedRuntime>();
        runtime->hasBootstrapResult = true;
        runtime->directoryLoginGeneration = 3;
        EXPECT_TRUE(host->attachRuntime(runtime));
        host->publishStatus(readyOnlinePilotStatus());
        PilotReadinessHooks hooks;
        // Points at the fixture's member and not at a copy, so the steps stay readable after the
        // hook has run; clearing the vector between rows keeps the pointer valid.
        std::vector<std::string>* recorded = &steps;
        hooks.bootstrapDrain = [during, recorded](std::shared_ptr<ClientPilotAttachedRuntime>,
                                                  std::optional<std::int64_t> loginGeneration) {
            return gateBootstrapStep(during, recorded, loginGeneration);
        };
        return hooks;
    }

    std::unique_ptr<SessionShellState> shell;
    std::vector<std::string> log;
    std::vector<std::string> steps;
};

// With no hooks and an untouched host the status is still the initial one, phase disabled with
// reason pilotDisabled. The directory generation goes from 0 to 1, and the completer is gone once
// the only gate has left.
TEST_F(PilotReadinessGateTest, ADisabledPilotLogsTheNotReadyLineAndLetsTheDirectoryGo) {
    const std::shared_ptr<PilotReadinessGate> gate = makeGate();
    runTask(awaitPilotReadinessAroundDrain(gate, AuthSession{}, DeviceSession{}, 3));
    EXPECT_EQ(log, (std::vector<std::string>{kGateNotReadyDisabled}));
    EXPECT_EQ(shell->clientDirectoryGeneration, 1);
    EXPECT_EQ(gate->nestedDrains(), 0);
    EXPECT_FALSE(gate->drainCompleter().has_value());
}

// Each row is one registration's gate; the log, whether the client
// directory runtime was let go and what the bootstrap drain saw.
TEST_F(PilotReadinessGateTest, TheGateFollowsThePilotsStatusAndTheShellsLogin) {
    struct Row {
        const char* name;
        // Runs on the freshly set up fixture before the gate is built, changes the state the row
        // is about and returns the hooks for that gate.
        std::function<PilotReadinessHooks(PilotReadinessGateTest&)> prepare;
        std::vector<std::string> log;
        // Expected clientDirectoryGeneration. A new shell starts at 0, so 1 means one release and
        // 0 means the gate left before reaching it.
        std::int64_t detaches;
        std::vector<std::string> steps;
        ClientPilotReadiness readinessAfter;
    };
    const std::vector<Row> rows = {
        {"disabled",
         [](PilotReadinessGateTest&) { return PilotReadinessHooks{}; },
         {kGateNotReadyDisabled},
         1,
         {},
         ClientPilotReadiness::disabled},
        {"ready offline",
         [](PilotReadinessGateTest& t) {
             ClientPilotStatus status = initialClientPilotStatus();
             status.readiness = ClientPilotReadiness::readyOffline;
             status.reason = "offlineGrant";
             t.host->publishStatus(status);
             return PilotReadinessHooks{};
         },
         {"nurv_v3:client_pilot online_authorization_not_ready phase=readyOffline reason=offlineGrant"},
         1,
         {},
         ClientPilotReadiness::readyOffline},
        {"shell unmounted",
         [](PilotReadinessGateTest& t) {
             // An unmounted shell ends the gate quietly: the pilot is just as disabled as in the
             // first row, yet nothing is logged and the directory is not released.
             t.shell->mounted = false;
             return PilotReadinessHooks{};
         },
         {},
         0,
         {},
         ClientPilotReadiness::disabled},
        {"login moved on",
         [](PilotReadinessGateTest& t) {
             // The gate is still started for login 3, so 3 against 4 marks it as belonging to an
             // earlier login.
             t.shell->loginGeneration = 4;
             return PilotReadinessHooks{};
         },
         {},
         0,
         {},
         ClientPilotReadiness::disabled},
        {"ready online: synchronised, then activated",
         [](PilotReadinessGateTest& t) { return t.readyRuntime(); },
         {},
         1,
         {"bootstrap 3"},
         ClientPilotReadiness::readyOnline},
        {"ready online without an attached session",
         [](PilotReadinessGateTest& t) {
             PilotReadinessHooks hooks = t.readyRuntime();
             // Called after the runtime is ready, so the status remains readyOnline while the
             // bootstrap drain is not reached: the steps stay empty. A ready status alone is
             // therefore not enough to drain or activate.
             static_cast<void>(t.coordinator->refreshPilotCoordinator());
             return hooks;
         },
         {},
         0,
         {},
         ClientPilotReadiness::readyOnline},
        {"no longer ready after the drain",
         [](PilotReadinessGateTest& t) {
             ClientPilotRuntimeHost* host = t.host.get();
             // The status changes inside the drain. The check before it still sees readyOnline, so
             // the bootstrap runs; the check after it sees readyOffline and logs
             // post_drain_not_ready instead of online_authorization_not_ready. The directory is
             // still released once.
             return t.readyRuntime([host] {
                 ClientPilotStatus status = readyOnlinePilotStatus();
                 status.readiness = ClientPilotReadiness::readyOffline;
                 status.reason = "offlineGrant";
                 host->publishStatus(status);
             });
         },
         {"nurv_v3:client_pilot post_drain_not_ready phase=readyOffline reason=offlineGrant"},
         1,
         {"bootstrap 3"},
         ClientPilotReadiness::readyOffline},
        {"the drain fails: drainOnly with its code, no activation",
         [](PilotReadinessGateTest& t) {
             // The exception stays inside the gate and turns into host status: readiness
             // drainOnly, with the exception's code as the reason. The directory generation
             // remains 0.
             return t.readyRuntime(
                 [] { throw NurvV3PilotDatabaseException("cash_payout_checkpoint_missing", "No checkpoint."); });
         },
         {},
         0,
         {"bootstrap 3"},
         ClientPilotReadiness::drainOnly},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Gives each row a new host, coordinator and shell. It does not touch the recorded steps
        // and log, so these are cleared by hand.
        SetUp();
        steps.clear();
        log.clear();
        const std::shared_ptr<PilotReadinessGate> gate = makeGate(row.prepare(*this));
        runTask(awaitPilotReadinessAroundDrain(gate, AuthSession{}, DeviceSession{}, 3));
        EXPECT_EQ(log, row.log);
        EXPECT_EQ(shell->clientDirectoryGeneration, row.detaches);
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(host->status().readiness, row.readinessAfter);
        EXPECT_EQ(gate->nestedDrains(), 0);
    }
    // Looks at the host of the last row, so the failing drain has to stay last in the table.
    EXPECT_EQ(host->status().reason, "cash_payout_checkpoint_missing");
}

// Two registrations finishing together share one drain completer, which
// completes only when both gates have left, one of them after a login change.
TEST_F(PilotReadinessGateTest, TwoGatesShareOneCompleterThatCompletesWhenBothLeft) {
    Completion<void> firstDrain;
    Completion<void> secondDrain;
    // Copies of the handles above; completing firstDrain releases whichever gate waits on
    // drains[0].
    std::vector<Completion<void>> drains{firstDrain, secondDrain};
    std::size_t next = 0;
    PilotReadinessHooks hooks;
    std::vector<std::string>* recorded = &steps;
    // The n-th drain to start takes the n-th completion. The vector and the index are captured by
    // reference, so a completion added later is found too, and at() throws if more drains start
    // than were prepared.
    hooks.drainRegisteredDevice = [&drains, &next, recorded](DeviceSession device) {
        return gateWaitFor(drains.at(next++), recorded, "drain " + device.deviceId);
    };
    const std::shared_ptr<PilotReadinessGate> gate = makeGate(hooks);
    DeviceSession first;
    first.deviceId = "a";
    DeviceSession second;
    second.deviceId = "b";
    // Runs until the drain suspends, so the gate is already counted and its completer exists when
    // the next line looks.
    StartedTask<void> gateA(awaitPilotReadinessAroundDrain(gate, AuthSession{}, first, 3));
    ASSERT_TRUE(gate->drainCompleter().has_value());
    // A handle of the test's own, needed because the gate lets go of its completer when the last
    // drain leaves.
    const Completion<void> completer = *gate->drainCompleter();
    StartedTask<void> gateB(awaitPilotReadinessAroundDrain(gate, AuthSession{}, second, 3));
    EXPECT_EQ(gate->nestedDrains(), 2);
    EXPECT_TRUE(gate->drainCompleter()->sameAs(completer));
    EXPECT_EQ(steps, (std::vector<std::string>{"drain a", "drain b"}));

    // Takes the count from 2 to 1. Gate A still matches login 3, so it goes on to its checks and
    // logs the not-ready line, while the completer stays open for gate B.
    firstDrain.setValue();
    ASSERT_TRUE(gateA.done());
    EXPECT_EQ(gate->nestedDrains(), 1);
    EXPECT_FALSE(completer.isDone());
    EXPECT_EQ(log, (std::vector<std::string>{kGateNotReadyDisabled}));

    // The second gate's login is gone: it leaves quietly.
    shell->loginGeneration = 4;
    // Gate B was started for login 3 and the shell is now at 4, so it adds no log line. It must
    // still give back its count, or the shared completer would never finish.
    secondDrain.setValue();
    ASSERT_TRUE(gateB.done());
    EXPECT_EQ(gate->nestedDrains(), 0);
    EXPECT_TRUE(completer.isDone());
    EXPECT_EQ(log.size(), 1u);

    // The next drain gets a completer of its own.
    Completion<void> thirdDrain;
    // Added before gate C starts, since its drain asks for index 2 at once.
    drains.push_back(thirdDrain);
    // Started for login 4, the shell's current one.
    StartedTask<void> gateC(awaitPilotReadinessAroundDrain(gate, AuthSession{}, first, 4));
    ASSERT_TRUE(gate->drainCompleter().has_value());
    EXPECT_FALSE(gate->drainCompleter()->sameAs(completer));
    thirdDrain.setValue();
    EXPECT_TRUE(gateC.done());
}

TEST_F(PilotReadinessGateTest, AFailedStepBeforeTheChecksEndsTheGateWithoutReachingTheCaller) {
    PilotReadinessHooks hooks;
    // The lambda has no co_await or co_return, so it is a plain function and throws at the call
    // itself, before any task exists. The gate has to cover the call as well as the await.
    hooks.reevaluatePayoutPrompt = []() -> QCoro::Task<void> { throw StateError("prompt failed"); };
    const std::shared_ptr<PilotReadinessGate> gate = makeGate(hooks);
    EXPECT_NO_THROW(runTask(awaitPilotReadinessAroundDrain(gate, AuthSession{}, DeviceSession{}, 3)));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(shell->clientDirectoryGeneration, 0);
    // The count is given back on the failure path too.
    EXPECT_EQ(gate->nestedDrains(), 0);
}

// A client directory runtime that cannot be let go.
class GateStuckDirectoryRuntime final : public ClientDirectoryRuntime {
public:
    bool directoryBlocked() const override { return false; }
    std::string reasonCode() const override { return {}; }
    int addStatusListener(std::function<void()>) override { return 1; }
    // Letting the runtime go involves removing its status listener, so this throw is what makes
    // the activation fail; its message comes back in the log line.
    void removeStatusListener(int) override { throw StateError("listener stuck"); }
    QCoro::Task<void> shutDown() override { co_return; }
};

// Unlike the gate, a direct activation passes its error on to the caller after logging it. The
// shell stays at login 3, so activation login 3 is the current one and 2 is an older one.
TEST_F(PilotReadinessGateTest, AFailedActivationIsLoggedAndShownOnlyToTheSameLogin) {
    struct Row {
        const char* name;
        std::int64_t activationLogin;
        bool noticeShown;
    };
    for (const Row& row : std::vector<Row>{{"same login", 3, true}, {"login moved on", 2, false}}) {
        SCOPED_TRACE(row.name);
        SetUp();
        log.clear();
        int rebuilds = 0;
        shell->rebuild = [&rebuilds] { ++rebuilds; };
        // Without an attached runtime there would be no listener to remove and nothing to fail.
        attachClientDirectoryRuntime(*shell, std::make_shared<GateStuckDirectoryRuntime>());
        const std::shared_ptr<PilotReadinessGate> gate = makeGate();
        EXPECT_THROW(
            runTask(activateClientDirectorySerially(gate, AuthSession{}, DeviceSession{}, row.activationLogin)),
            StateError);
        EXPECT_EQ(log,
                  (std::vector<std::string>{"nurv_v3:client_directory activation_failed error=listener stuck stack="}));
        // Compares two booleans, so the row for the older login also proves that the notice was
        // not set.
        EXPECT_EQ(shell->statusNotice == "Каталог клиентов временно недоступен. Данные безопасно скрыты.",
                  row.noticeShown);
        EXPECT_EQ(rebuilds, row.noticeShown ? 1 : 0);
        // The next activation runs after the failed one.
        EXPECT_NO_THROW(runTask(activateClientDirectorySerially(gate, AuthSession{}, DeviceSession{}, 3)));
        // Still the one line of the first attempt: a failure neither blocks the queue nor repeats
        // itself.
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST_F(PilotReadinessGateTest, TheShellsReadinessStepIsTheGate) {
    const std::shared_ptr<PilotReadinessGate> gate = makeGate();
    installPilotReadinessGate(*shell, gate);
    // Stops here if nothing was installed, because calling an empty std::function throws
    // std::bad_function_call.
    ASSERT_TRUE(shell->awaitPilotReadinessAroundDrain);
    // Nothing is awaited: with no hook to suspend on, the gate has finished by the time the call
    // returns. The second call logs again, so a finished gate does not block the next one.
    shell->awaitPilotReadinessAroundDrain(AuthSession{}, DeviceSession{}, 3);
    shell->awaitPilotReadinessAroundDrain(AuthSession{}, DeviceSession{}, 3);
    EXPECT_EQ(log, (std::vector<std::string>{kGateNotReadyDisabled, kGateNotReadyDisabled}));
}

}  // namespace
}  // namespace nurv::testing
