// The row menu's rental changes: each present flow runs under its protected
// action with a request built for that action and the selected rows; an
// absent flow gives no callback.

#include "rentals/changes/actions/rental_change_actions.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Checks that each built callback hands the selected rows to its own flow and passes through the
// protected action guard on the way. The fixture joins recording flows, a request builder and a
// guard, so one run can leave three traces: the flow's line in `flows.runs`, the request in
// `requests` and the guard's observation in `observed`. A flow that marks its run is observed as
// allow, one that returns unmarked as deny, and one that throws leaves no observation. The logs
// only grow, so the table test empties them before each case.
RentalRecord changedRow(std::int64_t id) {
    RentalRecord r;
    r.id = id;
    r.group_id = "r-7";
    r.inventory_name = "Stels " + std::to_string(id);
    return r;
}

// Records what each flow was given and marks the change applied.
struct RecordingFlows {
    std::vector<std::string> runs;

    // The closure holds `this`, so this object must outlive the callbacks built from it. `name`
    // lives in the closure and not in the coroutine frame, so the closure too has to stay alive
    // until its task ends.
    RentalRowsFlow rowsFlow(std::string name) {
        return
            [this, name](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) -> QCoro::Task<void> {
                std::string line = name;
                for (const RentalRecord& r : rows) line += " " + std::to_string(r.id);
                runs.push_back(line);
                // Without this mark the guard would observe the run as denied, as the last test
                // shows with its unmarked reopen flow.
                markProtectedActionApplied(applied);
                co_return;
            };
    }
    RentalChangeFlows all() {
        RentalChangeFlows flows;
        flows.correctClubCard = rowsFlow("club_card");
        flows.edit = rowsFlow("edit");
        // The payment flow also takes a payment text, so rowsFlow can't build it. It records the
        // row count instead of the ids, giving "payment Карта 2" for two rows.
        flows.changePayment = [this](std::vector<RentalRecord> rows, std::string payment,
                                     ProtectedActionAppliedMarker* applied) -> QCoro::Task<void> {
            runs.push_back("payment " + payment + " " + std::to_string(rows.size()));
            markProtectedActionApplied(applied);
            co_return;
        };
        flows.reopen = rowsFlow("reopen");
        flows.partialReturn = rowsFlow("partial");
        flows.close = rowsFlow("close");
        flows.remove = rowsFlow("delete");
        flows.extend = rowsFlow("extend");
        return flows;
    }
};

class RentalChangeActionsTest : public ::testing::Test {
protected:
    RentalChangeCallbacks callbacks(const RentalChangeFlows& flows) {
        return rentalChangeCallbacks(flows, &guard,
                                     [this](ProtectedAction action, const std::vector<RentalRecord>& rows) {
                                         ProtectedActionRequest request;
                                         request.action = protectedActionCode(action);
                                         request.role = "cashier";
                                         request.status = "active";
                                         // Noting the row count beside the action code shows that
                                         // the builder received the selection too: closing two
                                         // rows logs "rental.close 2".
                                         requests.push_back(request.action + " " + std::to_string(rows.size()));
                                         return request;
                                     });
    }

    RecordingFlows flows;
    std::vector<std::string> requests;
    std::vector<std::string> observed;
    // The guard's observer writes to `observed` through `this`, so the guard is declared after the
    // logs and is destroyed before them. The candidate evaluation is reported as unavailable in
    // each run, which leaves the legacy outcome as the one the tests read.
    ProtectedActionGuard guard{[](const ProtectedActionRequest&) {
                                   CandidateRuleEvaluation unavailable;
                                   unavailable.status = ShadowCandidateStatus::unavailable;
                                   return unavailable;
                               },
                               [this](const Json& observation) {
                                   observed.push_back(observation.at("action").get<std::string>() + " " +
                                                      observation.at("legacy_outcome").get<std::string>());
                               }};
    // Two rows, so that a callback passing on only the first one would show in the recorded ids
    // and counts.
    const std::vector<RentalRecord> rows{changedRow(41), changedRow(42)};
};

TEST_F(RentalChangeActionsTest, EachCallbackRunsItsFlowUnderItsProtectedAction) {
    const RentalChangeCallbacks all = callbacks(flows.all());
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> run;
        const char* flow;
        const char* action;
    };
    // Several flows share one action code: club card, edit, both payment cases and extend run as
    // "rental.edit", and a partial return runs as "rental.close". The flow's own line is what
    // tells such cases apart.
    const std::vector<Case> cases = {
        {"club card", [&] { return all.correctRentalClubCardAction(rows); }, "club_card 41 42", "rental.edit"},
        {"edit", [&] { return all.editRentalAction(rows); }, "edit 41 42", "rental.edit"},
        {"payment", [&] { return all.changeRentalPaymentAction(rows, "Карта"); }, "payment Карта 2", "rental.edit"},
        {"allocation", [&] { return all.changeRentalPaymentAction(rows, "payment_allocation"); },
         "payment payment_allocation 2", "rental.edit"},
        {"reopen", [&] { return all.reopenRentalAction(rows); }, "reopen 41 42", "rental.reopen"},
        {"partial", [&] { return all.partialReturnAction(rows); }, "partial 41 42", "rental.close"},
        {"close", [&] { return all.closeRentalAction(rows); }, "close 41 42", "rental.close"},
        {"delete", [&] { return all.deleteRentalAction(rows); }, "delete 41 42", "rental.delete"},
        {"extend", [&] { return all.extendRentalAction(rows); }, "extend 41 42", "rental.edit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flows.runs.clear();
        requests.clear();
        observed.clear();
        testing::runTask(c.run());
        // Comparing the whole vector also proves that the flow ran exactly once, since a second
        // run would add a second line.
        EXPECT_EQ(flows.runs, std::vector<std::string>{c.flow});
        // The request is built once, for the same action and rows.
        EXPECT_EQ(requests, std::vector<std::string>{std::string(c.action) + " 2"});
        // This has to be an ASSERT, because the next line reads element 0 and would go out of
        // bounds if nothing was observed.
        ASSERT_EQ(observed.size(), 1u);
        EXPECT_EQ(observed[0], std::string(c.action) + " allow");
    }
}

TEST_F(RentalChangeActionsTest, AnAbsentFlowGivesNoCallback) {
    RentalChangeFlows some;
    // Only close is set, so one callback must be filled and the other seven must test false as
    // empty functions.
    some.close = flows.rowsFlow("close");
    const RentalChangeCallbacks built = callbacks(some);
    EXPECT_TRUE(built.closeRentalAction);
    EXPECT_FALSE(built.correctRentalClubCardAction);
    EXPECT_FALSE(built.editRentalAction);
    EXPECT_FALSE(built.changeRentalPaymentAction);
    EXPECT_FALSE(built.reopenRentalAction);
    EXPECT_FALSE(built.partialReturnAction);
    EXPECT_FALSE(built.deleteRentalAction);
    EXPECT_FALSE(built.extendRentalAction);
}

TEST_F(RentalChangeActionsTest, AFailingFlowReachesTheCallerAndAnUnappliedOneIsObservedAsDenied) {
    RentalChangeFlows failing;
    failing.close = [](std::vector<RentalRecord>, ProtectedActionAppliedMarker*) -> QCoro::Task<void> {
        throw std::runtime_error("Для возврата наличными сначала откройте смену");
        // Never reached, but it makes the lambda a coroutine. The exception is then carried by the
        // task and comes out where the task is awaited, not at the call itself.
        co_return;
    };
    // A flow stopped by a notice commits nothing and never marks the run.
    failing.reopen = [](std::vector<RentalRecord>, ProtectedActionAppliedMarker*) -> QCoro::Task<void> { co_return; };
    const RentalChangeCallbacks built = callbacks(failing);
    try {
        testing::runTask(built.closeRentalAction(rows));
        // Without this line a callback that returned normally would skip the catch block and pass
        // unnoticed.
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Для возврата наличными сначала откройте смену");
    }
    EXPECT_TRUE(observed.empty());
    // `observed` is still empty after the failed close, so the single entry expected next can only
    // come from this run.
    testing::runTask(built.reopenRentalAction(rows));
    EXPECT_EQ(observed, std::vector<std::string>{"rental.reopen deny"});
}

}  // namespace
}  // namespace nurv
