/*
 * Answers a protected action from the snapshot already in memory, without starting a load. The
 * evaluator applies sampling first, then looks up the runtime, then evaluates at a time derived
 * from the snapshot's load time and its stopwatch.
 */
#include "rules/shadow/candidate_rules.h"

#include <utility>

namespace nurv {

CandidateRuleEvaluation evaluateCandidateRules(HeldRuleSnapshotSource& runtime,
                                               const ProtectedActionRequest& request) noexcept {
    try {
        if (runtime.disposed()) return {};
        const LoadedRuleSnapshot* held = runtime.heldRuleSnapshot();
        if (held == nullptr) return {};
        const std::optional<std::int64_t> elapsed = runtime.heldSnapshotElapsedMicros();
        if (!elapsed) return {};
        // Load time plus elapsed time: loaded at 1,000,000 µs with 2,500,000 µs on the stopwatch
        // gives 3,500,000 µs, whatever the wall clock says.
        const Instant trustedNow = Instant::fromMicrosSinceEpoch(held->loaded_at.microsSinceEpoch() + *elapsed, true);
        const CandidateRuleOutcome outcome = evaluateRuleCandidateOutcome(*held, request, trustedNow);
        if (outcome.evaluation.status != ShadowCandidateStatus::evaluated && outcome.snapshotCannotAnswer) {
            // The held pointer must not be used after this call; the outcome returned below is a
            // separate local value.
            runtime.invalidateRuleSnapshot();
        }
        return outcome.evaluation;
    } catch (...) {
        // The function is noexcept, so an exception that got past this point would end the
        // process; it becomes an error status instead.
        CandidateRuleEvaluation failed;
        failed.status = ShadowCandidateStatus::error;
        return failed;
    }
}

std::function<CandidateRuleEvaluation(const ProtectedActionRequest&)> shadowCandidateEvaluator(
    ShadowSamplingSource sampling, HeldRuleSnapshotLookup runtime) {
    return [sampling = std::move(sampling), runtime = std::move(runtime)](const ProtectedActionRequest& request) {
        // Settings are read on every request, so a change takes effect at once, and the runtime is
        // looked up only for sampled requests.
        if (!sampling || !isShadowObservationSampled(sampling(), request)) return CandidateRuleEvaluation{};
        HeldRuleSnapshotSource* source = runtime ? runtime() : nullptr;
        if (source == nullptr) return CandidateRuleEvaluation{};
        return evaluateCandidateRules(*source, request);
    };
}

}  // namespace nurv
