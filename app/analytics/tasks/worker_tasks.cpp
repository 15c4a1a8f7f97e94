/*
 * Runs the work of two background workers and owns their clients. Both clients share one
 * dispatcher, which picks the task by its type text and turns the typed result back into a plain
 * map for the reply. Each client is created on first request and destroyed by a routine that Qt
 * runs as the application object goes down.
 */
#include "analytics/tasks/worker_tasks.h"

#include "analytics/projection/projection_rebuild_task.h"
#include "analytics/reports/report_snapshot_aggregation.h"
#include "analytics/reports/report_snapshot_request.h"
#include "cache/lists/report_snapshot.h"
#include "core/base/errors.h"
#include "core/errors/errors_compute.h"

#include <QCoreApplication>

#include <memory>

namespace nurv {

QCoro::Task<WorkerValue> dispatchWorkerTask(std::string taskType, Json payload, CancellationToken token) {
    // The payload is checked before the task type is looked at, so both branches can rely on a
    // map.
    Json map = requirePrimitiveMap(std::move(payload));
    if (taskType == kReportSnapshotTaskType) {
        ReportSnapshotRequest request = reportSnapshotRequestFromMap(std::move(map));
        QCoro::Task<ReportSnapshot> aggregation = runReportSnapshotAggregation(std::move(request), token);
        const ReportSnapshot snapshot = co_await std::move(aggregation);
        co_return WorkerValue{PrimitivePayload{reportSnapshotToMap(snapshot)}};
    }
    if (taskType == kAnalyticsProjectionTaskType) {
        AnalyticsRebuildRequest request = readAnalyticsRebuildRequest(std::move(map));
        QCoro::Task<AnalyticsRebuildResult> rebuild = runAnalyticsProjectionTask(std::move(request), token);
        AnalyticsRebuildResult result = co_await std::move(rebuild);
        co_return WorkerValue{PrimitivePayload{analyticsRebuildResultToMap(std::move(result))}};
    }
    // Thrown inside a coroutine, so the error reaches whoever awaits the task, not the caller that
    // creates it.
    throw ArgumentError("Invalid argument (taskType): unknown task: " + taskType);
}

namespace {

// Names are compared by content, not by address. Any name other than the report worker's leads to
// the projection slot, so a third worker needs a slot and a branch of its own.
std::unique_ptr<PersistentWorkerClient>& workerClientSlot(const char* name) {
    static std::unique_ptr<PersistentWorkerClient> report;
    static std::unique_ptr<PersistentWorkerClient> projection;
    return std::string(name) == "nurv-interactive-report" ? report : projection;
}

// The workers end with the application object: their threads are joined
// while Qt still runs.
void releaseWorkerClients() {
    workerClientSlot("nurv-interactive-report").reset();
    workerClientSlot("nurv-analytics-projection").reset();
}

PersistentWorkerClient& sharedWorkerClient(const char* name) {
    std::unique_ptr<PersistentWorkerClient>& slot = workerClientSlot(name);
    if (!slot) {
        // The static makes the registration happen once for both names: the routine empties both
        // slots, whichever client was made first, and resetting an empty slot does nothing.
        static const bool registered = [] {
            qAddPostRoutine(releaseWorkerClients);
            return true;
        }();
        static_cast<void>(registered);
        slot = std::make_unique<PersistentWorkerClient>(name, dispatchWorkerTask);
    }
    return *slot;
}

}  // namespace

PersistentWorkerClient& reportSnapshotWorker() { return sharedWorkerClient("nurv-interactive-report"); }

PersistentWorkerClient& analyticsProjectionWorker() { return sharedWorkerClient("nurv-analytics-projection"); }

}  // namespace nurv
