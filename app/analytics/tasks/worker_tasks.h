#pragma once
// The tasks both persistent workers run, and the two clients of the
// application: "nurv-interactive-report" for report snapshots and
// "nurv-analytics-projection" for projection rebuilds, each made on first
// use and kept until the application object goes.

#include "analytics/projection/projection_rebuild_task.h"
#include "analytics/workers/persistent_worker_client.h"
#include "analytics/workers/worker_values.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <string>

namespace nurv {

inline constexpr const char* kReportSnapshotTaskType = "report_snapshot_aggregate";

// The task handler of both workers: the payload must be a map; the task
// type picks the task ("report_snapshot_aggregate",
// "analytics_projection_rebuild"); any other type is an
// ArgumentError naming taskType with "unknown task". Gives the result map.
QCoro::Task<WorkerValue> dispatchWorkerTask(std::string taskType, Json payload, CancellationToken token);

PersistentWorkerClient& reportSnapshotWorker();
PersistentWorkerClient& analyticsProjectionWorker();

}  // namespace nurv
