#include "rules/audit/protected_action_guard.h"

#include "rules/shadow/shadow_comparison.h"

namespace nurv {

namespace {

CandidateRuleEvaluation protectedGuardCandidateOf(ShadowCandidateStatus status) {
    CandidateRuleEvaluation candidate;
    candidate.status = status;
    return candidate;
}

}  // namespace

CandidateRuleEvaluation ProtectedActionGuard::candidateFor(
    const std::function<std::optional<ProtectedActionRequest>()>& request) {
    try {
        const std::optional<ProtectedActionRequest> built = request();
        if (!built || !evaluator_) return protectedGuardCandidateOf(ShadowCandidateStatus::unavailable);
        return evaluator_(*built);
    } catch (...) {
        return protectedGuardCandidateOf(ShadowCandidateStatus::error);
    }
}

void ProtectedActionGuard::record(const GuardAdapterInput& input,
                                  const std::optional<CandidateRuleEvaluation>& candidate, const LegacyProbe& probe,
                                  bool proven) {
    const Json observation =
        buildShadowObservation(compareShadowDecision(input, candidate, probe, provenInvariantSetFor(proven)));
    if (observations_.size() >= kProtectedGuardObservationLimit) observations_.pop_front();
    observations_.push_back(observation);
    if (sink_) sink_(observation);
}

void ProtectedActionGuard::recordChange(ProtectedAction action, const std::optional<ProtectedActionRequest>& request,
                                        bool applied) noexcept {
    try {
        const GuardTransactionReceipt receipt = buildGuardTransactionReceipt(action, applied);
        const GuardAdapterInput input = buildGuardAdapterInput(action);
        const LegacyProbe probe = legacyProbeForChange(applied);
        const bool proven = isGuardResultProven(receipt.result, input);
        std::optional<CandidateRuleEvaluation> candidate;
        if (proven && probe.state == TransactionResultState::completed) {
            candidate = candidateFor([&request] { return request; });
        }
        record(input, candidate, probe, proven);
    } catch (...) {
        // The guard never reaches the action: this run leaves no observation.
    }
}

void ProtectedActionGuard::recordView(ProtectedAction action, bool mayView, bool pointInScope,
                                      const RequestBuilder& request) noexcept {
    try {
        const auto result = [](bool passed) {
            return passed ? GuardAssertionResult::passed : GuardAssertionResult::failed;
        };
        const ProtectedActionGuardResult guard =
            buildProtectedActionGuardResult(action,
                                            {{ProtectedInvariant::authorization, result(mayView)},
                                             {ProtectedInvariant::pointScope, result(pointInScope)}},
                                            ProtectedActionKind::read);
        const GuardAdapterInput input = buildGuardAdapterInput(action);
        const LegacyProbe probe = legacyProbeForView();
        const bool proven = isGuardResultProven(guard, input);
        std::optional<CandidateRuleEvaluation> candidate;
        if (proven) {
            candidate = candidateFor([&request]() -> std::optional<ProtectedActionRequest> {
                if (!request) return std::nullopt;
                return request();
            });
        }
        record(input, candidate, probe, proven);
    } catch (...) {
        // As for changes: nothing reaches the view.
    }
}

QCoro::Task<void> runAuditedView(ProtectedActionGuard* guard, ProtectedAction action,
                                 ProtectedActionGuard::RequestBuilder requestBuilder,
                                 std::function<QCoro::Task<void>()> open, bool mayView, bool pointInScope) {
    co_await open();
    if (guard != nullptr) guard->recordView(action, mayView, pointInScope, requestBuilder);
}

}  // namespace nurv
