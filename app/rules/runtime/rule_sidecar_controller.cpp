/*
 * Keeps a rule snapshot ready for evaluation by running passes that sync, load and then hold it,
 * on request and on a periodic timer. The passes share one serializer key and a State that
 * outlives the controller while a pass is suspended. Dropping the snapshot raises a generation
 * number, and a pass that finds it changed after an await discards its result. Starting drops the
 * snapshot, sets the timer and queues a pass; stopping cancels the timer and drops the snapshot.
 */
#include "rules/runtime/rule_sidecar_controller.h"

#include "core/async/timer_slot.h"

#include <utility>

namespace nurv {

struct RuleSidecarController::State {
    RuleSidecarParts parts;
    std::optional<LoadedRuleSnapshot> held;
    std::optional<Duration> stopwatchStart;  // on the clock's monotonic time
    TimerSlot timer;
    KeyedSerializer chain;
    std::uint64_t generation = 0;
    bool disposed = false;
    // Started and not stopped since: the periodic refresh is in force.
    bool running = false;

    // The snapshot and its start time go together. Raising the generation also outdates a pass
    // that is now suspended, so it cannot bring back what was dropped.
    void drop() {
        ++generation;
        held.reset();
        stopwatchStart.reset();
    }
};

namespace {

using State = RuleSidecarController::State;

QCoro::Task<RuleSidecarRefreshResult> runRuleSidecarRefresh(std::shared_ptr<State> state) {
    RuleSidecarRefreshResult result;
    if (state->disposed) {
        result.discarded = true;
        co_return result;
    }
    state->drop();
    // Read after the pass's own drop, which would otherwise make it discard itself. From that drop
    // until a successful load nothing is held.
    const std::uint64_t generation = state->generation;
    do {
        const RuleDistributionStepResult step = co_await state->parts.syncStep();
        result.outcome = step.outcome;
        ++result.steps;
    } while (result.outcome == RuleDistributionOutcome::onlinePartial && result.steps < kRuleSidecarStepLimit);
    const auto current = [&] { return !state->disposed && state->generation == generation; };
    if (!current()) {
        result.discarded = true;
        co_return result;
    }
    // Only these two outcomes lead to a load; after any other the pass ends with nothing held.
    if (result.outcome != RuleDistributionOutcome::onlineAtHeadFresh &&
        result.outcome != RuleDistributionOutcome::offlineFreshLkg) {
        co_return result;
    }
    RuleSetLoad load = co_await state->parts.loadForEvaluation();
    result.readiness = load.readiness;
    // The load suspended as well, so a stop or disposal during it must be noticed before the
    // snapshot is stored.
    if (!current()) {
        result.discarded = true;
        co_return result;
    }
    if (load.readiness == RuleSetReadiness::exactFresh && load.snapshot) {
        state->held = std::move(*load.snapshot);
        state->stopwatchStart = state->parts.clock->monotonic();
        result.held = true;
    }
    co_return result;
}

// QCoro lets a coroutine run on after its Task object is dropped, so callers may discard this one;
// the refresh is moved into its frame and stays alive there.
QCoro::Task<void> runDetached(QCoro::Task<RuleSidecarRefreshResult> refresh) {
    try {
        static_cast<void>(co_await std::move(refresh));
    } catch (const std::exception&) {
        // A refresh that failed leaves nothing held; the chain goes on.
    }
}

}  // namespace

RuleSidecarController::RuleSidecarController(RuleSidecarParts parts) : state_(std::make_shared<State>()) {
    state_->parts = std::move(parts);
}

RuleSidecarController::~RuleSidecarController() {
    // Refreshes still running keep the state alive; they find it disposed.
    state_->disposed = true;
    state_->running = false;
    state_->timer.cancel();
}

bool RuleSidecarController::disposed() const { return state_->disposed; }

void RuleSidecarController::invalidateRuleSnapshot() { state_->drop(); }

// A pass already running is not interrupted, but the drop makes it discard its result.
void RuleSidecarController::cancelRuleRefreshTimer() {
    state_->running = false;
    state_->timer.cancel();
    invalidateRuleSnapshot();
}

void RuleSidecarController::scheduleRuleSyncIn15Minutes() {
    state_->running = !state_->disposed;
    // The timer lives in the state, so a shared pointer in its callback would form a cycle and
    // keep the state alive.
    std::weak_ptr<State> weak = state_;
    // Periodic: starting it again replaces the timer, so every restart counts
    // the 900 s anew.
    state_->timer.startPeriodic(*state_->parts.clock, kRuleSidecarRefreshInterval, [weak] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || state->disposed) return;
        static_cast<void>(runDetached(
            state->chain.run<RuleSidecarRefreshResult>("refresh", [state] { return runRuleSidecarRefresh(state); })));
    });
}

bool RuleSidecarController::timerActive() const { return state_->timer.active(); }

bool RuleSidecarController::refreshRunning() const { return state_->running && !state_->disposed; }

QCoro::Task<RuleSidecarRefreshResult> RuleSidecarController::runSerialRuleSync() {
    // The pass captures the state and not the controller, which may be destroyed before it
    // finishes.
    std::shared_ptr<State> state = state_;
    return state->chain.run<RuleSidecarRefreshResult>("refresh", [state] { return runRuleSidecarRefresh(state); });
}

QCoro::Task<std::optional<RuleSidecarRefreshResult>> RuleSidecarController::restartRuleSidecarRefresh() {
    if (state_->disposed) co_return std::nullopt;
    invalidateRuleSnapshot();
    scheduleRuleSyncIn15Minutes();
    co_return co_await runSerialRuleSync();
}

void RuleSidecarController::start() { restartRefresh(); }

void RuleSidecarController::stop() { cancelRuleRefreshTimer(); }

// The generation stays as it is, because passes check the disposed flag too. A later start does
// nothing.
void RuleSidecarController::dispose() {
    state_->disposed = true;
    state_->running = false;
    state_->timer.cancel();
    state_->held.reset();
    state_->stopwatchStart.reset();
}

void RuleSidecarController::restartRefresh() {
    if (state_->disposed) return;
    invalidateRuleSnapshot();
    scheduleRuleSyncIn15Minutes();
    // Unlike restartRuleSidecarRefresh, nobody awaits this pass, and its failure is swallowed.
    static_cast<void>(runDetached(runSerialRuleSync()));
}

// The pointer leads into the state and dangles after the next drop, which every new pass performs;
// do not keep it across an await.
const LoadedRuleSnapshot* RuleSidecarController::heldRuleSnapshot() const {
    return state_->held ? &*state_->held : nullptr;
}

std::optional<std::int64_t> RuleSidecarController::heldSnapshotElapsedMicros() const {
    if (!state_->held || !state_->stopwatchStart) return std::nullopt;
    return (state_->parts.clock->monotonic() - *state_->stopwatchStart).count();
}

}  // namespace nurv
