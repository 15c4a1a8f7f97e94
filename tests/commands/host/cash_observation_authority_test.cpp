/*
 * Checks that work on cash observations runs under the binding, context and generation it was
 * started for, and that its result is dropped when these change. Each case starts a host, passes
 * an action with the expected generation, epoch and context, and reduces the result or exception
 * to one string. The second test covers a binding replaced in storage and a session epoch that is
 * out of date.
 */
#include "commands/host/runtime/cash_observation_authority.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "runtime_host_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::runTask;
using testing::runtimeHostContextOf;
using testing::RuntimeHostTest;

using ObservationAction =
    std::function<QCoro::Task<std::string>(ClientPilotDatabase*, ClientPilotRuntimeBinding, ClientPilotHostContext)>;

// What the action saw, then what it does: detach the host, fail, or list
// the outbox.
enum class ObservationStep { answer, detach, fail, list };

// A free coroutine with parameters by value, so its frame owns the host, binding and context
// across a suspension. Only the database stays a plain pointer.
QCoro::Task<std::string> observationTestAction(std::shared_ptr<ClientPilotRuntimeHost> host, ObservationStep step,
                                               ClientPilotDatabase* database, ClientPilotRuntimeBinding binding,
                                               ClientPilotHostContext context) {
    switch (step) {
        case ObservationStep::answer:
            // "acted" also proves that the context and the binding name the same user and that a
            // database was passed.
            co_return context.userId == binding.fields().finalBootstrap.userId&& database != nullptr ? "acted"
                                                                                                     : "wrong";
        case ObservationStep::detach:
            // The action still returns "acted" after this, but the case expects a refusal, so
            // authority has to be checked again once the action ends.
            co_await host->detachPilotRuntimeContext();
            co_return "acted";
        case ObservationStep::fail:
            throw StateError("observation write failed");
        case ObservationStep::list: {
            const std::vector<CashObservationOutboxRow> rows =
                co_await listCashObservationOutbox(database, binding, false, testing::bindingFixtureSettings());
            co_return "rows " + std::to_string(rows.size());
        }
    }
    co_return "unreachable";
}

QCoro::Task<void> observationNoRead(ClientPilotRuntimeBinding) { co_return; }

std::string observationOutcome(const std::function<std::string()>& run) {
    try {
        // Access refusals are reduced to their code, while other failures get an "error: " prefix,
        // so an action's own exception cannot be mistaken for a refusal.
        return run();
    } catch (const NurvV3CashObservationAccessException& problem) {
        return problem.code();
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
}

TEST_F(RuntimeHostTest, CashObservationActionsRunOnlyWhileTheScopeHolds) {
    struct Case {
        std::string label;
        std::function<void(RuntimeHostTest&, ClientPilotRuntimeHost&)> arrange;
        ObservationStep step;
        // Added to the host's current generation, so 0 means up to date and -1 stands for a
        // capture made one generation ago.
        std::int64_t generationShift;
        bool otherExpectedContext;
        std::string outcome;
    };
    // The case that removes the stored credential comes last, since nothing in the loop puts it
    // back and the cases share the fixture.
    const std::vector<Case> cases = {
        {"the action's result", {}, ObservationStep::answer, 0, false, "acted"},
        {"the outbox of the binding", {}, ObservationStep::list, 0, false, "rows 0"},
        {"the action's own failure", {}, ObservationStep::fail, 0, false, "error: observation write failed"},
        {"host detached while the action runs",
         {},
         ObservationStep::detach,
         0,
         false,
         "cash_observation_authority_changed"},
        {"a generation captured earlier", {}, ObservationStep::answer, -1, false, "cash_observation_authority_changed"},
        {"another expected context", {}, ObservationStep::answer, 0, true, "cash_observation_authority_changed"},
        {"no binding to load",
         [](RuntimeHostTest& t, ClientPilotRuntimeHost&) { t.credentials->remove(kSecureHighWaterTarget); },
         ObservationStep::answer, 0, false, "cash_observation_authority_unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new host for each case, because the detach case leaves its host without a context.
        std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
        if (c.arrange) c.arrange(*this, *host);
        // This lambda is not a coroutine itself; it hands its captures to one as arguments, so the
        // running task does not depend on the lambda's lifetime.
        ObservationAction action = [host, step = c.step](ClientPilotDatabase* database, ClientPilotRuntimeBinding bound,
                                                         ClientPilotHostContext context) {
            return observationTestAction(host, step, database, std::move(bound), std::move(context));
        };
        std::optional<ClientPilotHostContext> expected = runtimeHostContextOf(binding);
        // Changes one field of an otherwise matching context, which is enough for a refusal.
        if (c.otherExpectedContext) expected->contextGeneration = 7;
        // The counter runs on across the cases, so the check below measures the difference.
        const int opened = databasesOpened;
        const std::string outcome = observationOutcome([&] {
            return runTask(runWithCashObservationAuthority<std::string>(
                host, action, host->lifecycleGeneration() + c.generationShift, host->sessionEpoch(), expected));
        });
        EXPECT_EQ(outcome, c.outcome);
        if (c.outcome == "acted") {
            EXPECT_EQ(databasesOpened, opened + 2);  // the load's and its own
        }
    }
}

TEST_F(RuntimeHostTest, TheOutboxListRefusesABindingNoLongerStored) {
    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    // Besides showing an empty outbox, this read is what makes the fixture's binding out of date
    // for the call below.
    EXPECT_TRUE(runTask(readCashObservationRows(host)).empty());
    // The read sealed an advanced binding, so the one first stored is stale.
    std::unique_ptr<ClientPilotDatabase> holder = holderFor(file);
    std::string refusal;
    try {
        static_cast<void>(
            runTask(listCashObservationOutbox(holder.get(), binding, true, testing::bindingFixtureSettings())));
    } catch (const FormatError& error) {
        refusal = error.what();
    }
    EXPECT_EQ(refusal, "cash_observation_binding_changed");

    // A stale capture is refused before anything loads.
    const std::int64_t epoch = host->sessionEpoch();
    runTask(host->detachPilotRuntimeContext());
    EXPECT_EQ(observationOutcome([&] {
                  runTask(runStaleCheckedPilotRead(host, observationNoRead, epoch, host->lifecycleGeneration()));
                  // Reached only if the read is not refused, and would then show up as a wrong
                  // outcome.
                  return std::string("read");
              }),
              "cash_observation_authority_changed");
}

}  // namespace
}  // namespace nurv
