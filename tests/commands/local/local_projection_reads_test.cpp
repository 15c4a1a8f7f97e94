// The local projection reads once a scope provider yields scopes: over a
// seeded pilot file and a host whose context and status the test steers,
// the scope check at the end of each read, the client ids the listing
// takes from the "client" shadows, the holder closed on every path, and
// what the shell's refresh stores from a read that succeeds.

#include "commands/local/local_projection_reads.h"
#include "commands/local/local_projection_refresh.h"

#include "commands/host/host_context.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "../coordinator/coordinator_fixture.h"
#include "../host/host_fixtures.h"
#include "../pilot_seed_fixture.h"
#include "support/settle_task.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Shared between the test and the host's context provider, so a change made after the host exists
// is seen the next time the provider is asked. An empty context means nobody is signed in; `fails`
// makes the provider throw.
struct SteeredContext {
    std::optional<ClientPilotHostContext> context = hostValidContext();
    bool fails = false;
};

// Takes the shared pointer by value, which keeps the steered state alive in the coroutine for as
// long as the task exists. The exception is delivered through the task and not thrown at the call.
QCoro::Task<std::optional<ClientPilotHostContext>> steeredHostContext(std::shared_ptr<SteeredContext> steered) {
    if (steered->fails) throw StateError("context source broke");
    // A copy: the task's result is moved out of what it returns.
    std::optional<ClientPilotHostContext> current = steered->context;
    co_return current;
}

class LocalProjectionReadsTest : public PilotSeedTest {
public:
    using PilotSeedTest::clock;
    void SetUp() override {
        PilotSeedTest::SetUp();
        freshHost();
    }
    // A new host and coordinator over the current file, with a session
    // attached and the reads' inputs built anew.
    void freshHost() {
        // A new object, not a reset one: an earlier host keeps the context its provider captured,
        // and what a previous row changed can't reach the new host.
        context = std::make_shared<SteeredContext>();
        // Emptied so that the tests can count the holders made since this call.
        holders.clear();
        // Also leaves stateRows unset; a test that reads client states supplies its own body, and
        // one row checks what happens without it.
        reads = LocalProjectionReadInputs{};
        ClientPilotRuntimeHostInputs inputs = shellClientPilotRuntimeHostInputs();
        // A local copy for the lambda to capture. Capturing the member through `this` would make
        // an old host follow whichever context the fixture holds at the moment.
        std::shared_ptr<SteeredContext> steered = context;
        inputs.contextProvider = [steered] { return steeredHostContext(steered); };
        host = ClientPilotRuntimeHost::create(std::move(inputs));
        ClientPilotStatus status = readyOnlinePilotStatus();
        // The published organization and device must equal those in scopeNow, otherwise the scope
        // check would fail before a test has changed anything.
        status.organizationId = kPilotOrg;
        status.deviceId = kPilotDevice;
        host->publishStatus(status);
        const CoordinatorHostSession session = coordinatorTestSession();
        coordinator =
            AppShellCoordinator::create(host, [session]() -> std::optional<CoordinatorHostSession> { return session; });
        coordinator->attachHostSession(session);

        reads.host = host;
        reads.scopeProvider = [this] { return scopeNow(); };
        // Keeps a second reference to each database holder, so the test can still ask after the
        // read whether its connection was closed.
        reads.holderFactory = [this] {
            holders.push_back(std::make_shared<ClientPilotDatabase>(optionsFor(file)));
            return holders.back();
        };
    }

    // The scope of the seeded organization and device at the host's counters.
    LocalRuntimeReadScope scopeNow() const {
        // Takes the host's counters at the moment of the call and a freshly built valid context,
        // not the steered one. Later changes to the host or to the steered context therefore show
        // up as differences from this scope.
        LocalRuntimeReadScope scope;
        scope.sessionEpoch = host->sessionEpoch();
        scope.runtimeGeneration = host->lifecycleGeneration();
        scope.organizationId = kPilotOrg;
        scope.deviceId = kPilotDevice;
        scope.hostContext = hostValidContext();
        return scope;
    }
    // "<code>: <message>" of the coded failure, or "done".
    template <typename T>
    std::string outcomeOf(QCoro::Task<T> task) {
        // Catches coded problems of any kind, so the mapped read failures and the host's own
        // failures can be compared as text in one way. An uncoded exception escapes and fails the
        // test.
        try {
            static_cast<void>(settleOnClock(clock, std::move(task)));
            return "done";
        } catch (const CodedProblem& problem) {
            return problem.code() + ": " + problem.message();
        }
    }
    // Runs the refresh chain until its newest refresh has ended.
    void settleChain(LocalProjectionRefresh& refresh) {
        // The refresh in flight is fetched again on each turn, because a running refresh may be
        // followed by another. The loop ends when there is none or the latest one is done.
        while (refresh.refreshInFlight() && !refresh.refreshInFlight()->isDone())
            settleOnClock(clock, refresh.refreshInFlight()->wait());
    }
    // Also true when no holder was made, so tests that expect one check the list as well.
    bool everyHolderClosed() const {
        for (const std::shared_ptr<ClientPilotDatabase>& holder : holders)
            if (holder->hasCachedConnection()) return false;
        return true;
    }
    void command(const std::string& operationId, std::int64_t sequence) {
        SeedCommand seeded;
        seeded.operationId = operationId;
        seeded.sequence = sequence;
        seed->command(seeded);
    }

    std::shared_ptr<SteeredContext> context = std::make_shared<SteeredContext>();
    std::shared_ptr<ClientPilotRuntimeHost> host;
    std::shared_ptr<AppShellCoordinator> coordinator;
    LocalProjectionReadInputs reads;
    std::vector<std::shared_ptr<ClientPilotDatabase>> holders;
};

// The least a state needs here: the seeded scope, a client id and one default view. The tests
// recognize a state by its client id.
LocalClientState localStateOf(const std::string& clientId) {
    LocalClientState state;
    state.organizationId = kPilotOrg;
    state.deviceId = kPilotDevice;
    state.clientId = clientId;
    state.views.emplace_back();
    return state;
}

TEST_F(LocalProjectionReadsTest, TheScopeCheckFailsForEachChangeOfTheHost) {
    // The two messages tell which comparison failed: a disposed host or another runtime generation
    // gives the first, another session epoch or a status for another organization or device gives
    // the second.
    const std::string kBefore =
        "runtime_read_scope_changed: Host context changed before the v3 local projection read completed.";
    const std::string kDuring =
        "runtime_read_scope_changed: Runtime scope changed during the v3 local projection read.";
    struct Row {
        const char* name;
        // Runs between taking the scope and checking it. It may change the host, or the scope
        // itself, which looks the same to the check as a host that has moved on. A null function
        // leaves both alone.
        std::function<void(LocalProjectionReadsTest&, LocalRuntimeReadScope&)> change;
        std::string outcome;
    };
    const Row rows[] = {
        {"unchanged", nullptr, "done"},
        {"host disposed",
         [](LocalProjectionReadsTest& t, LocalRuntimeReadScope&) { settleOnClock(t.clock, t.host->dispose()); },
         kBefore},
        {"another generation", [](LocalProjectionReadsTest&, LocalRuntimeReadScope& s) { ++s.runtimeGeneration; },
         kBefore},
        {"another epoch", [](LocalProjectionReadsTest&, LocalRuntimeReadScope& s) { ++s.sessionEpoch; }, kDuring},
        {"status of another organization",
         [](LocalProjectionReadsTest& t, LocalRuntimeReadScope&) {
             ClientPilotStatus status = t.host->status();
             status.organizationId = pilotTestUuid(70);
             t.host->publishStatus(status);
         },
         kDuring},
        {"status of another device",
         [](LocalProjectionReadsTest& t, LocalRuntimeReadScope&) {
             ClientPilotStatus status = t.host->status();
             status.deviceId = std::nullopt;
             t.host->publishStatus(status);
         },
         kDuring},
        {"another user signed in",
         [](LocalProjectionReadsTest& t, LocalRuntimeReadScope&) { t.context->context->userId = kHostOtherUserId; },
         "contextChanged: "},
        {"nobody signed in", [](LocalProjectionReadsTest& t, LocalRuntimeReadScope&) { t.context->context.reset(); },
         "contextChanged: "},
        {"context source broke", [](LocalProjectionReadsTest& t, LocalRuntimeReadScope&) { t.context->fails = true; },
         "contextProviderFailed: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new host per row, since changes such as dispose would otherwise carry over into the
        // next one.
        freshHost();
        LocalRuntimeReadScope scope = scopeNow();
        // The scope has to be taken before the change; taken afterwards, it would already agree
        // with the changed status. The test for null is needed because calling an empty
        // std::function throws.
        if (row.change) row.change(*this, scope);
        EXPECT_EQ(outcomeOf(ensureRuntimeReadScopeUnchanged(host, scope)), row.outcome);
    }
}

TEST_F(LocalProjectionReadsTest, EntryIdsComeFromClientShadowsOfThisDeviceInCommandOrder) {
    const std::string first = pilotTestUuid(11);
    const std::string second = pilotTestUuid(12);
    command(first, 1);
    command(second, 2);
    // Stored in an order unlike the expected one. The id with spaces around it hangs on the
    // command with sequence 1 and comes first, trimmed; 901 and 902 share sequence 2 and are then
    // ordered by id, although 902 was stored earlier. The "client_blacklist" shadow and the one of
    // another organization are left out.
    seed->shadow(kPilotOrg, "client", pilotTestUuid(902), second);
    seed->shadow(kPilotOrg, "client", pilotTestUuid(901), second);
    seed->shadow(kPilotOrg, "client", "  " + std::string("00000000-0000-4000-8000-000000000903") + " ", first);
    seed->shadow(kPilotOrg, "client_blacklist", pilotTestUuid(904), first);
    seed->shadow(pilotTestUuid(70), "client", pilotTestUuid(905), first);
    EXPECT_EQ(readLocalClientEntryIds(*db, kPilotOrg, kPilotDevice),
              (std::vector<std::string>{pilotTestUuid(903), pilotTestUuid(901), pilotTestUuid(902)}));
    // Another device's scope finds none of them.
    EXPECT_TRUE(readLocalClientEntryIds(*db, kPilotOrg, pilotTestUuid(71)).empty());
}

TEST_F(LocalProjectionReadsTest, AMalformedOrForeignEntryIdFailsTheListing) {
    struct Row {
        const char* entityId;
        std::string outcome;
    };
    // The third id has the length and dashes of a UUID but zeros where the version and variant
    // digits stand, and is refused. The last one differs from it in just those two groups and
    // passes, so its failure comes from the next step.
    const Row rows[] = {
        {"", "runtime_local_projection_malformed: entity_id must be a non-empty string."},
        {"client-7", "runtime_read_client_id_invalid: The v3 local read requires one canonical client identity."},
        {"00000000-0000-0000-0000-000000000001",
         "runtime_read_client_id_invalid: The v3 local read requires one canonical client identity."},
        // A canonical id reaches the per-client read, which this client has not.
        {"00000000-0000-4000-8000-000000000001", "runtime_read_unavailable: NURV v3 local projection is unavailable."},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entityId);
        reseed("listing-" + std::to_string(++n) + ".db");
        // After reseed, so that the new host and its read inputs belong to the new file.
        freshHost();
        command(pilotTestUuid(11), 1);
        seed->shadow(kPilotOrg, "client", row.entityId, pilotTestUuid(11));
        EXPECT_EQ(outcomeOf(listLocalClientEntries(coordinator, reads)), row.outcome);
        // Without this the next check would also pass if the read had failed before opening a
        // database.
        ASSERT_FALSE(holders.empty());
        EXPECT_TRUE(everyHolderClosed());
    }
}

TEST_F(LocalProjectionReadsTest, ReadsWithoutEntriesSucceedAndCloseTheirHolder) {
    command(pilotTestUuid(11), 1);
    seed->shadow(kPilotOrg, "client_blacklist", pilotTestUuid(904), pilotTestUuid(11));
    // A blacklist shadow is no client entry, so no per-client read is attempted and the listing
    // ends empty instead of failing as unavailable.
    EXPECT_TRUE(settleOnClock(clock, listLocalClientEntries(coordinator, reads)).empty());
    std::vector<std::string> asked;
    reads.stateRows = [&asked](SqliteDatabase&, const std::string& organizationId, const std::string& deviceId) {
        asked.push_back(organizationId + "/" + deviceId);
        return std::vector<LocalClientState>{localStateOf(pilotTestUuid(901))};
    };
    const std::vector<LocalClientState> states = settleOnClock(clock, readLocalClientStates(coordinator, reads));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.front().clientId, pilotTestUuid(901));
    EXPECT_EQ(asked, std::vector<std::string>{std::string(kPilotOrg) + "/" + kPilotDevice});
    // One holder for the listing and one for the state read: the reads don't share a connection.
    EXPECT_EQ(holders.size(), 2u);
    EXPECT_TRUE(everyHolderClosed());
}

TEST_F(LocalProjectionReadsTest, AStateReadFailureIsMappedAndTheHolderStillCloses) {
    struct Row {
        const char* name;
        // Gets the fixture so that a body can change the host while the read is running.
        std::function<std::vector<LocalClientState>(LocalProjectionReadsTest&)> body;
        std::string outcome;
    };
    // Uncoded errors are turned into fixed codes and their own text "x" doesn't appear, while an
    // already coded problem keeps its code and message. In the last row the body returns a good
    // list, and the read still fails because the scope is checked again afterwards.
    const Row rows[] = {
        {"unset body", nullptr, "runtime_read_unavailable: NURV v3 local projection is unavailable."},
        {"format error", [](LocalProjectionReadsTest&) -> std::vector<LocalClientState> { throw FormatError("x"); },
         "runtime_mutation_input_invalid: Typed mutation input failed frozen-contract validation."},
        {"state error", [](LocalProjectionReadsTest&) -> std::vector<LocalClientState> { throw StateError("x"); },
         "runtime_mutation_failed: Typed runtime mutation failed closed."},
        {"pilot problem",
         [](LocalProjectionReadsTest&) -> std::vector<LocalClientState> {
             throw PilotProblem("uuid_invalid", "operationId is not a canonical UUID.");
         },
         "uuid_invalid: operationId is not a canonical UUID."},
        {"scope moved during the read",
         [](LocalProjectionReadsTest& t) {
             ClientPilotStatus status = t.host->status();
             status.organizationId = pilotTestUuid(70);
             t.host->publishStatus(status);
             return std::vector<LocalClientState>{localStateOf(pilotTestUuid(901))};
         },
         "runtime_read_scope_changed: Runtime scope changed during the v3 local projection read."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshHost();
        if (row.body) {
            reads.stateRows = [this, body = row.body](SqliteDatabase&, const std::string&, const std::string&) {
                return body(*this);
            };
        }
        EXPECT_EQ(outcomeOf(readLocalClientStates(coordinator, reads)), row.outcome);
        ASSERT_EQ(holders.size(), 1u);
        EXPECT_TRUE(everyHolderClosed());
    }
}

TEST_F(LocalProjectionReadsTest, WithoutAnAttachedSessionNoReadStarts) {
    // After this call the coordinator has no attached session. The listing stops on that before it
    // asks for a holder, hence the empty list below.
    settleOnClock(clock, coordinator->refreshPilotCoordinator());
    EXPECT_EQ(outcomeOf(listLocalClientEntries(coordinator, reads)),
              "host_session_detached: No AppShell session is attached to the NURV v3 runtime.");
    EXPECT_TRUE(holders.empty());
}

// Keeps the stored states and counts the stores separately, because storing an equal list a second
// time wouldn't show in the list itself.
class RecordingProjectionShell final : public LocalProjectionShell {
public:
    std::vector<std::string> log;
    std::vector<LocalClientState> states;
    int stores = 0;
    bool signedIn() const override { return true; }
    std::optional<CoordinatorHostSession> currentHostSession() const override { return std::nullopt; }
    void storeLocalProjection(std::vector<LocalClientEntry>, std::vector<LocalClientState> newStates) override {
        ++stores;
        states = std::move(newStates);
    }
    void requestRebuild() override {}
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
};

TEST_F(LocalProjectionReadsTest, OnlyTheNewestRefreshStoresAndAFailedOneKeepsTheLists) {
    RecordingProjectionShell shell;
    LocalProjectionRefreshInputs inputs;
    inputs.shell = &shell;
    inputs.coordinator = coordinator;
    inputs.clock = &clock;
    // A copy, so stateRows is set on it afterwards and not on the fixture's inputs. The copied
    // holderFactory still adds to the fixture's holders, which the last line checks.
    inputs.reads = reads;
    int bodies = 0;
    // Declared before the body that captures it by reference, and assigned before the first
    // refresh is scheduled, so the body finds it set when it runs.
    std::shared_ptr<LocalProjectionRefresh> refresh;
    // The first read sees a newer refresh scheduled while it runs; the
    // second stores; the third fails.
    inputs.reads.stateRows = [&](SqliteDatabase&, const std::string&, const std::string&) {
        ++bodies;
        if (bodies == 1) refresh->scheduleLocalProjectionRefresh();
        if (bodies == 3) throw StateError("disk full");
        // The client id tells which run produced the state: 901 for the first body and 902 for the
        // second.
        return std::vector<LocalClientState>{localStateOf(pilotTestUuid(900 + bodies))};
    };
    refresh = LocalProjectionRefresh::create(std::move(inputs));
    refresh->scheduleLocalProjectionRefresh();
    settleChain(*refresh);
    // Two refreshes were scheduled, one by the test and one from inside the first body. Both
    // bodies ran, but the first result was outdated by the time it was ready and was dropped
    // without a log line; 902 is what got stored.
    EXPECT_EQ(refresh->refreshGeneration(), 2);
    EXPECT_EQ(bodies, 2);
    EXPECT_EQ(shell.stores, 1);
    ASSERT_EQ(shell.states.size(), 1u);
    EXPECT_EQ(shell.states.front().clientId, pilotTestUuid(902));
    EXPECT_TRUE(shell.log.empty());

    // The third body throws. The store count stays at 1 and the shell keeps 902 from the earlier
    // refresh; the failure appears as one log line with the mapped code, without the text "disk
    // full".
    refresh->scheduleLocalProjectionRefresh();
    settleChain(*refresh);
    EXPECT_EQ(bodies, 3);
    EXPECT_EQ(shell.stores, 1);
    ASSERT_EQ(shell.states.size(), 1u);
    EXPECT_EQ(shell.states.front().clientId, pilotTestUuid(902));
    EXPECT_EQ(shell.log, std::vector<std::string>{"nurv_v3:client_pilot local_projection_refresh_failed "
                                                  "error=NurvV3ClientPilotMutationException(runtime_mutation_failed): "
                                                  "Typed runtime mutation failed closed."});
    refresh->detach();
    EXPECT_TRUE(everyHolderClosed());
}

}  // namespace
}  // namespace nurv::testing
