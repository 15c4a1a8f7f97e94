#pragma once
// A rule snapshot's standing at a time: its window [effective_at,
// expires_at), fresh until stale_at; and, for a stored package at a trusted
// time, whether this client's evaluator (version 1) may use it.

#include "rules/snapshot/rule_snapshot.h"

namespace nurv {

enum class RuleSnapshotTimeState { notEffective, fresh, stale, expired };
enum class RuleSnapshotFreshness { fresh, stale, notEffective, expired, incompatibleEvaluator };

inline constexpr std::int64_t kRuleEvaluatorVersion = 1;

RuleSnapshotTimeState ruleSnapshotTimeStateAt(const RuleSnapshot& snapshot, Instant time);
// std::invalid_argument naming "trustedNow" when the time is not UTC.
RuleSnapshotFreshness ruleSnapshotFreshnessAt(const RuleSnapshot& snapshot, Instant trustedNow);

}  // namespace nurv
