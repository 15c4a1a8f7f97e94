#pragma once
// The protected action guard of one application window and its audited
// runners. A runner runs the action first and returns its result unchanged;
// afterwards, swallowing every failure, the guard builds the action's
// receipt and proof, asks the signed rules for a candidate decision when the
// proof holds, compares it with the legacy one, keeps the observation (the
// last 64) and hands it to the sink without waiting. The guard never blocks,
// delays or changes an action.

#include "core/base/json.h"
#include "rules/evaluation/rule_evaluation.h"
#include "rules/guard/protected_action_model.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace nurv {

inline constexpr std::size_t kProtectedGuardObservationLimit = 64;

// Whether one audited run's change was committed. Each run makes its own
// and hands it to its body; an operation marks it right after its commit.
class ProtectedActionAppliedMarker {
public:
    void markApplied() { applied_ = true; }
    bool applied() const { return applied_; }

private:
    bool applied_ = false;
};

// Marks the run's change as applied; without a run (null) nothing happens.
inline void markProtectedActionApplied(ProtectedActionAppliedMarker* marker) {
    if (marker != nullptr) marker->markApplied();
}

class ProtectedActionGuard {
public:
    using CandidateEvaluator = std::function<CandidateRuleEvaluation(const ProtectedActionRequest&)>;
    using ObservationSink = std::function<void(const Json&)>;
    using RequestBuilder = std::function<ProtectedActionRequest()>;

    ProtectedActionGuard(CandidateEvaluator evaluator, ObservationSink sink)
        : evaluator_(std::move(evaluator)), sink_(std::move(sink)) {}

    // After a mutation or deletion: `request` is what the builder gave
    // before the body, none when it failed.
    void recordChange(ProtectedAction action, const std::optional<ProtectedActionRequest>& request,
                      bool applied) noexcept;
    // After a view was opened: the view right and the point check; the
    // request is built only when the candidate is evaluated.
    void recordView(ProtectedAction action, bool mayView, bool pointInScope, const RequestBuilder& request) noexcept;

    const std::deque<Json>& observations() const { return observations_; }

private:
    CandidateRuleEvaluation candidateFor(const std::function<std::optional<ProtectedActionRequest>()>& request);
    void record(const GuardAdapterInput& input, const std::optional<CandidateRuleEvaluation>& candidate,
                const LegacyProbe& probe, bool proven);

    CandidateEvaluator evaluator_;
    ObservationSink sink_;
    std::deque<Json> observations_;
};

// The audited run of a mutation or deletion. The builder runs once before
// the body (a failure leaves the run without a request); the body's failure
// reaches the caller unchanged. `appliedOf`, when given and answering, says
// from the body's result whether the change was applied; else the marker.
template <typename T>
QCoro::Task<T> runAuditedAction(ProtectedActionGuard* guard, ProtectedAction action,
                                ProtectedActionGuard::RequestBuilder requestBuilder,
                                std::function<QCoro::Task<T>(ProtectedActionAppliedMarker*)> body,
                                std::function<std::optional<bool>(const T&)> appliedOf = {}) {
    std::optional<ProtectedActionRequest> request;
    try {
        if (requestBuilder) request = requestBuilder();
    } catch (...) {
        request.reset();
    }
    ProtectedActionAppliedMarker marker;
    T result = co_await body(&marker);
    std::optional<bool> applied;
    try {
        if (appliedOf) applied = appliedOf(result);
    } catch (...) {
        applied.reset();
    }
    if (guard != nullptr) guard->recordChange(action, request, applied.value_or(marker.applied()));
    co_return result;
}

// The audited run of a view: the view opens first, then the guard records
// it with the user's view right and the record's point check.
QCoro::Task<void> runAuditedView(ProtectedActionGuard* guard, ProtectedAction action,
                                 ProtectedActionGuard::RequestBuilder requestBuilder,
                                 std::function<QCoro::Task<void>()> open, bool mayView, bool pointInScope);

}  // namespace nurv
