#include "rules/store/verified_rule_store_selection.h"

#include "core/base/errors.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

RuleStoreSelection ruleSelectionState(VerifiedRuleStoreState state) {
    RuleStoreSelection selection;
    selection.state = state;
    return selection;
}

// Steps shared by both selections; `gateOnFreshness` applies the freshness
// step before the candidate is built.
RuleStoreSelection ruleSelectionOfHead(const RuleStoreContents& contents, Instant trustedNow, bool gateOnFreshness) {
    if (contents.highestRevision == 0) return ruleSelectionState(VerifiedRuleStoreState::empty);
    if (!contents.complete || contents.accepted.empty()) return ruleSelectionState(VerifiedRuleStoreState::degraded);
    const VerifiedRulePackage& head = contents.accepted.back();
    const std::int64_t d = head.revision();
    if (d != contents.highestCommittedName || d != contents.highestRevision) {
        return ruleSelectionState(VerifiedRuleStoreState::degraded);
    }
    const RuleSnapshotFreshness freshness = ruleSnapshotFreshnessAt(head.package.snapshot, trustedNow);
    if (gateOnFreshness && freshness != RuleSnapshotFreshness::fresh) {
        return ruleSelectionState(storeStateForFreshness(freshness));
    }
    const VerifiedRuleCommit* commit = nullptr;
    std::size_t commits = 0;
    for (const VerifiedRuleCommit& record : contents.verifiedCommits) {
        if (record.revision == d) {
            ++commits;
            commit = &record;
        }
    }
    if (commits != 1) throw FormatError("The committed rule head has no single commit record.");
    std::vector<std::string> lineage;
    lineage.reserve(contents.accepted.size());
    for (const VerifiedRulePackage& package : contents.accepted) lineage.push_back(package.envelopeSha256);
    if (lineage.size() > kSecureRuleHighWaterMaxLineage || lineage.size() != static_cast<std::size_t>(d) ||
        lineage.back() != commit->envelopeSha256) {
        return ruleSelectionState(VerifiedRuleStoreState::degraded);
    }
    RuleStoreSelection selection;
    selection.candidate = highWaterCandidateFor(*commit, std::move(lineage));
    selection.head = head;
    selection.freshness = freshness;
    return selection;
}

RuleStoreSelection ruleSelectionPass(const VerifiedRuleStore& store, Instant trustedNow, bool gateOnFreshness) {
    RuleStoreSelection selection;
    runLockedRulePass(store, trustedNow, [&](RuleStorePass& pass) {
        selection = gateOnFreshness ? selectEffectiveRuleSnapshot(pass.contents, trustedNow)
                                    : inspectCommittedRuleHead(pass.contents, trustedNow);
    });
    return selection;
}

// The high-water binding: the check between two passes whose candidates
// must be the same. Answers the bound selection, or nothing when it was
// refused (secureHighWaterRejected) — or the first pass's state.
QCoro::Task<RuleStoreSelection> ruleSelectionBound(VerifiedRuleStore store, RuleHighWaterCheck check,
                                                   Instant trustedNow, bool gateOnFreshness) {
    const RuleStoreSelection first = ruleSelectionPass(store, trustedNow, gateOnFreshness);
    if (first.state) co_return first;
    bool accepted = false;
    try {
        accepted = co_await check(*first.candidate);
    } catch (const std::exception&) {
        try {
            verifyRuleStoreRoot(store);
        } catch (const std::exception&) {
            // Refused either way.
        }
        co_return ruleSelectionState(VerifiedRuleStoreState::secureHighWaterRejected);
    }
    try {
        verifyRuleStoreRoot(store);
    } catch (const RuleStorageFailure&) {
        co_return ruleSelectionState(VerifiedRuleStoreState::secureHighWaterRejected);
    }
    if (!accepted) co_return ruleSelectionState(VerifiedRuleStoreState::secureHighWaterRejected);
    const RuleStoreSelection second = ruleSelectionPass(store, trustedNow, gateOnFreshness);
    if (second.state || *second.candidate != *first.candidate) {
        co_return ruleSelectionState(VerifiedRuleStoreState::secureHighWaterRejected);
    }
    co_return second;
}

}  // namespace

HighWaterCandidate highWaterCandidateFor(const VerifiedRuleCommit& commit, std::vector<std::string> lineage) {
    HighWaterCandidate candidate{commit.revision,
                                 commit.snapshotId,
                                 commit.product,
                                 commit.channel,
                                 commit.schemaVersion,
                                 commit.evaluatorMinVersion,
                                 commit.evaluatorMaxVersion,
                                 commit.contentSha256,
                                 commit.envelopeSha256,
                                 commit.previousEnvelopeSha256,
                                 commit.keyId,
                                 std::move(lineage),
                                 {}};
    candidate.lineageChainSha256 = envelopeLineageChainSha256(candidate.lineage);
    return candidate;
}

VerifiedRuleStoreState storeStateForFreshness(RuleSnapshotFreshness freshness) {
    switch (freshness) {
        case RuleSnapshotFreshness::fresh:
            return VerifiedRuleStoreState::exactFresh;
        case RuleSnapshotFreshness::stale:
            return VerifiedRuleStoreState::stale;
        case RuleSnapshotFreshness::notEffective:
            return VerifiedRuleStoreState::scheduled;
        case RuleSnapshotFreshness::expired:
            return VerifiedRuleStoreState::expired;
        case RuleSnapshotFreshness::incompatibleEvaluator:
            return VerifiedRuleStoreState::incompatibleEvaluator;
    }
    return VerifiedRuleStoreState::degraded;
}

RuleSnapshotAvailability availabilityForFreshness(RuleSnapshotFreshness freshness) {
    switch (freshness) {
        case RuleSnapshotFreshness::fresh:
            return RuleSnapshotAvailability::exactFresh;
        case RuleSnapshotFreshness::stale:
            return RuleSnapshotAvailability::stale;
        case RuleSnapshotFreshness::notEffective:
            return RuleSnapshotAvailability::scheduled;
        case RuleSnapshotFreshness::expired:
            return RuleSnapshotAvailability::expired;
        case RuleSnapshotFreshness::incompatibleEvaluator:
            return RuleSnapshotAvailability::incompatibleEvaluator;
    }
    return RuleSnapshotAvailability::unavailable;
}

RuleStoreSelection selectEffectiveRuleSnapshot(const RuleStoreContents& contents, Instant trustedNow) {
    return ruleSelectionOfHead(contents, trustedNow, true);
}

RuleStoreSelection inspectCommittedRuleHead(const RuleStoreContents& contents, Instant trustedNow) {
    return ruleSelectionOfHead(contents, trustedNow, false);
}

RuleStoreAvailability describeRuleStoreAvailability(const RuleStoreContents& contents, Instant trustedNow) {
    RuleStoreAvailability availability;
    if (contents.highestRevision == 0) return availability;
    availability.highestCommittedName = contents.highestCommittedName;
    if (contents.accepted.empty()) {
        availability.availability = RuleSnapshotAvailability::unavailable;
        availability.incomplete = true;
        return availability;
    }
    const VerifiedRulePackage& head = contents.accepted.back();
    availability.availability =
        contents.complete ? availabilityForFreshness(ruleSnapshotFreshnessAt(head.package.snapshot, trustedNow))
                          : RuleSnapshotAvailability::degradedLastKnownGood;
    availability.incomplete = !contents.complete;
    availability.revision = head.revision();
    availability.snapshotId = head.package.snapshot.snapshot_id;
    availability.contentSha256 = head.package.contentSha256;
    availability.envelopeSha256 = head.envelopeSha256;
    availability.semanticSha256 = ruleSemanticSha256(head.package.snapshot);
    return availability;
}

QCoro::Task<RuleStoreLoad> loadEffectiveRulePackage(VerifiedRuleStore store, RuleHighWaterCheck check,
                                                    Instant trustedNow) {
    const RuleStoreSelection bound = co_await ruleSelectionBound(std::move(store), std::move(check), trustedNow, true);
    RuleStoreLoad load;
    if (bound.state) {
        load.state = *bound.state;
        co_return load;
    }
    load.state = VerifiedRuleStoreState::exactFresh;
    load.loaded = LoadedRulePackage{*bound.head, trustedNow};
    co_return load;
}

QCoro::Task<RuleStoreInspection> inspectRuleStore(VerifiedRuleStore store, RuleHighWaterCheck check,
                                                  Instant trustedNow) {
    const RuleStoreSelection bound = co_await ruleSelectionBound(std::move(store), std::move(check), trustedNow, false);
    RuleStoreInspection inspection;
    if (bound.state) {
        inspection.state = *bound.state;
        co_return inspection;
    }
    inspection.state = storeStateForFreshness(bound.freshness);
    inspection.summary = packageEnvelopeSummary(*bound.head);
    if (inspection.state == VerifiedRuleStoreState::exactFresh) {
        inspection.loaded = LoadedRulePackage{*bound.head, trustedNow};
    }
    co_return inspection;
}

RuleStoreAvailability readRuleStoreAvailability(const VerifiedRuleStore& store, Instant trustedNow) {
    RuleStoreAvailability availability;
    runLockedRulePass(store, trustedNow, [&](RuleStorePass& pass) {
        availability = describeRuleStoreAvailability(pass.contents, trustedNow);
    });
    return availability;
}

}  // namespace nurv
