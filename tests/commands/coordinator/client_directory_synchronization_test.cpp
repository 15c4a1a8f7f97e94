#include "commands/coordinator/client_directory_synchronization.h"

#include "commands/coordinator/pilot_failure_reason.h"
#include "coordinator_fixture.h"
#include "core/async/async_completion.h"
#include "core/errors/errors_http.h"
#include "core/errors/errors_pilot.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

QCoro::Task<void> syncTestDrain(Completion<void> release, int* runs, std::exception_ptr failure,
                                std::function<void()> during) {
    ++*runs;
    co_await release;
    if (during) during();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> chainTestStep(Completion<void> gate, std::vector<std::string>* log, std::string name, bool fail) {
    log->push_back(name + ":start");
    co_await gate;
    log->push_back(name + ":end");
    if (fail) throw StateError("refused");
}

class DirectorySynchronizationTest : public CoordinatorTest {
public:
    void SetUp() override {
        CoordinatorTest::SetUp();
        runs = 0;
        release = Completion<void>();
        failure = nullptr;
        during = nullptr;
        runtime = std::make_shared<ClientPilotAttachedRuntime>();
        runtime->hasBootstrapResult = true;
        ASSERT_TRUE(host->attachRuntime(runtime));
        host->publishStatus(readyOnlinePilotStatus());
    }

    DirectoryBootstrapDrain drain() {
        return [this](std::shared_ptr<ClientPilotAttachedRuntime>, std::optional<std::int64_t>) {
            return syncTestDrain(release, &runs, failure, during);
        };
    }

    std::shared_ptr<ClientPilotAttachedRuntime> runtime;
    Completion<void> release;
    int runs = 0;
    std::exception_ptr failure;
    std::function<void()> during;
};

TEST_F(DirectorySynchronizationTest, AnUnauthorizedPilotClientRaisesBeforeItsCallRuns) {
    struct Row {
        const char* name;
        bool hasBootstrapResult;
        bool withDrain;
    };
    for (const Row& row :
         {Row{"no bootstrap result", false, true}, Row{"no client call", true, false}, Row{"neither", false, false}}) {
        SCOPED_TRACE(row.name);
        runs = 0;
        runtime->hasBootstrapResult = row.hasBootstrapResult;
        StartedTask<void> call(
            requireAuthorizedPilotClient(runtime, row.withDrain ? drain() : DirectoryBootstrapDrain()));
        spinPending();
        ASSERT_TRUE(call.done());
        std::string outcome = "passed";
        try {
            call.result();
        } catch (const StateError& error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, "NURV v3 client pilot is not authorized.");
        EXPECT_EQ(runs, 0);
        EXPECT_FALSE(runtime->clientChain.busy(""));
    }
}

TEST_F(DirectorySynchronizationTest, PilotClientCallsRunInTurnOnItsChainEvenAfterAFailure) {
    std::vector<std::string> log;
    Completion<void> firstGate;
    Completion<void> open;
    open.setValue();
    DirectoryBootstrapDrain failing = [&log, firstGate](std::shared_ptr<ClientPilotAttachedRuntime>,
                                                        std::optional<std::int64_t>) {
        return chainTestStep(firstGate, &log, "first", true);
    };
    DirectoryBootstrapDrain next = [&log, open](std::shared_ptr<ClientPilotAttachedRuntime>,
                                                std::optional<std::int64_t>) {
        return chainTestStep(open, &log, "second", false);
    };
    StartedTask<void> first(requireAuthorizedPilotClient(runtime, failing));
    StartedTask<void> second(requireAuthorizedPilotClient(runtime, next));
    EXPECT_EQ(log, (std::vector<std::string>{"first:start"}));
    EXPECT_FALSE(second.done());

    firstGate.setValue();
    spinPending();
    EXPECT_EQ(log, (std::vector<std::string>{"first:start", "first:end", "second:start", "second:end"}));
    ASSERT_TRUE(first.done());
    ASSERT_TRUE(second.done());
    EXPECT_THROW(first.result(), StateError);
    EXPECT_NO_THROW(second.result());
    EXPECT_FALSE(runtime->clientChain.busy(""));
}

TEST_F(DirectorySynchronizationTest, RequestsWhileOneRunsShareIt) {
    StartedTask<void> first(synchronizeClientDirectoryOnce(host, drain()));
    StartedTask<void> second(synchronizeClientDirectoryOnce(host, drain()));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(host->directorySnapshot().reason, "directorySynchronizationInProgress");
    ASSERT_TRUE(runtime->pendingDirectorySynchronisation.has_value());
    release.setValue();
    EXPECT_TRUE(first.done());
    EXPECT_TRUE(second.done());
    EXPECT_FALSE(runtime->pendingDirectorySynchronisation.has_value());
    // The next request starts a new one.
    runTask(synchronizeClientDirectoryOnce(host, drain()));
    EXPECT_EQ(runs, 2);
}

TEST_F(DirectorySynchronizationTest, NothingRunsWithoutAReadyRuntime) {
    struct Row {
        const char* name;
        std::function<void(DirectorySynchronizationTest&)> prepare;
    };
    const std::vector<Row> rows = {
        {"not online-ready",
         [](DirectorySynchronizationTest& t) { t.host->publishStatus(initialClientPilotStatus()); }},
        {"host disposed", [](DirectorySynchronizationTest& t) { runTask(t.host->dispose()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.prepare(*this);
        runTask(synchronizeClientDirectoryOnce(host, drain()));
        EXPECT_EQ(runs, 0);
    }
}

// What a failed synchronisation leaves: its waiters get the error, and the
// status turns drainOnly with the failure's reason unless it is tolerated.
TEST_F(DirectorySynchronizationTest, AFailureLeavesDrainOnlyWithItsReasonUnlessTolerated) {
    struct Row {
        const char* name;
        std::exception_ptr failure;
        bool hasBootstrapResult;
        std::optional<std::int64_t> loginGeneration;
        ClientPilotReadiness readiness;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"coded pipeline error", std::make_exception_ptr(NurvV3PilotDatabaseException("change_head_regression", "x")),
         true, 3, ClientPilotReadiness::drainOnly, "change_head_regression"},
        {"HTTP 401", std::make_exception_ptr(ApiHttpError(401, "{}")), true, 3, ClientPilotReadiness::drainOnly,
         "onlineAuthorizationRejected"},
        {"no bootstrap result", nullptr, false, 3, ClientPilotReadiness::drainOnly, "onlineAuthorizationFailed"},
        {"offline window open: kept", std::make_exception_ptr(ApiOfflineError()), true, 3,
         ClientPilotReadiness::readyOnline, "ready"},
        {"gateway time-out: kept", std::make_exception_ptr(ApiHttpError(504, "")), true, 3,
         ClientPilotReadiness::readyOnline, "ready"},
        {"login generation required without one: kept",
         std::make_exception_ptr(NurvV3PilotDatabaseException("directory_login_generation_required", "x")), true,
         std::nullopt, ClientPilotReadiness::readyOnline, "ready"},
        {"login generation required with one",
         std::make_exception_ptr(NurvV3PilotDatabaseException("directory_login_generation_required", "x")), true, 3,
         ClientPilotReadiness::drainOnly, "directory_login_generation_required"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        runtime->hasBootstrapResult = row.hasBootstrapResult;
        runtime->directoryLoginGeneration = row.loginGeneration;
        failure = row.failure;
        release.setValue();
        std::string outcome;
        try {
            runTask(synchronizeClientDirectoryOnce(host, drain()));
            outcome = "passed";
        } catch (const std::exception& error) {
            outcome = error.what();
        }
        EXPECT_NE(outcome, "passed");
        if (!row.hasBootstrapResult) {
            EXPECT_EQ(outcome, "NURV v3 client pilot is not authorized.");
        }
        EXPECT_EQ(host->status().readiness, row.readiness);
        EXPECT_EQ(host->status().reason, row.reason);
        EXPECT_TRUE(host->status().onlineReady);
        EXPECT_EQ(host->directorySnapshot().reason, "directorySynchronizationInProgress");
    }
}

// A synchronisation whose host moved on meanwhile changes nothing and gives
// its waiters nothing.
TEST_F(DirectorySynchronizationTest, ALateOutcomeOfAReplacedRuntimeIsDropped) {
    failure = std::make_exception_ptr(NurvV3PilotDatabaseException("change_head_regression", "x"));
    auto replacement = std::make_shared<ClientPilotAttachedRuntime>();
    std::shared_ptr<ClientPilotRuntimeHost> target = host;
    during = [target, replacement] { EXPECT_TRUE(target->attachRuntime(replacement)); };
    StartedTask<void> started(synchronizeClientDirectoryOnce(host, drain()));
    release.setValue();
    ASSERT_TRUE(started.done());
    EXPECT_NO_THROW(started.result());
    EXPECT_EQ(host->status(), readyOnlinePilotStatus());
}

TEST(PilotFailureReasonTest, ClassifiesFailuresFirstMatchFirst) {
    struct Row {
        const char* name;
        std::exception_ptr error;
        std::string reason;
        bool transient;
        bool retryable;
    };
    const auto wrap = [](std::exception_ptr inner) {
        return std::make_exception_ptr(NurvV3ClientPilotMutationException("runtime_wrapper", "wrapped", inner));
    };
    const std::vector<Row> rows = {
        {"time-out", std::make_exception_ptr(HttpTimeoutError("timed out", std::chrono::seconds(25))),
         "offlineRestartUnsupported", true, true},
        {"socket", std::make_exception_ptr(HttpSocketError("refused")), "offlineRestartUnsupported", true, true},
        {"body cut", std::make_exception_ptr(HttpClientError("Connection closed before full body was received")),
         "offlineRestartUnsupported", true, true},
        {"while receiving", std::make_exception_ptr(HttpClientError("Connection closed while receiving data")),
         "offlineRestartUnsupported", true, true},
        {"other client error", std::make_exception_ptr(HttpClientError("Proxy refused")), "onlineAuthorizationFailed",
         false, false},
        {"HTTP 502", std::make_exception_ptr(ApiHttpError(502, "")), "offlineRestartUnsupported", true, true},
        {"HTTP 503 from the v3 server", std::make_exception_ptr(V3ServerProblem(503, "busy", "busy")),
         "offlineRestartUnsupported", true, true},
        {"HTTP 500", std::make_exception_ptr(ApiHttpError(500, "")), "onlineAuthorizationFailed", false, false},
        {"HTTP 401", std::make_exception_ptr(ApiHttpError(401, "")), "onlineAuthorizationRejected", false, false},
        {"v3 refusal", std::make_exception_ptr(V3ServerProblem(409, "grant_revoked", "grant")), "grant_revoked", false,
         false},
        {"pipeline problem", std::make_exception_ptr(NurvV3PilotDatabaseException("ack_cursor_not_applied", "x")),
         "ack_cursor_not_applied", false, false},
        {"wrapped socket", wrap(std::make_exception_ptr(HttpSocketError("reset"))), "offlineRestartUnsupported", true,
         true},
        {"wrapped other", wrap(std::make_exception_ptr(StateError("x"))), "runtime_wrapper", false, false},
        {"wrapped offline", wrap(std::make_exception_ptr(ApiOfflineError())), "runtime_wrapper", false, true},
        {"offline window", std::make_exception_ptr(ApiOfflineError()), "onlineAuthorizationFailed", false, true},
        {"contract format", std::make_exception_ptr(ContractFormatError("bad")), "onlineProtocolInvalid", false, false},
        {"argument", std::make_exception_ptr(ArgumentError("bad")), "onlineProtocolInvalid", false, false},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), "onlineAuthorizationFailed", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pilotFailureReason(row.error), row.reason);
        EXPECT_EQ(isTransientNetworkFailure(row.error), row.transient);
        EXPECT_EQ(isRetryableDirectoryFailure(row.error), row.retryable);
    }
}

}  // namespace
}  // namespace nurv::testing
