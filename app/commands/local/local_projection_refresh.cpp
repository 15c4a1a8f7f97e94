/*
 * Reacts to a coordinator change in two steps: the listener settles the workspace and asks for a
 * rebuild at once, then starts a coroutine that reads both lists later. A generation number
 * decides which coroutine counts; it is compared before the reads and again before the store,
 * because newer changes can arrive during a suspension. The coroutine shares ownership of its
 * object, but the shell is a raw pointer, so detach() has to come before the shell goes away.
 */
#include "commands/local/local_projection_refresh.h"

#include "commands/pilot_local_projection.h"
#include "core/async/async_time.h"
#include "core/base/exception_text.h"

#include <exception>
#include <utility>

namespace nurv {
// The private constructor rules out make_shared, and a shared owner is required because scheduling
// calls shared_from_this().
std::shared_ptr<LocalProjectionRefresh> LocalProjectionRefresh::create(LocalProjectionRefreshInputs inputs) {
    return std::shared_ptr<LocalProjectionRefresh>(new LocalProjectionRefresh(std::move(inputs)));
}

void LocalProjectionRefresh::onCoordinatorChanged() {
    if (detached_ || inputs_.shell == nullptr || !inputs_.shell->signedIn()) return;
    if (inputs_.workspace != nullptr) {
        const CoordinatorSnapshot& snapshot = inputs_.coordinator->snapshot();
        const std::optional<CoordinatorHostSession> recorded = inputs_.workspace->recordedHostSession();
        // The workspace's record, the shell's session and the snapshot must agree, generation
        // included. An empty record never counts as a match, even when the others are empty too.
        const bool sameSession = recorded && recorded == inputs_.shell->currentHostSession() &&
                                 recorded == snapshot.session &&
                                 inputs_.workspace->recordedCoordinatorGeneration() == snapshot.generation;
        if (sameSession) {
            if (inputs_.workspace->holdsState()) inputs_.workspace->revalidate();
        } else {
            inputs_.workspace->invalidate();
        }
    }
    inputs_.shell->requestRebuild();
    scheduleLocalProjectionRefresh();
}

void LocalProjectionRefresh::scheduleLocalProjectionRefresh() {
    if (detached_) return;
    const std::int64_t generation = ++generation_;
    Completion<void> done;
    // The new completion takes the slot before the task starts, and the old one becomes what that
    // task waits for. Three calls in one turn give generations 1, 2 and 3; the first two then find
    // 3 in generation_ and end without reading.
    std::optional<Completion<void>> previous = std::exchange(inFlight_, done);
    static_cast<void>(
        completeFrom(runLocalProjectionRefresh(shared_from_this(), generation, std::move(previous)), done));
}

void LocalProjectionRefresh::detach() { detached_ = true; }

bool LocalProjectionRefresh::current(std::int64_t generation) const {
    return !detached_ && inputs_.shell != nullptr && inputs_.shell->signedIn() && generation_ == generation;
}

bool LocalProjectionRefresh::hasSession() const {
    return inputs_.coordinator && inputs_.coordinator->snapshot().session.has_value();
}

QCoro::Task<void> LocalProjectionRefresh::runLocalProjectionRefresh(std::shared_ptr<LocalProjectionRefresh> self,
                                                                    std::int64_t generation,
                                                                    std::optional<Completion<void>> previous) {
    // One turn of the loop first, so that changes in quick succession leave
    // only the newest refresh to read.
    Clock* clock = self->inputs_.clock != nullptr ? self->inputs_.clock : &Clock::system();
    co_await sleepFor(clock, Duration::zero());
    if (previous) {
        try {
            co_await *previous;
        } catch (...) {
            // The predecessor's failure is its own.
        }
    }
    // Asked after both waits, since a sign-out, a detach or a newer call may have come meanwhile.
    // Passing also shows that shell and coordinator are set, which the steps below rely on.
    if (!self->current(generation) || !self->hasSession()) co_return;

    std::exception_ptr failure;
    std::vector<LocalClientEntry> entries;
    std::vector<LocalClientState> states;
    // Both reads start before either is awaited.
    QCoro::Task<std::vector<LocalClientEntry>> listing =
        listLocalClientEntries(self->inputs_.coordinator, self->inputs_.reads);
    QCoro::Task<std::vector<LocalClientState>> reading =
        readLocalClientStates(self->inputs_.coordinator, self->inputs_.reads);
    try {
        entries = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited even when the listing failed, so that both reads have ended before this refresh
    // does; the first failure is the one logged.
    try {
        states = co_await std::move(reading);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (!failure && self->current(generation) && self->hasSession()) {
        try {
            self->inputs_.shell->storeLocalProjection(std::move(entries), std::move(states));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A superseded refresh still logs its failure; only detachment silences it.
    if (failure && !self->detached_) {
        self->inputs_.shell->appendDebugLog(kPilotProjectionRefreshFailedLog + exceptionText(failure));
    }
}

}  // namespace nurv
