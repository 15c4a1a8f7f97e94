// A rule snapshot's time state and freshness at the edges of its window.

#include "rules/snapshot/rule_snapshot_time.h"

#include "rules/snapshot/rule_snapshot_document.h"

#include "rule_snapshot_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace nurv::testing {
namespace {

// Takes times at the three bounds of a snapshot and one microsecond before them, and checks the
// state and the freshness read from each. A bound belongs to the period it opens: fresh runs from
// effective_at up to but not including stale_at, stale from there up to expires_at, and expired
// from then on. The two functions agree here; freshness also weighs the evaluator version.
TEST(RuleSnapshotTimeTest, TheWindowIsHalfOpenAtMicrosecondResolution) {
    const RuleSnapshot s = parseRuleSnapshotPayload(sampleSnapshotPayload());
    const Duration micro(1);
    const struct {
        Instant time;
        RuleSnapshotTimeState state;
        RuleSnapshotFreshness freshness;
    } cases[] = {
        {s.effective_at - micro, RuleSnapshotTimeState::notEffective, RuleSnapshotFreshness::notEffective},
        {s.effective_at, RuleSnapshotTimeState::fresh, RuleSnapshotFreshness::fresh},
        {s.stale_at - micro, RuleSnapshotTimeState::fresh, RuleSnapshotFreshness::fresh},
        {s.stale_at, RuleSnapshotTimeState::stale, RuleSnapshotFreshness::stale},
        {s.expires_at - micro, RuleSnapshotTimeState::stale, RuleSnapshotFreshness::stale},
        {s.expires_at, RuleSnapshotTimeState::expired, RuleSnapshotFreshness::expired},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruleSnapshotTimeStateAt(s, c.time), c.state) << c.time.toIso8601();
        EXPECT_EQ(ruleSnapshotFreshnessAt(s, c.time), c.freshness) << c.time.toIso8601();
    }
}

TEST(RuleSnapshotTimeTest, AnotherEvaluatorVersionIsIncompatibleAtAnyTimeAndLocalTimeIsRefused) {
    RuleSnapshot s = parseRuleSnapshotPayload(sampleSnapshotPayload());
    s.evaluator_min_version = 2;
    s.evaluator_max_version = 2;
    // The range 2 to 2 excludes the evaluator in use, and that outweighs the time: expires_at
    // gives the same answer as effective_at.
    EXPECT_EQ(ruleSnapshotFreshnessAt(s, s.effective_at), RuleSnapshotFreshness::incompatibleEvaluator);
    EXPECT_EQ(ruleSnapshotFreshnessAt(s, s.expires_at), RuleSnapshotFreshness::incompatibleEvaluator);
    // The instant is the same, but in local form it is refused before the mismatch can be
    // reported.
    EXPECT_THROW(ruleSnapshotFreshnessAt(s, s.effective_at.toLocal()), std::invalid_argument);
}

}  // namespace
}  // namespace nurv::testing
