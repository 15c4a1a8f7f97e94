#pragma once
// The runner of one sync run: the network budget of a light or thorough
// run, the sync device, and the plan of phases with their limits.

#include "core/async/run_budget.h"
#include "sync/runs/sync_phase_plan.h"
#include "sync/runs/sync_run_request.h"
#include "sync/runs/sync_run_result.h"
#include "sync/runs/sync_run_services.h"

#include <QCoroTask>

namespace nurv {

// The run's network budget: deadline at the end of the run budget; 8 s and
// one attempt per request for a light run, 60 s and three otherwise.
NetworkBudget syncRunNetworkBudget(const SyncRunRequest& request, const RunBudget& budget, const Clock& clock);

// A signed-in partner gets an empty result and nothing is sent. Without a
// signed-in user only the outbox is pushed, under the stored device.
QCoro::Task<SyncRunResult> runSyncPhases(SyncRunServices* services, SyncRunRequest request, RunBudget budget,
                                         SyncPhaseListener phaseStarting = {});

}  // namespace nurv
