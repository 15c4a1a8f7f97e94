/*
 * Places an instant in the life of a snapshot and adds the evaluator version check on top. Nothing
 * is stored, so the answer depends only on the snapshot and the time passed in.
 */
#include "rules/snapshot/rule_snapshot_time.h"

#include <stdexcept>

namespace nurv {

RuleSnapshotTimeState ruleSnapshotTimeStateAt(const RuleSnapshot& snapshot, Instant time) {
    const std::int64_t t = time.microsSinceEpoch();
    // With effective 100, stale 200 and expires 300: 99 is not effective, 100 fresh, 200 stale,
    // 300 expired. Expiry is tested before staleness, so a later stale_at cannot prolong a
    // snapshot.
    if (t < snapshot.effective_at.microsSinceEpoch()) return RuleSnapshotTimeState::notEffective;
    if (t >= snapshot.expires_at.microsSinceEpoch()) return RuleSnapshotTimeState::expired;
    return t < snapshot.stale_at.microsSinceEpoch() ? RuleSnapshotTimeState::fresh : RuleSnapshotTimeState::stale;
}

RuleSnapshotFreshness ruleSnapshotFreshnessAt(const RuleSnapshot& snapshot, Instant trustedNow) {
    if (!trustedNow.isUtc()) throw std::invalid_argument("trustedNow must be a UTC instant.");
    // Both version limits are inclusive. An incompatible snapshot is reported as such even when it
    // has also expired.
    if (snapshot.evaluator_min_version > kRuleEvaluatorVersion ||
        snapshot.evaluator_max_version < kRuleEvaluatorVersion) {
        return RuleSnapshotFreshness::incompatibleEvaluator;
    }
    switch (ruleSnapshotTimeStateAt(snapshot, trustedNow)) {
        case RuleSnapshotTimeState::notEffective:
            return RuleSnapshotFreshness::notEffective;
        case RuleSnapshotTimeState::fresh:
            return RuleSnapshotFreshness::fresh;
        case RuleSnapshotTimeState::stale:
            return RuleSnapshotFreshness::stale;
        case RuleSnapshotTimeState::expired:
            break;
    }
    return RuleSnapshotFreshness::expired;
}

}  // namespace nurv
