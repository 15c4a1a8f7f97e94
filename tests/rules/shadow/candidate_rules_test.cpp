// The rule runtime's candidate read: the trusted time it measures, what it
// answers without a snapshot, and when it drops the snapshot it holds.

#include "rules/shadow/candidate_rules.h"

#include "rules/snapshot/rule_snapshot_document.h"

#include "rule_snapshot_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv::testing {
namespace {

// Runs evaluateCandidateRules against a fake source of held rules and checks both the answer and
// how often the snapshot was dropped. The fake has one loaded snapshot and a stopwatch reading;
// load time plus that reading is the time the evaluation works with, so cases move time through
// elapsed_ and not through the request. Table cases each start from a new fake, change it or the
// request, then read status and invalidations. The last test puts shadowCandidateEvaluator in
// front of the same source, which adds the sampling settings and a runtime that may be null.
constexpr std::int64_t kMicrosPerHour = 3'600'000'000LL;

// A rule runtime holding a snapshot of one "rental.close" rule for
// employees, loaded at 2025-03-01T10:00Z, with its stopwatch at `elapsed`.
class FakeHeldRules : public HeldRuleSnapshotSource {
public:
    FakeHeldRules() {
        loaded_.snapshot = parseRuleSnapshotPayload(sampleSnapshotPayload());
        loaded_.content_sha256 = std::string(64, 'c');
        loaded_.loaded_at = ruleTime("2025-03-01T10:00:00Z");
        held_ = true;
    }
    bool disposed() const override { return disposed_; }
    // Points into the fake itself, so the result lasts only as long as the fake does. Once held_
    // is false it is null, although loaded_ still has its data.
    const LoadedRuleSnapshot* heldRuleSnapshot() const override { return held_ ? &loaded_ : nullptr; }
    std::optional<std::int64_t> heldSnapshotElapsedMicros() const override { return elapsed_; }
    // Counts the drop as well as making it: later reads get null, so a second evaluation on the
    // same fake finds nothing to read and adds no further drop.
    void invalidateRuleSnapshot() override {
        ++invalidations;
        held_ = false;
    }

    LoadedRuleSnapshot loaded_;
    bool held_ = false;
    bool disposed_ = false;
    // An empty value stands for a stopped stopwatch; the default of one hour puts the measured
    // time at 11:00Z.
    std::optional<std::int64_t> elapsed_ = kMicrosPerHour;
    int invalidations = 0;
};

ProtectedActionRequest candidateCloseRequest(const std::string& action = "rental.close") {
    ProtectedActionRequest request;
    request.domain = RuleDomain::rental;
    request.action = action;
    request.role = "employee";
    request.status = "active";
    request.time = ruleTime("2025-03-01T11:00:00Z");
    return request;
}

TEST(CandidateRulesTest, TheHeldSnapshotAnswersAtLoadTimePlusTheStopwatch) {
    FakeHeldRules runtime;
    const CandidateRuleEvaluation evaluation = evaluateCandidateRules(runtime, candidateCloseRequest());
    EXPECT_EQ(evaluation.status, ShadowCandidateStatus::evaluated);
    EXPECT_EQ(evaluation.outcome, ShadowCandidateOutcome::deny);
    EXPECT_EQ(evaluation.ruleset_revision, 3);
    EXPECT_EQ(evaluation.content_sha256, std::string(64, 'c'));
    EXPECT_EQ(runtime.invalidations, 0);

    // Seven days on the stopwatch reach the snapshot's stale time: the
    // device's wall clock plays no part.
    runtime.elapsed_ = 7 * 24 * kMicrosPerHour;
    EXPECT_EQ(evaluateCandidateRules(runtime, candidateCloseRequest()).status, ShadowCandidateStatus::unavailable);
    EXPECT_EQ(runtime.invalidations, 1);
}

TEST(CandidateRulesTest, NothingToReadIsUnavailableAndDropsNothing) {
    const struct {
        const char* name;
        void (*change)(FakeHeldRules&);
    } cases[] = {
        {"disposed", [](FakeHeldRules& r) { r.disposed_ = true; }},
        {"no snapshot", [](FakeHeldRules& r) { r.held_ = false; }},
        {"stopwatch stopped", [](FakeHeldRules& r) { r.elapsed_.reset(); }},
    };
    for (const auto& c : cases) {
        FakeHeldRules runtime;
        c.change(runtime);
        EXPECT_EQ(evaluateCandidateRules(runtime, candidateCloseRequest()).status, ShadowCandidateStatus::unavailable)
            << c.name;
        EXPECT_EQ(runtime.invalidations, 0) << c.name;
    }
}

// An action no rule covers, or a request of an invalid context, says nothing
// about the snapshot: it stays held for the next action.
TEST(CandidateRulesTest, OnlyASnapshotThatCannotAnswerIsDropped) {
    // The status alone does not tell whether the snapshot goes: error comes without a drop when
    // the action lies outside the request's rental domain, but with one when the digest is "xyz".
    // An elapsed_ of -1 puts the time one microsecond before 10:00Z, and 14 days put it at
    // 2025-03-15T10:00Z; both drop the snapshot.
    const struct {
        const char* name;
        void (*change)(FakeHeldRules&, ProtectedActionRequest&);
        ShadowCandidateStatus status;
        int invalidations;
    } cases[] = {
        {"no rule for the action", [](FakeHeldRules&, ProtectedActionRequest& r) { r.action = "rental.view"; },
         ShadowCandidateStatus::unavailable, 0},
        {"invalid context", [](FakeHeldRules&, ProtectedActionRequest& r) { r.action = "repair.view"; },
         ShadowCandidateStatus::error, 0},
        {"before its load", [](FakeHeldRules& h, ProtectedActionRequest&) { h.elapsed_ = -1; },
         ShadowCandidateStatus::unavailable, 1},
        {"expired", [](FakeHeldRules& h, ProtectedActionRequest&) { h.elapsed_ = 14 * 24 * kMicrosPerHour; },
         ShadowCandidateStatus::unavailable, 1},
        {"not effective yet",
         [](FakeHeldRules& h, ProtectedActionRequest&) {
             // With elapsed_ at 0 the measured time is the load time itself, 08:00Z, which is
             // before the snapshot takes effect.
             h.loaded_.loaded_at = ruleTime("2025-03-01T08:00:00Z");
             h.elapsed_ = 0;
         },
         ShadowCandidateStatus::unavailable, 1},
        {"incompatible evaluator", [](FakeHeldRules& h, ProtectedActionRequest&) { h.loaded_.evaluator.version = 2; },
         ShadowCandidateStatus::unavailable, 1},
        {"broken digest", [](FakeHeldRules& h, ProtectedActionRequest&) { h.loaded_.content_sha256 = "xyz"; },
         ShadowCandidateStatus::error, 1},
    };
    for (const auto& c : cases) {
        FakeHeldRules runtime;
        ProtectedActionRequest request = candidateCloseRequest();
        c.change(runtime, request);
        EXPECT_EQ(evaluateCandidateRules(runtime, request).status, c.status) << c.name;
        EXPECT_EQ(runtime.invalidations, c.invalidations) << c.name;
    }
}

TEST(CandidateRulesTest, TheGuardsEvaluatorAsksOnlyForSampledRequestsWithARuntime) {
    FakeHeldRules runtime;
    ShadowSamplingSettings settings{true, true, 100};
    HeldRuleSnapshotSource* present = &runtime;
    // Both lambdas capture by reference, so the changes made below reach an evaluator that was
    // built before them; copies would keep the first settings and the first pointer.
    const auto evaluator = shadowCandidateEvaluator([&settings] { return settings; }, [&present] { return present; });
    EXPECT_EQ(evaluator(candidateCloseRequest()).status, ShadowCandidateStatus::evaluated);
    settings.shadowEnabled = false;
    EXPECT_EQ(evaluator(candidateCloseRequest()).status, ShadowCandidateStatus::unavailable);
    // Puts sampling back to full, so that the null runtime is the only reason left for the next
    // answer.
    settings = {true, true, 100};
    present = nullptr;
    EXPECT_EQ(evaluator(candidateCloseRequest()).status, ShadowCandidateStatus::unavailable);
    EXPECT_EQ(runtime.invalidations, 0);
}

}  // namespace
}  // namespace nurv::testing
