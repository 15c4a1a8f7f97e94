#pragma once
// What the signed rules decide for one protected action: the match of a
// context against a snapshot, and the candidate decision of a loaded
// snapshot at a trusted time, which never fails (a snapshot that cannot
// answer gives `unavailable`, a failure `error`).

#include "core/enums/enums_rules.h"
#include "rules/evaluation/protected_action_request.h"
#include "rules/snapshot/rule_snapshot.h"

#include <optional>
#include <string>

namespace nurv {

enum class RuleContextMatchStatus {
    matched,
    notApplicable,
    invalidContext,
    snapshotExpired,
    snapshotNotEffective,
    incompatibleEvaluator
};

struct RuleContextMatch {
    RuleContextMatchStatus status = RuleContextMatchStatus::notApplicable;
    std::int64_t ruleset_revision = 0;
    std::optional<RuleEffect> effect;  // with `matched` only
};

struct CandidateRuleEvaluation {
    ShadowCandidateStatus status = ShadowCandidateStatus::unavailable;
    // With `evaluated` only: the matched rule's effect.
    std::optional<ShadowCandidateOutcome> outcome;
    std::optional<std::int64_t> ruleset_revision;
    std::optional<std::string> content_sha256;
};

struct RuleEvaluator {
    std::int64_t version = 1;
};

// The snapshot the rule runtime holds, with the package's content digest
// and the trusted time it was loaded at.
struct LoadedRuleSnapshot {
    RuleSnapshot snapshot;
    RuleEvaluator evaluator;
    std::string content_sha256;
    Instant loaded_at;
};

bool ruleMatchesDomain(const RuleItem& rule, const ProtectedActionRequest& request);
bool ruleMatchesAction(const RuleItem& rule, const ProtectedActionRequest& request);
// valid_from <= t < valid_until, a missing bound open.
bool ruleValidAt(const RuleItem& rule, Instant time);
bool ruleMatchesSubject(const RuleItem& rule, const ProtectedActionRequest& request);
// Higher priority first, then id ascending.
bool compareRulesByPriority(const RuleItem& a, const RuleItem& b);

// Validates the snapshot first: RuleSnapshotValidationException passes on.
RuleContextMatch matchRuleContext(const RuleEvaluator& evaluator, const RuleSnapshot& snapshot,
                                  const ProtectedActionRequest& request, Instant trustedTime);

CandidateRuleEvaluation evaluateRuleCandidate(const LoadedRuleSnapshot& loaded, const ProtectedActionRequest& request,
                                              Instant trustedTime) noexcept;

// The evaluation with whether the snapshot itself could not answer (the
// time before its load, stale, expired, not effective, an incompatible
// evaluator, an invalid snapshot), as opposed to a request no rule applies
// to or whose context is invalid.
struct CandidateRuleOutcome {
    CandidateRuleEvaluation evaluation;
    bool snapshotCannotAnswer = false;
};
CandidateRuleOutcome evaluateRuleCandidateOutcome(const LoadedRuleSnapshot& loaded,
                                                  const ProtectedActionRequest& request, Instant trustedTime) noexcept;

}  // namespace nurv
