/*
 * Turns one answer from the server, or the lack of one, into a single outcome for the caller. A
 * step reads its position from the verified store, builds a query, fetches a delivery and passes
 * it through head, page, reconciliation and package storage; the first stage that objects ends the
 * delivery with its outcome. Storage failures and store states are translated by the small mapping
 * functions at the top. If the online path yields no outcome, the step falls back to the stored
 * head. Both paths end in the same evaluation of the verified store against an observed head.
 */
#include "rules/distribution/rule_distribution_sync.h"

#include "rules/canonical/signed_rule_json.h"
#include "rules/store/rule_storage_paths.h"
#include "rules/store/verified_rule_store_commit.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

using Outcome = RuleDistributionOutcome;

// Gives two spellings of one folder the same text, so that "a/./b" and "a/b" compare equal. The
// normalisation by lexically_normal works on the text alone and does not follow symbolic links.
std::string boundFolderText(const std::filesystem::path& folder) {
    return normalizeRulePathHere(std::filesystem::absolute(folder).lexically_normal().string());
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind. The return after it serves values outside the enumerators.
Outcome outcomeOfHeadFailure(RuleHeadStorageFailureKind kind) {
    switch (kind) {
        case RuleHeadStorageFailureKind::replay:
            return Outcome::replayRejected;
        case RuleHeadStorageFailureKind::conflict:
            return Outcome::forkRejected;
        case RuleHeadStorageFailureKind::capacity:
            return Outcome::capacityLegacyOnly;
        case RuleHeadStorageFailureKind::degraded:
            return Outcome::degraded;
        case RuleHeadStorageFailureKind::unsafeRoot:
        case RuleHeadStorageFailureKind::integrity:
            return Outcome::invalidHead;
    }
    return Outcome::invalidHead;
}

// Follows the head mapping, except that an unsafe root or an integrity failure counts here against
// the payload instead of the head.
Outcome outcomeOfPackageFailure(RuleStorageFailureKind kind) {
    switch (kind) {
        case RuleStorageFailureKind::capacity:
            return Outcome::capacityLegacyOnly;
        case RuleStorageFailureKind::conflict:
            return Outcome::forkRejected;
        case RuleStorageFailureKind::degraded:
            return Outcome::degraded;
        case RuleStorageFailureKind::unsafeRoot:
        case RuleStorageFailureKind::integrity:
            return Outcome::payloadMismatch;
    }
    return Outcome::payloadMismatch;
}

// The online flag matters only for exactFresh; every other state maps to the same outcome whether
// or not the server was reached.
Outcome outcomeOfStoreState(VerifiedRuleStoreState state, bool online) {
    switch (state) {
        case VerifiedRuleStoreState::exactFresh:
            return online ? Outcome::onlineAtHeadFresh : Outcome::offlineFreshLkg;
        case VerifiedRuleStoreState::empty:
            return Outcome::empty;
        case VerifiedRuleStoreState::scheduled:
            return Outcome::onlineAtHeadScheduled;
        case VerifiedRuleStoreState::stale:
            return Outcome::onlineAtHeadStale;
        case VerifiedRuleStoreState::expired:
            return Outcome::onlineAtHeadExpired;
        case VerifiedRuleStoreState::incompatibleEvaluator:
            return Outcome::onlineAtHeadIncompatible;
        case VerifiedRuleStoreState::degraded:
            return Outcome::degraded;
        case VerifiedRuleStoreState::secureHighWaterRejected:
            return Outcome::secureHighWaterRejected;
    }
    return Outcome::degraded;
}

}  // namespace

// The folders are compared before the arguments are moved into the result, because a moved-from
// store no longer has a dependable folder to compare.
RuleDistributionStores bindRuleDistributionStores(VerifiedRuleStore verified, RuleDistributionHeadStore heads,
                                                  PinnedRuleKeyring pageKeyring) {
    if (boundFolderText(heads.siblingFolder) != boundFolderText(verified.folder)) {
        throw ArgumentError("Distribution stores are not bound.");
    }
    return RuleDistributionStores{std::move(verified), std::move(heads), std::move(pageKeyring)};
}

// An outcome that is not listed counts as not online. stepInChain uses this to decide whether the
// trusted clock has to advance before the outcome may be returned, so a new online outcome must be
// added here.
bool isOnlineRuleOutcome(RuleDistributionOutcome outcome) {
    switch (outcome) {
        case Outcome::onlineAtHeadFresh:
        case Outcome::onlineAtHeadScheduled:
        case Outcome::onlineAtHeadStale:
        case Outcome::onlineAtHeadExpired:
        case Outcome::onlineAtHeadIncompatible:
        case Outcome::onlinePartial:
            return true;
        default:
            return false;
    }
}

// Accepts only an unbroken run that starts right after the queried revision. With an after
// revision of 5 and a head at 8, the items 6, 7, 8 pass as a last page, and 6, 7 pass as a page
// with more to follow.
std::optional<RuleDistributionOutcome> checkPageSequence(const VerifiedDistributionHead& head,
                                                         std::size_t deliveredPackages,
                                                         const VerifiedDistributionPage& verifiedPage,
                                                         const RuleDistributionQuery& query) {
    const DistributionPage& page = verifiedPage.page;
    const std::int64_t a = query.afterRevision;
    const std::int64_t h = head.head.revision;
    // Equal counts are what let storePagePackages use a package's index to pick its page item
    // without a further bounds check.
    if (page.items.size() != deliveredPackages || page.items.size() > kDistributionPageMaxItems) {
        return Outcome::replayRejected;
    }
    // A head below the local revision, such as 4 after 5, is an older state being presented again.
    if (h < a) return Outcome::replayRejected;
    // An empty page is acceptable only as the statement that nothing follows: it is the last page
    // and the head stands at the queried revision. Returning here also keeps back() below from
    // being called on an empty list.
    if (page.items.empty()) {
        if (page.isLastPage && h == a) return std::nullopt;
        return Outcome::gapRejected;
    }
    for (std::size_t k = 0; k < page.items.size(); ++k) {
        if (page.items[k].revision != a + static_cast<std::int64_t>(k) + 1) return Outcome::gapRejected;
    }
    const std::int64_t last = page.items.back().revision;
    // A last page must end exactly at the head and any other page must stop short of it. With the
    // head at 8, a last page ending at 7 and a continuing page ending at 8 are both refused.
    if (last > h || (page.isLastPage && last != h) || (!page.isLastPage && last >= h)) return Outcome::gapRejected;
    return std::nullopt;
}

RuleDistributionSyncer::RuleDistributionSyncer(RuleDistributionStores stores, RuleDistributionClient client,
                                               RuleDistributionCredentialsProvider credentials,
                                               std::function<std::string()> requestIds,
                                               std::shared_ptr<TrustedRuleClock> clock,
                                               std::shared_ptr<SecureRuleHighWaterGuard> highWater)
    : stores_(std::move(stores)),
      client_(client),
      credentials_(std::move(credentials)),
      requestIds_(std::move(requestIds)),
      clock_(std::move(clock)),
      highWater_(std::move(highWater)) {}

// The callable holds its own reference to the guard instead of the syncer, so the guard lives as
// long as the check does. Bootstrap is allowed for a delivery from the server and not for an
// offline evaluation.
RuleHighWaterCheck RuleDistributionSyncer::highWaterCheck(bool allowBootstrap) const {
    std::shared_ptr<SecureRuleHighWaterGuard> guard = highWater_;
    return [guard, allowBootstrap](HighWaterCandidate candidate) {
        return guard->checkSecureRuleHighWater(std::move(candidate), allowBootstrap);
    };
}

// All steps use the one key "step", which is what puts them in a single chain. The queued function
// captures this, so the syncer must outlive its pending steps.
QCoro::Task<RuleDistributionStepResult> RuleDistributionSyncer::runRuleDistributionStep() {
    std::function<QCoro::Task<Outcome>()> step = [this] { return stepInChain(); };
    const Outcome outcome = co_await chain_.run<Outcome>("step", std::move(step));
    co_return RuleDistributionStepResult{outcome};
}

QCoro::Task<RuleDistributionOutcome> RuleDistributionSyncer::stepInChain() {
    const std::optional<Instant> trusted = co_await clock_->readTrustedRuleNow();
    // Without a trusted time the epoch is used, so that a step can still learn its position. This
    // time serves that one read, from which only the revision and hash are taken; a delivery is
    // evaluated at the server's time.
    const Instant readTime = trusted ? *trusted : Instant::fromMicrosSinceEpoch(0, true);
    std::optional<RuleStoreAvailability> availability;
    try {
        availability = readRuleStoreAvailability(stores_.verified, readTime);
    } catch (const std::exception&) {
        availability.reset();
    }
    const std::int64_t revision = availability ? availability->revision.value_or(0) : 0;
    const std::optional<std::string> hash = availability ? availability->envelopeSha256 : std::nullopt;
    // Revision and hash must be present together. Revision 0 without a hash goes on, while
    // revision 7 without a hash, or 0 with one, makes both sides differ and leads to the offline
    // path.
    if (!availability || (revision == 0) != !hash.has_value()) co_return co_await offlineRuleDistributionOutcome();

    std::optional<RuleDistributionQuery> query;
    // This block stands apart from the online one below, whose handler would otherwise swallow the
    // error and turn a query that cannot be built into an offline result.
    try {
        query = buildRuleDistributionQuery(hash, revision, requestIds_());
    } catch (const ArgumentError&) {
        throw RuleDistributionQueryError();
    }

    std::optional<Outcome> online;
    try {
        const RuleDistributionCredentials credentials = co_await credentials_();
        RuleDistributionDelivery delivery = co_await client_.fetchRuleDistribution(*query, credentials);
        const Instant serverTime = delivery.serverTime;
        const Outcome outcome = co_await applyRuleDistributionDelivery(std::move(delivery.payload), *query,
                                                                       highWaterCheck(true), serverTime);
        // A refusal is returned as it is and leaves the clock alone. An online outcome counts only
        // if the clock accepts the server's time; otherwise the step is classified offline,
        // although packages may already have been stored.
        if (!isOnlineRuleOutcome(outcome) || co_await clock_->advanceTrustedRuleClock(serverTime)) online = outcome;
    } catch (const std::exception&) {
        // Failures of the credentials, the fetch, the delivery or the clock all arrive here. The
        // fallback is awaited after the handler because C++ does not allow co_await inside a catch
        // block.
        online.reset();
    }
    if (online) co_return *online;
    co_return co_await offlineRuleDistributionOutcome();
}

// Reads the clock anew and gives up without a trusted time, since freshness could not be judged.
// The head store must then be exact and hold a head before the verified store is measured against
// it.
QCoro::Task<RuleDistributionOutcome> RuleDistributionSyncer::offlineRuleDistributionOutcome() {
    const std::optional<Instant> now = co_await clock_->readTrustedRuleNow();
    if (!now) co_return Outcome::trustedClockRejected;
    std::optional<RuleHeadStoreStatus> status;
    try {
        status = loadDistributionHeadStatus(stores_.heads, *now);
    } catch (const std::exception&) {
        co_return Outcome::degraded;
    }
    // Tested before the exactness check, which would report a store that has not seen a head as
    // degraded.
    if (status->state == RuleHeadStoreState::empty) co_return Outcome::offlineNoObservedHead;
    if (status->state != RuleHeadStoreState::exact || !status->head) co_return Outcome::degraded;
    co_return co_await evaluateAtObservedHead(*status->head, false, highWaterCheck(false), *now);
}

// The stages run in a fixed order: the page is verified against the accepted head, and packages
// are stored only after the page and the local position have been checked. A head accepted here is
// not withdrawn when a later stage refuses. The parameters are taken by value so that they survive
// the coroutine's suspensions.
QCoro::Task<RuleDistributionOutcome> RuleDistributionSyncer::applyRuleDistributionDelivery(
    RuleDistributionPayload payload, RuleDistributionQuery query, RuleHighWaterCheck check, Instant evaluationTime) {
    // Thrown outside the try blocks below; within a step, the handler in stepInChain catches it
    // and the step goes offline.
    if (!evaluationTime.isUtc()) throw ArgumentError("trustedNow must be UTC.");
    std::optional<RuleHeadStoreStatus> status;
    try {
        status = acceptDistributionHead(stores_.heads, payload.headBytes, evaluationTime);
    } catch (const RuleHeadStorageFailure& failure) {
        co_return outcomeOfHeadFailure(failure.code());
    } catch (const std::exception&) {
        co_return Outcome::invalidHead;
    }
    if (status->state != RuleHeadStoreState::exact || !status->head) co_return Outcome::degraded;
    const VerifiedDistributionHead observed = *status->head;

    std::optional<VerifiedDistributionPage> page;
    try {
        // The page is checked with its own keyring, whereas storePagePackages checks each package
        // with the keyring of the verified store.
        page = verifyDistributionPage(observed, parseDistributionPage(payload.pageBytes), query, evaluationTime,
                                      stores_.pageKeyring);
    } catch (const std::exception&) {
        co_return Outcome::invalidPage;
    }
    if (auto outcome = checkPageSequence(observed, payload.packageBytes->size(), *page, query)) co_return *outcome;
    if (auto outcome = reconcileStoreWithQuery(payload, query, evaluationTime)) co_return *outcome;
    if (auto outcome = storePagePackages(observed, payload, *page, evaluationTime)) co_return *outcome;
    // With more pages to come the store cannot match the head yet, and evaluating it now would
    // report a gap. A later step asks again from the position the store has then reached.
    if (!page->page.isLastPage) co_return Outcome::onlinePartial;
    co_return co_await evaluateAtObservedHead(observed, true, std::move(check), evaluationTime);
}

// Reads the store again because the step was suspended for the credentials and the fetch after the
// query was built, and the store may have changed meanwhile.
std::optional<RuleDistributionOutcome> RuleDistributionSyncer::reconcileStoreWithQuery(
    const RuleDistributionPayload& payload, const RuleDistributionQuery& query, Instant evaluationTime) {
    RuleStoreAvailability availability;
    try {
        availability = readRuleStoreAvailability(stores_.verified, evaluationTime);
    } catch (const std::exception&) {
        return Outcome::degraded;
    }
    const std::int64_t stored = availability.revision.value_or(0);
    const std::int64_t after = query.afterRevision;
    // An empty store has no hash to compare and counts as agreeing. Otherwise both hashes must be
    // present and equal.
    const bool hashesAgree =
        stored == 0 || (availability.envelopeSha256 && query.afterEnvelopeSha256 &&
                        sameTextFixedTime(*availability.envelopeSha256, *query.afterEnvelopeSha256));
    const bool healthy = availability.availability != RuleSnapshotAvailability::unavailable &&
                         availability.availability != RuleSnapshotAvailability::degradedLastKnownGood &&
                         !availability.incomplete;
    if (healthy) {
        // A store at 4 for a query after 5 has lost ground and leaves a gap; a store at 5 with
        // another hash is on a different branch. A store already past the queried revision passes
        // here and is left to the package commits.
        if (stored < after) return Outcome::gapRejected;
        if (stored == after && after > 0 && !hashesAgree) return Outcome::forkRejected;
        return std::nullopt;
    }
    // Only an interrupted commit of the first delivered package may go on:
    // storing the packages completes it.
    if (stored != after || !hashesAgree || payload.packageBytes->empty()) return Outcome::degraded;
    try {
        if (canResumePendingPackage(stores_.verified, payload.packageBytes->front(), evaluationTime)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return Outcome::degraded;
    }
    return Outcome::degraded;
}

// Verifies and commits one package at a time, so the packages before a refused one stay stored.
// Each must agree with its page item and name the envelope hash of its predecessor, which ties the
// packages to each other and to the queried position.
std::optional<RuleDistributionOutcome> RuleDistributionSyncer::storePagePackages(const VerifiedDistributionHead& head,
                                                                                 const RuleDistributionPayload& payload,
                                                                                 const VerifiedDistributionPage& page,
                                                                                 Instant evaluationTime) {
    // The chain starts at the hash the page says was queried. If there is none, the first package
    // passes only if it names no predecessor.
    std::optional<std::string> running = page.page.queryAfterEnvelopeSha256;
    const std::vector<std::string>& packages = *payload.packageBytes;
    for (std::size_t j = 0; j < packages.size(); ++j) {
        const DistributionPageItem& item = page.page.items[j];
        std::optional<VerifiedRulePackage> verified;
        try {
            verified = verifySignedRulePackage(parseSignedRulePackage(packages[j]), stores_.verified.packageKeyring);
        } catch (const std::exception&) {
            return Outcome::payloadMismatch;
        }
        if (verified->revision() != item.revision || verified->package.contentSha256 != item.contentSha256 ||
            verified->envelopeSha256 != item.envelopeSha256 || verified->package.previousEnvelopeSha256 != running) {
            return Outcome::payloadMismatch;
        }
        try {
            commitRulePackage(stores_.verified, packages[j], evaluationTime);
        } catch (const RuleStorageFailure& failure) {
            return outcomeOfPackageFailure(failure.code());
        } catch (const std::exception&) {
            return Outcome::payloadMismatch;
        }
        running = verified->envelopeSha256;
    }
    if (page.page.isLastPage) {
        // The chain must end at the envelope the head names. On an empty last page the running
        // hash is still the queried one, so this also catches a head with the same revision but
        // another envelope.
        if (running != head.head.packageEnvelopeSha256) return Outcome::payloadMismatch;
        if (!page.page.items.empty() && page.page.items.back().contentSha256 != head.head.contentSha256) {
            return Outcome::payloadMismatch;
        }
    }
    return std::nullopt;
}

// Inspects the store, compares its summary with the head and then confirms that the head is still
// the stored one. The outcome is returned only after this last check.
QCoro::Task<RuleDistributionOutcome> RuleDistributionSyncer::evaluateAtObservedHead(VerifiedDistributionHead head,
                                                                                    bool online,
                                                                                    RuleHighWaterCheck check,
                                                                                    Instant evaluationTime) {
    std::optional<RuleStoreInspection> inspection;
    try {
        inspection = co_await inspectRuleStore(stores_.verified, std::move(check), evaluationTime);
    } catch (const std::exception&) {
        inspection.reset();
    }
    if (!inspection) co_return Outcome::degraded;
    // Comes before the summary check, so that a high-water refusal is not reported as a gap or as
    // being behind.
    if (inspection->state == VerifiedRuleStoreState::secureHighWaterRejected) {
        co_return Outcome::secureHighWaterRejected;
    }
    if (!inspection->summary || !summaryMatchesHead(*inspection->summary, head)) {
        // After a completed delivery the store should have reached the head, so a mismatch is a
        // gap. Offline it only means that a newer head was seen than the packages stored so far.
        co_return online ? Outcome::gapRejected : Outcome::offlineBehindObservedHead;
    }
    const Outcome mapped = outcomeOfStoreState(inspection->state, online);
    std::optional<RuleHeadStoreStatus> status;
    try {
        // The inspection is awaited and the head store may change during it; a mapped state that
        // belongs to a replaced head must not be returned.
        status = loadDistributionHeadStatus(stores_.heads, evaluationTime);
    } catch (const std::exception&) {
        co_return Outcome::observedHeadChangedLegacyOnly;
    }
    if (status->state != RuleHeadStoreState::exact || !status->head || !sameDistributionHead(*status->head, head)) {
        co_return Outcome::observedHeadChangedLegacyOnly;
    }
    co_return mapped;
}

}  // namespace nurv
