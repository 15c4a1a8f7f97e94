#pragma once
// Loading the verified rule snapshot for evaluation at a trusted time: the
// store's effective load bound to the secure high-water mark, between two
// readings of the trusted rule clock, the second not before the first.
// Every failure becomes a readiness value.

#include "core/base/enum_text.h"
#include "core/base/errors.h"
#include "rules/evaluation/rule_evaluation.h"
#include "rules/store/verified_rule_store_selection.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace nurv {

NURV_ENUM(TrustedClockFailure, notFresh, trustedClockRollback);
NURV_ENUM(RuleSetReadiness, degraded, empty, error, exactFresh, expired, incompatibleEvaluator, scheduled,
          secureHighWaterRejected, stale, trustedClockRejected);

class TrustedClockFailureError : public AppError {
public:
    explicit TrustedClockFailureError(TrustedClockFailure reason)
        : AppError("Trusted rule time rejected (" + std::string(enumValueName(reason)) + ")."), reason_(reason) {}
    TrustedClockFailure reason() const { return reason_; }

private:
    TrustedClockFailure reason_;
};

struct RuleSetLoad {
    RuleSetReadiness readiness = RuleSetReadiness::error;
    std::optional<LoadedRuleSnapshot> snapshot;  // with exactFresh only
};

// The trusted now, or nothing when the clock gives none, fails or gives a
// time that is not UTC.
using TrustedRuleNowSource = std::function<QCoro::Task<std::optional<Instant>>()>;

struct RuleSnapshotLoader {
    VerifiedRuleStore store;
    RuleHighWaterCheck highWaterCheck;
    TrustedRuleNowSource trustedNow;
};

// The snapshot when `trustedNow` is not before the package's read time and
// before its stale and expiry times; ArgumentError naming trustedNow for a
// time that is not UTC, else TrustedClockFailureError.
RuleSnapshot requireFreshAtTrustedNow(const LoadedRulePackage& loaded, Instant trustedNow);

QCoro::Task<RuleSetLoad> loadRuleSetForEvaluation(RuleSnapshotLoader loader);

}  // namespace nurv
