/*
 * Picks the one rule of a snapshot that applies to a protected action and reports its effect as a
 * candidate result. matchRuleContext validates the snapshot and the request, checks version and
 * time, and then filters the rules down to the one that sorts first. evaluateRuleCandidateOutcome
 * wraps it for callers that must not see exceptions and records separately whether the snapshot
 * itself was unable to answer. Two times are in play: the trusted time judges the snapshot, the
 * request's time judges each rule.
 */
#include "rules/evaluation/rule_evaluation.h"

#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/snapshot/rule_snapshot_time.h"
#include "rules/snapshot/rule_snapshot_validation.h"
#include "rules/snapshot/rule_vocabulary.h"

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

bool ruleEvaluationHas(const std::vector<std::string>& set, const std::string& value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// One permission that is unknown or belongs to another domain invalidates the whole request. Only
// the action is normalised here; role, status and permissions must already arrive in normal form.
bool isValidRuleContext(const ProtectedActionRequest& request) {
    const std::string prefix = ruleDomainPrefix(request.domain);
    const std::string action = normalizedKey(request.action);
    if (!isProtectedRuleAction(action) || !action.starts_with(prefix)) return false;
    if (!isProtectedRuleRole(request.role) || !isRuleDomainStatus(request.domain, request.status)) return false;
    if (request.point_id && !isRuleUuidText(*request.point_id)) return false;
    for (const std::string& permission : request.permissions) {
        if (!isProtectedRulePermission(permission) || !permission.starts_with(prefix)) return false;
    }
    return true;
}

}  // namespace

bool ruleMatchesDomain(const RuleItem& rule, const ProtectedActionRequest& request) {
    return rule.domain == request.domain;
}

bool ruleMatchesAction(const RuleItem& rule, const ProtectedActionRequest& request) {
    return normalizedKey(rule.action) == normalizedKey(request.action);
}

// The start is inclusive and the end exclusive: a rule valid from 100 until 200 applies at 100 and
// 199 but not at 200. A missing bound leaves that side open.
bool ruleValidAt(const RuleItem& rule, Instant time) {
    const std::int64_t t = time.microsSinceEpoch();
    return (!rule.valid_from || t >= rule.valid_from->microsSinceEpoch()) &&
           (!rule.valid_until || t < rule.valid_until->microsSinceEpoch());
}

// An empty list sets no condition. For roles, statuses and points one match is enough, while the
// required permissions must all be held.
bool ruleMatchesSubject(const RuleItem& rule, const ProtectedActionRequest& request) {
    const RuleCondition& c = rule.condition;
    // A rule for "admin" also covers "super_admin", but a rule for "super_admin" does not cover
    // "admin".
    if (!c.roles.empty() && !ruleEvaluationHas(c.roles, request.role) &&
        !(request.role == "super_admin" && ruleEvaluationHas(c.roles, "admin"))) {
        return false;
    }
    if (!c.statuses.empty() && !ruleEvaluationHas(c.statuses, request.status)) return false;
    // A request without a point cannot satisfy a rule limited to certain points.
    if (!c.point_ids.empty() && (!request.point_id || !ruleEvaluationHas(c.point_ids, *request.point_id))) return false;
    for (const std::string& permission : c.required_permissions) {
        if (!ruleEvaluationHas(request.permissions, permission)) return false;
    }
    return true;
}

// Higher priority sorts first, so 10 comes before 5, and equal priorities fall back to the smaller
// id in UTF-16 order. With distinct ids the choice does not depend on the order of rules in the
// snapshot.
bool compareRulesByPriority(const RuleItem& a, const RuleItem& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    return compareUtf16(a.id, b.id) < 0;
}

// The checks run from request to version to time, and the first that fails sets the status. A
// snapshot that fails validation raises an exception instead of giving a status.
RuleContextMatch matchRuleContext(const RuleEvaluator& evaluator, const RuleSnapshot& snapshot,
                                  const ProtectedActionRequest& request, Instant trustedTime) {
    validateRuleSnapshot(snapshot);
    RuleContextMatch match;
    match.ruleset_revision = snapshot.ruleset_revision;
    if (!isValidRuleContext(request)) {
        match.status = RuleContextMatchStatus::invalidContext;
        return match;
    }
    if (evaluator.version < snapshot.evaluator_min_version || evaluator.version > snapshot.evaluator_max_version) {
        match.status = RuleContextMatchStatus::incompatibleEvaluator;
        return match;
    }
    switch (ruleSnapshotTimeStateAt(snapshot, trustedTime)) {
        case RuleSnapshotTimeState::notEffective:
            match.status = RuleContextMatchStatus::snapshotNotEffective;
            return match;
        case RuleSnapshotTimeState::expired:
            match.status = RuleContextMatchStatus::snapshotExpired;
            return match;
        case RuleSnapshotTimeState::fresh:
        // A stale snapshot is still matched here; evaluateRuleCandidateOutcome turns it away
        // before calling.
        case RuleSnapshotTimeState::stale:
            break;
    }
    const RuleItem* first = nullptr;
    for (const RuleItem& rule : snapshot.rules) {
        if (!rule.enabled || !ruleMatchesDomain(rule, request) || !ruleMatchesAction(rule, request) ||
            !ruleValidAt(rule, request.time) || !ruleMatchesSubject(rule, request)) {
            continue;
        }
        // Keeps the best rule seen so far, which needs one pass and no sorting.
        if (first == nullptr || compareRulesByPriority(rule, *first)) first = &rule;
    }
    if (first == nullptr) {
        match.status = RuleContextMatchStatus::notApplicable;
        return match;
    }
    match.status = RuleContextMatchStatus::matched;
    match.effect = first->effect;
    return match;
}

CandidateRuleEvaluation evaluateRuleCandidate(const LoadedRuleSnapshot& loaded, const ProtectedActionRequest& request,
                                              Instant trustedTime) noexcept {
    return evaluateRuleCandidateOutcome(loaded, request, trustedTime).evaluation;
}

// Being noexcept, it must handle every exception inside, as one that escaped would end the
// program.
CandidateRuleOutcome evaluateRuleCandidateOutcome(const LoadedRuleSnapshot& loaded,
                                                  const ProtectedActionRequest& request, Instant trustedTime) noexcept {
    CandidateRuleOutcome outcome;
    CandidateRuleEvaluation& result = outcome.evaluation;
    const std::int64_t t = trustedTime.microsSinceEpoch();
    // Answers only from loaded_at up to the earlier of stale_at and expires_at. Loaded at 100,
    // stale at 200 and expiring at 300, it answers at 150 but not at 200.
    if (!trustedTime.isUtc() || t < loaded.loaded_at.microsSinceEpoch() ||
        t >= loaded.snapshot.stale_at.microsSinceEpoch() || t >= loaded.snapshot.expires_at.microsSinceEpoch()) {
        outcome.snapshotCannotAnswer = true;
        return outcome;
    }
    try {
        const RuleContextMatch match = matchRuleContext(loaded.evaluator, loaded.snapshot, request, trustedTime);
        // The fault lies with the request, so the snapshot is not marked as unable to answer.
        if (match.status == RuleContextMatchStatus::invalidContext) {
            result.status = ShadowCandidateStatus::error;
            return outcome;
        }
        if (match.status != RuleContextMatchStatus::matched) {
            // That no rule applies is a proper answer; a wrong evaluator version or a snapshot
            // outside its time is not.
            outcome.snapshotCannotAnswer = match.status != RuleContextMatchStatus::notApplicable;
            return outcome;
        }
        if (match.ruleset_revision < 1 || match.ruleset_revision > 1000000000 || !isDigestText(loaded.content_sha256)) {
            result.status = ShadowCandidateStatus::error;
            outcome.snapshotCannotAnswer = true;
            return outcome;
        }
        result.status = ShadowCandidateStatus::evaluated;
        // The candidate outcome of the same name as the rule's effect.
        if (match.effect) result.outcome = sameNamedEnumValue<ShadowCandidateOutcome>(*match.effect);
        result.ruleset_revision = match.ruleset_revision;
        result.content_sha256 = loaded.content_sha256;
    } catch (...) {
        // An invalid snapshot: validation refused it.
        result = CandidateRuleEvaluation();
        result.status = ShadowCandidateStatus::error;
        outcome.snapshotCannotAnswer = true;
    }
    return outcome;
}

}  // namespace nurv
