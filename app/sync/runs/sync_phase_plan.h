#pragma once
// A run's plan of named phases: the required ones all run, one after
// another, whatever fails; the optional ones only while more than 2 s of the
// run's budget remain.

#include "core/async/run_budget.h"
#include "sync/runs/sync_run_result.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr Duration kOptionalPhaseMinimumLeft = std::chrono::seconds(2);

struct SyncPhase {
    std::string name;
    std::function<QCoro::Task<SyncPhaseResult>()> action;
};

// Told the name of each phase just before it starts; may be empty.
using SyncPhaseListener = std::function<void(const std::string&)>;

// Awaits the phase; records its result and scopes, or its failure.
QCoro::Task<void> runSyncPhase(SyncPhase phase, SyncRunResult* run);

QCoro::Task<SyncRunResult> runPhasePlan(RunBudget budget, std::vector<SyncPhase> required,
                                        std::vector<SyncPhase> optional, SyncPhaseListener phaseStarting = {});

}  // namespace nurv
