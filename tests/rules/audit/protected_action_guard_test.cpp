// The protected action guard: kinds and required invariants of the fourteen
// actions, receipts and their proof, and the audited runners, which return
// the action's own result or failure and leave one observation afterwards.

#include "rules/audit/protected_action_guard.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace nurv::testing {
namespace {

// Checks the guard from both ends: the receipts built for an action and the proof that judges
// them, then the runners that wrap a coroutine body. A receipt carries a result with one assertion
// per required invariant, and the proof accepts it only against an adapter input for the same
// action. For the runners, a fixture supplies a request, an evaluator with a settable answer and a
// sink. The body runs first and may mark its change as applied; the guard then sets that against
// the evaluator's answer. The fixture's counter and sunk list show afterwards whether the
// evaluator was asked and what was recorded.
constexpr ProtectedAction kAllProtectedActions[] = {
    ProtectedAction::rentalView,   ProtectedAction::rentalCreate,       ProtectedAction::rentalEdit,
    ProtectedAction::rentalClose,  ProtectedAction::rentalCancel,       ProtectedAction::rentalReopen,
    ProtectedAction::rentalDelete, ProtectedAction::repairView,         ProtectedAction::repairCreate,
    ProtectedAction::repairEdit,   ProtectedAction::repairStatusChange, ProtectedAction::repairIssue,
    ProtectedAction::repairReopen, ProtectedAction::repairDelete};

TEST(ProtectedActionGuardTest, EachActionsReceiptIsProvenExactlyWhenItsChangeWasApplied) {
    // Per action: its code, kind and how many invariants it must prove.
    const struct {
        // Rows are matched to kAllProtectedActions by position, so a new action needs its entry at
        // the same index in both tables.
        const char* code;
        ProtectedActionKind kind;
        std::size_t invariants;
    } expected[] = {{"rental.view", ProtectedActionKind::read, 2},
                    {"rental.create", ProtectedActionKind::mutation, 11},
                    {"rental.edit", ProtectedActionKind::mutation, 11},
                    {"rental.close", ProtectedActionKind::mutation, 11},
                    {"rental.cancel", ProtectedActionKind::unsupported, 0},
                    {"rental.reopen", ProtectedActionKind::mutation, 11},
                    {"rental.delete", ProtectedActionKind::onlineDelete, 10},
                    {"repair.view", ProtectedActionKind::read, 2},
                    {"repair.create", ProtectedActionKind::mutation, 11},
                    {"repair.edit", ProtectedActionKind::mutation, 11},
                    {"repair.status_change", ProtectedActionKind::mutation, 11},
                    {"repair.issue", ProtectedActionKind::mutation, 11},
                    {"repair.reopen", ProtectedActionKind::mutation, 11},
                    {"repair.delete", ProtectedActionKind::onlineDelete, 10}};
    // Both arrays hold fourteen entries, so the loop relies on kProtectedActionCount being no
    // larger than that.
    for (int i = 0; i < kProtectedActionCount; ++i) {
        const ProtectedAction action = kAllProtectedActions[i];
        EXPECT_EQ(protectedActionCode(action), expected[i].code);
        // The code has to lead back to the same action, so two actions that shared one code would
        // fail here.
        EXPECT_EQ(protectedActionOfCode(expected[i].code), action);
        EXPECT_EQ(protectedActionKindOf(action), expected[i].kind) << expected[i].code;
        EXPECT_EQ(requiredInvariantsFor(action).size(), expected[i].invariants) << expected[i].code;
        // Index 0 to 6 are the rental actions and index 7, repairView, starts the repair half.
        // Moving an entry across that boundary breaks this check.
        EXPECT_EQ(protectedActionDomain(action), i < 7 ? RuleDomain::rental : RuleDomain::repair);
        // Only mutations and online deletions have receipts. The two views and rentalCancel fall
        // outside, so both values of applied must throw for them.
        const bool receipted =
            expected[i].kind == ProtectedActionKind::mutation || expected[i].kind == ProtectedActionKind::onlineDelete;
        for (const bool applied : {true, false}) {
            if (!receipted) {
                EXPECT_THROW(buildGuardTransactionReceipt(action, applied), std::invalid_argument) << expected[i].code;
                continue;
            }
            const GuardTransactionReceipt receipt = buildGuardTransactionReceipt(action, applied);
            // The number of assertions does not depend on applied: an unapplied rental.edit still
            // lists eleven, and only the proof below tells the two receipts apart.
            EXPECT_EQ(receipt.result.assertions.size(), expected[i].invariants);
            // Here applied is itself the expected answer. A receipt for a change that did not
            // happen is well formed and still must not count as proof.
            EXPECT_EQ(isGuardResultProven(receipt.result, buildGuardAdapterInput(action)), applied)
                << expected[i].code << " applied " << applied;
        }
    }
}

// Varies one thing at a time around a rentalEdit result that does prove: its kind, the action
// asked for, the number of actions in the input and the completeness of the assertions.
TEST(ProtectedActionGuardTest, AProofNeedsTheActionsOwnKindInputAndEveryRequiredInvariant) {
    const GuardTransactionReceipt deleted = buildGuardTransactionReceipt(ProtectedAction::rentalDelete, true);
    EXPECT_TRUE(isGuardResultProven(deleted.result, buildGuardAdapterInput(ProtectedAction::rentalDelete)));
    // Ten invariants proven, yet the set proven for the comparison has all eleven codes.
    EXPECT_TRUE(isInvariantSetFullyProven(provenInvariantSetFor(true)));
    EXPECT_FALSE(isInvariantSetFullyProven(provenInvariantSetFor(false)));

    // Every invariant that rentalEdit requires is entered as passed, so the refusals that use this
    // list cannot be put down to a failed assertion.
    std::vector<GuardAssertion> passed;
    for (const ProtectedInvariant invariant : requiredInvariantsFor(ProtectedAction::rentalEdit))
        passed.push_back({invariant, GuardAssertionResult::passed});
    // The result claims the kind read although rentalEdit is a mutation. Building it is allowed;
    // the mismatch counts only when the proof is checked.
    const ProtectedActionGuardResult asRead =
        buildProtectedActionGuardResult(ProtectedAction::rentalEdit, passed, ProtectedActionKind::read);
    EXPECT_FALSE(isGuardResultProven(asRead, buildGuardAdapterInput(ProtectedAction::rentalEdit)));
    const ProtectedActionGuardResult own =
        buildProtectedActionGuardResult(ProtectedAction::rentalEdit, passed, ProtectedActionKind::mutation);
    EXPECT_TRUE(isGuardResultProven(own, buildGuardAdapterInput(ProtectedAction::rentalEdit)));
    // rentalEdit and rentalClose are both mutations with eleven invariants, so it is the action
    // itself that makes the difference here.
    EXPECT_FALSE(isGuardResultProven(own, buildGuardAdapterInput(ProtectedAction::rentalClose)));
    // An input that names two actions is not proven by the result of one, even though that one is
    // among them.
    EXPECT_FALSE(isGuardResultProven(
        own,
        makeGuardAdapterInput({GuardPlatform::windows}, {ProtectedAction::rentalEdit, ProtectedAction::rentalClose})));
    std::vector<GuardAssertion> short_ = passed;
    // Ten of the eleven invariants remain, all passed. A missing assertion is enough to spoil the
    // proof; it need not be a failed one.
    short_.pop_back();
    EXPECT_FALSE(isGuardResultProven(
        buildProtectedActionGuardResult(ProtectedAction::rentalEdit, short_, ProtectedActionKind::mutation),
        buildGuardAdapterInput(ProtectedAction::rentalEdit)));
}

// These limits apply when a result is built, before any proof, so even assertions that all failed
// are accepted while they are few enough and distinct.
TEST(ProtectedActionGuardTest, TwelveAssertionsAreTheLimitAndAnInvariantComesOnce) {
    std::vector<GuardAssertion> all;
    // Casting 0 to 11 gives twelve different invariants, so the rule against duplicates cannot
    // interfere with the count.
    for (int i = 0; i < 12; ++i) all.push_back({static_cast<ProtectedInvariant>(i), GuardAssertionResult::failed});
    EXPECT_EQ(buildProtectedActionGuardResult(ProtectedAction::rentalEdit, all, ProtectedActionKind::mutation)
                  .assertions.size(),
              12u);
    std::vector<GuardAssertion> thirteen = all;
    thirteen.push_back({ProtectedInvariant::authorization, GuardAssertionResult::passed});
    // The exception type tells the two rules apart: too many assertions give std::out_of_range, a
    // repeated invariant gives std::invalid_argument.
    EXPECT_THROW(buildProtectedActionGuardResult(ProtectedAction::rentalEdit, thirteen, ProtectedActionKind::mutation),
                 std::out_of_range);
    try {
        // The two entries contradict each other, passed and then failed. Refusing the pair means
        // that neither value silently wins by its position.
        buildProtectedActionGuardResult(ProtectedAction::rentalEdit,
                                        {{ProtectedInvariant::pointScope, GuardAssertionResult::passed},
                                         {ProtectedInvariant::pointScope, GuardAssertionResult::failed}},
                                        ProtectedActionKind::mutation);
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Duplicate protected guard assertion.");
    }
}

// Builds an evaluated candidate with the chosen outcome. Revision and content hash are fixed so
// that a test can write out the whole observation text.
CandidateRuleEvaluation evaluatedAs(ShadowCandidateOutcome outcome) {
    CandidateRuleEvaluation candidate;
    candidate.status = ShadowCandidateStatus::evaluated;
    candidate.outcome = outcome;
    candidate.ruleset_revision = 4;
    candidate.content_sha256 = std::string(64, 'd');
    return candidate;
}

// Wires a guard to an evaluator that counts its calls and returns answer, and to a sink that keeps
// each observation. Both callbacks reach the fixture through this, so the guard must not outlive
// it.
class AuditedRunTest : public ::testing::Test {
protected:
    // The request names rental.close whichever action a test runs. That does no harm here, since
    // the fixture's evaluator ignores the request.
    ProtectedActionRequest request() const {
        ProtectedActionRequest r;
        r.action = "rental.close";
        r.role = "admin";
        r.status = "active";
        return r;
    }
    // Runs a body that returns 7 and marks its change as applied only when mark is set. The 7 lets
    // a test see that the body's own result comes through.
    QCoro::Task<int> run(ProtectedAction action, bool mark, ProtectedActionGuard::RequestBuilder builder = {}) {
        // An empty builder means the fixture's request; a test passes its own builder to make that
        // step fail.
        if (!builder) builder = [this] { return request(); };
        return runAuditedAction<int>(&guard, action, builder,
                                     [mark](ProtectedActionAppliedMarker* marker) -> QCoro::Task<int> {
                                         if (mark) markProtectedActionApplied(marker);
                                         co_return 7;
                                     });
    }

    int evaluations = 0;
    std::vector<Json> sunk;
    // Copied at each evaluation, so a test can change it between two runs of the same guard.
    CandidateRuleEvaluation answer = evaluatedAs(ShadowCandidateOutcome::allow);
    // Declared after the members its callbacks use. Members are destroyed in reverse order, so the
    // guard goes before the counter, the list and the answer.
    ProtectedActionGuard guard{[this](const ProtectedActionRequest&) {
                                   ++evaluations;
                                   return answer;
                               },
                               [this](const Json& observation) { sunk.push_back(observation); }};
};

TEST_F(AuditedRunTest, AnAppliedChangeIsComparedWithTheRulesAndItsResultReturnedUnchanged) {
    EXPECT_EQ(runTask(run(ProtectedAction::rentalClose, true)), 7);
    ASSERT_EQ(sunk.size(), 1u);
    // Comparing the whole text means that a field added, renamed or dropped fails here, as does a
    // change of the contract version.
    EXPECT_EQ(sunk[0].dump(),
              R"({"action":"rental.close","candidate_content_sha256":")" + std::string(64, 'd') +
                  R"(","candidate_outcome":"allow","candidate_ruleset_revision":4,"candidate_status":"evaluated",)"
                  R"("classification":"match","contract_version":2,"legacy_only_reason":null,"legacy_outcome":"allow",)"
                  R"("platform":"windows"})");
    // The change is applied again, which the first observation shows as a legacy outcome of allow.
    // A candidate that asks for confirmation disagrees with that.
    answer = evaluatedAs(ShadowCandidateOutcome::requireConfirmation);
    runTask(run(ProtectedAction::rentalClose, true));
    EXPECT_EQ(sunk.back().at("classification"), "mismatch");
    EXPECT_EQ(guard.observations().size(), 2u);
}

// Four runs in which there is nothing to compare. The recorded reason tells three of them apart;
// the cancellation records nothing.
TEST_F(AuditedRunTest, UnappliedUnsupportedAndFailedRunsLeaveWhatTheyShould) {
    // Never marked: the receipt is unknown throughout, no candidate asked.
    runTask(run(ProtectedAction::repairIssue, false));
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].at("legacy_only_reason"), "protectedGuard");
    EXPECT_EQ(sunk[0].at("legacy_outcome"), "deny");
    EXPECT_EQ(evaluations, 0);
    // A cancellation has no receipt: no observation at all.
    runTask(run(ProtectedAction::rentalCancel, true));
    // The count stays at one although the body marked its change, so it is the unsupported kind
    // that suppresses the observation and not a missing mark.
    EXPECT_EQ(sunk.size(), 1u);
    // A request that cannot be built: the change runs, the candidate is unavailable.
    EXPECT_EQ(runTask(run(ProtectedAction::rentalEdit, true,
                          []() -> ProtectedActionRequest { throw std::invalid_argument("context role"); })),
              7);
    // The builder's exception stays inside the runner. A view whose request cannot be built is
    // recorded as candidateError instead, as a later test shows.
    EXPECT_EQ(sunk.back().at("legacy_only_reason"), "candidateUnavailable");
    // A failing evaluator is a candidate error.
    ProtectedActionGuard failing{
        [](const ProtectedActionRequest&) -> CandidateRuleEvaluation { throw std::runtime_error("rules"); }, {}};
    // This guard has no sink, so its observation is read from the guard's own list. The
    // evaluator's exception must not come out of runTask.
    runTask(runAuditedAction<int>(
        &failing, ProtectedAction::rentalEdit, [this] { return request(); },
        [](ProtectedActionAppliedMarker* marker) -> QCoro::Task<int> {
            markProtectedActionApplied(marker);
            co_return 1;
        }));
    EXPECT_EQ(failing.observations().back().at("legacy_only_reason"), "candidateError");
}

// The body marks its change before it throws, so a mark alone must not lead to an observation when
// the body fails.
TEST_F(AuditedRunTest, TheBodysFailureReachesTheCallerAndLeavesNoObservation) {
    QCoro::Task<int> failed = runAuditedAction<int>(
        &guard, ProtectedAction::rentalCreate, [this] { return request(); },
        [](ProtectedActionAppliedMarker* marker) -> QCoro::Task<int> {
            markProtectedActionApplied(marker);
            throw std::logic_error("Касса закрыта");
            // Never reached, but its co_return is what makes the lambda a coroutine. Without it
            // the exception would leave the call itself, before there was a task to wait for.
            co_return 0;
        });
    try {
        // The exception is held in the task until someone waits for it, which is why the task can
        // be created outside the try block.
        runTask(std::move(failed));
        ADD_FAILURE();
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Касса закрыта");
    }
    EXPECT_TRUE(sunk.empty());
    markProtectedActionApplied(nullptr);  // outside a run: nothing happens
}

// The bodies ignore their marker, so a match can come only from the function given last, which
// takes a result of 1 to mean applied.
TEST_F(AuditedRunTest, AnAppliedFunctionOverridesTheMarkerAndTheGuardKeepsTheLast64) {
    for (int i = 0; i < 70; ++i) {
        runTask(runAuditedAction<int>(
            &guard, ProtectedAction::rentalEdit, [this] { return request(); },
            [](ProtectedActionAppliedMarker*) -> QCoro::Task<int> { co_return 1; },
            [](const int& result) -> std::optional<bool> { return result == 1; }));
    }
    // The limit holds for the guard's own list only; the sink receives all seventy observations.
    EXPECT_EQ(guard.observations().size(), kProtectedGuardObservationLimit);
    EXPECT_EQ(sunk.size(), 70u);
    EXPECT_EQ(sunk.back().at("classification"), "match");
}

// A view has no marker; the two flags given last take its place. With both true the observation is
// a match, and turning only the second to false gives protectedGuard.
TEST_F(AuditedRunTest, AViewIsRecordedAfterItOpensWithItsRightAndPointCheck) {
    bool opened = false;
    runTask(runAuditedView(
        &guard, ProtectedAction::rentalView, [this] { return request(); },
        [&opened]() -> QCoro::Task<void> {
            opened = true;
            co_return;
        },
        true, true));
    EXPECT_TRUE(opened);
    EXPECT_EQ(sunk.back().at("classification"), "match");
    runTask(runAuditedView(
        &guard, ProtectedAction::rentalView, [this] { return request(); }, []() -> QCoro::Task<void> { co_return; },
        true, false));
    EXPECT_EQ(sunk.back().at("legacy_only_reason"), "protectedGuard");
    runTask(runAuditedView(
        &guard, ProtectedAction::rentalView,
        []() -> ProtectedActionRequest { throw std::invalid_argument("context role"); },
        []() -> QCoro::Task<void> { co_return; }, true, true));
    EXPECT_EQ(sunk.back().at("legacy_only_reason"), "candidateError");
    // One evaluation in three runs: the second stopped at its failed check, and the third had no
    // request to evaluate.
    EXPECT_EQ(evaluations, 1);
}

}  // namespace
}  // namespace nurv::testing
