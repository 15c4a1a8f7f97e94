/*
 * Turns the store's effective package into a snapshot that may be evaluated, or into the readiness
 * that tells why not. The trusted time is read before the store load and again after it; the first
 * reading selects the package, the second decides whether it is still fresh. Exceptions derived
 * from std::exception are caught on the way and end as a readiness, so callers look at the result
 * instead of catching.
 */
#include "rules/runtime/rule_snapshot_loader.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// Used only when the store returned no package, which is why exactFresh is an error here.
RuleSetReadiness readinessOfStoreState(VerifiedRuleStoreState state) {
    switch (state) {
        case VerifiedRuleStoreState::degraded:
            return RuleSetReadiness::degraded;
        case VerifiedRuleStoreState::empty:
            return RuleSetReadiness::empty;
        case VerifiedRuleStoreState::exactFresh:
            return RuleSetReadiness::error;  // fresh without a package
        case VerifiedRuleStoreState::expired:
            return RuleSetReadiness::expired;
        case VerifiedRuleStoreState::incompatibleEvaluator:
            return RuleSetReadiness::incompatibleEvaluator;
        case VerifiedRuleStoreState::scheduled:
            return RuleSetReadiness::scheduled;
        case VerifiedRuleStoreState::secureHighWaterRejected:
            return RuleSetReadiness::secureHighWaterRejected;
        case VerifiedRuleStoreState::stale:
            return RuleSetReadiness::stale;
    }
    return RuleSetReadiness::error;
}

// A clock that throws and a clock without an answer look the same to the caller. The source is
// held by reference, so it must outlive the await; the caller's loader sits in its own coroutine
// frame and does.
QCoro::Task<std::optional<Instant>> readTrustedNowSafely(const TrustedRuleNowSource& source) {
    try {
        const std::optional<Instant> now = co_await source();
        if (now && now->isUtc()) co_return now;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

}  // namespace

RuleSnapshot requireFreshAtTrustedNow(const LoadedRulePackage& loaded, Instant trustedNow) {
    if (!trustedNow.isUtc()) throw ArgumentError("trustedNow must be UTC.");
    if (trustedNow < loaded.loadedAt) throw TrustedClockFailureError(TrustedClockFailure::trustedClockRollback);
    const RuleSnapshot& snapshot = loaded.package.package.snapshot;
    // Both limits are exclusive. With stale_at 12:00 and expires_at 14:00, 11:59 passes and
    // exactly 12:00 is notFresh.
    if (trustedNow < snapshot.stale_at && trustedNow < snapshot.expires_at) return snapshot;
    throw TrustedClockFailureError(TrustedClockFailure::notFresh);
}

QCoro::Task<RuleSetLoad> loadRuleSetForEvaluation(RuleSnapshotLoader loader) {
    RuleSetLoad result;
    const std::optional<Instant> first = co_await readTrustedNowSafely(loader.trustedNow);
    if (!first) {
        result.readiness = RuleSetReadiness::trustedClockRejected;
        co_return result;
    }
    std::optional<RuleStoreLoad> load;
    try {
        load = co_await loadEffectiveRulePackage(loader.store, loader.highWaterCheck, *first);
    } catch (const std::exception&) {
        load.reset();
    }
    // The result starts as error, so a load that threw returns that default unchanged.
    if (!load) co_return result;  // error
    if (!load->loaded) {
        result.readiness = readinessOfStoreState(load->state);
        co_return result;
    }
    // Loading takes time, so the package could go stale meanwhile, and the clock could go back. An
    // equal second reading is accepted; an earlier one is rejected.
    const std::optional<Instant> second = co_await readTrustedNowSafely(loader.trustedNow);
    if (!second || *second < *first) {
        result.readiness = RuleSetReadiness::trustedClockRejected;
        co_return result;
    }
    const LoadedRulePackage& loaded = *load->loaded;
    try {
        // The snapshot is copied out of the package and stored with the second reading, the time
        // at which its freshness was proven.
        RuleSnapshot snapshot = requireFreshAtTrustedNow(loaded, *second);
        result.readiness = RuleSetReadiness::exactFresh;
        result.snapshot =
            LoadedRuleSnapshot{std::move(snapshot), RuleEvaluator{1}, loaded.package.package.contentSha256, *second};
    } catch (const TrustedClockFailureError& failure) {
        if (failure.reason() == TrustedClockFailure::trustedClockRollback) {
            result.readiness = RuleSetReadiness::trustedClockRejected;
        } else {
            // Tells the two notFresh cases apart by the expiry. With stale_at 12:00 and expires_at
            // 14:00, a reading of 13:00 gives stale and 14:00 gives expired.
            result.readiness = *second < loaded.package.package.snapshot.expires_at ? RuleSetReadiness::stale
                                                                                    : RuleSetReadiness::expired;
        }
    } catch (const std::exception&) {
        result.readiness = RuleSetReadiness::error;
    }
    co_return result;
}

}  // namespace nurv
