#include "sync/runs/sync_phase_plan.h"

#include <exception>
#include <utility>

namespace nurv {

QCoro::Task<void> runSyncPhase(SyncPhase phase, SyncRunResult* run) {
    std::exception_ptr failure;
    try {
        SyncPhaseResult result = co_await phase.action();
        run->changedScopes.insert(result.changedScopes.begin(), result.changedScopes.end());
        run->results.emplace_back(phase.name, std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) run->failures.push_back(SyncPhaseFailure{phase.name, failure, {}});
}

QCoro::Task<SyncRunResult> runPhasePlan(RunBudget budget, std::vector<SyncPhase> required,
                                        std::vector<SyncPhase> optional, SyncPhaseListener phaseStarting) {
    SyncRunResult run;
    for (SyncPhase& phase : required) {
        if (phaseStarting) phaseStarting(phase.name);
        co_await runSyncPhase(std::move(phase), &run);
    }
    for (SyncPhase& phase : optional) {
        if (budget.remaining() <= kOptionalPhaseMinimumLeft) break;
        if (phaseStarting) phaseStarting(phase.name);
        co_await runSyncPhase(std::move(phase), &run);
    }
    co_return run;
}

}  // namespace nurv
