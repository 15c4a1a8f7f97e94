#pragma once
// What the loaded verified store means: the effective snapshot for
// evaluation (fresh at trusted time), the committed head for the
// distribution step, and the availability report. The first two bind the
// committed head to the secure high-water mark with a check made between
// two locked passes, so the chain that passed the check is the chain used.

#include "core/base/enum_text.h"
#include "rules/clock/secure_rule_high_water.h"
#include "rules/snapshot/rule_snapshot_time.h"
#include "rules/store/verified_rule_store.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

using VerifiedRuleStoreState = VerifiedRuleStoreViewStatus;
NURV_ENUM(RuleSnapshotAvailability, degradedLastKnownGood, empty, exactFresh, expired, incompatibleEvaluator, scheduled,
          stale, unavailable);

struct LoadedRulePackage {
    VerifiedRulePackage package;
    Instant loadedAt;  // the trusted time of the load
};

struct RuleStoreLoad {
    VerifiedRuleStoreState state = VerifiedRuleStoreState::empty;
    std::optional<LoadedRulePackage> loaded;  // exactly when exactFresh
};

struct RuleStoreInspection {
    VerifiedRuleStoreState state = VerifiedRuleStoreState::empty;
    std::optional<PackageEnvelopeSummary> summary;
    std::optional<LoadedRulePackage> loaded;  // only when exactFresh
};

struct RuleStoreAvailability {
    RuleSnapshotAvailability availability = RuleSnapshotAvailability::empty;
    std::int64_t highestCommittedName = 0;
    std::optional<std::int64_t> revision;
    std::optional<std::string> snapshotId;
    std::optional<std::string> contentSha256;
    std::optional<std::string> envelopeSha256;
    std::optional<std::string> semanticSha256;
    bool incomplete = false;
};

// A state, or the head's candidate with the head package and its freshness.
struct RuleStoreSelection {
    std::optional<VerifiedRuleStoreState> state;
    std::optional<HighWaterCandidate> candidate;
    std::optional<VerifiedRulePackage> head;
    RuleSnapshotFreshness freshness = RuleSnapshotFreshness::fresh;
};

// The high-water candidate of a committed head: the commit's values and the
// lineage of exact envelope hashes.
HighWaterCandidate highWaterCandidateFor(const VerifiedRuleCommit& commit, std::vector<std::string> lineage);

VerifiedRuleStoreState storeStateForFreshness(RuleSnapshotFreshness freshness);
RuleSnapshotAvailability availabilityForFreshness(RuleSnapshotFreshness freshness);

RuleStoreSelection selectEffectiveRuleSnapshot(const RuleStoreContents& contents, Instant trustedNow);
// The same without the freshness gate.
RuleStoreSelection inspectCommittedRuleHead(const RuleStoreContents& contents, Instant trustedNow);
RuleStoreAvailability describeRuleStoreAvailability(const RuleStoreContents& contents, Instant trustedNow);

// The high-water check a caller binds with (it may or may not create the
// first record).
using RuleHighWaterCheck = std::function<QCoro::Task<bool>(HighWaterCandidate)>;

QCoro::Task<RuleStoreLoad> loadEffectiveRulePackage(VerifiedRuleStore store, RuleHighWaterCheck check,
                                                    Instant trustedNow);
QCoro::Task<RuleStoreInspection> inspectRuleStore(VerifiedRuleStore store, RuleHighWaterCheck check,
                                                  Instant trustedNow);
// One locked pass, then the description of its contents.
RuleStoreAvailability readRuleStoreAvailability(const VerifiedRuleStore& store, Instant trustedNow);

}  // namespace nurv
