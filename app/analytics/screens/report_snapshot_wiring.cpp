#include "analytics/screens/report_snapshot_wiring.h"

#include "analytics/reports/report_snapshot_run.h"
#include "analytics/tasks/worker_tasks.h"
#include "shell/state/app_shell_runtime.h"

#include <utility>

namespace nurv {

std::shared_ptr<AnalyticsFactsService> installReportSnapshots(AppShellRuntime& runtime,
                                                              std::function<ScopedCashSources()> cashSources,
                                                              PersistentWorkerClient* worker) {
    auto service = std::make_shared<AnalyticsFactsService>();
    AppShellRuntime* owner = &runtime;
    ReportSnapshotSources& sources = service->reportSources;
    sources.clock = &runtime.state.clock();
    sources.cash = std::move(cashSources);
    sources.worker = worker != nullptr ? worker : &reportSnapshotWorker();
    sources.applyRejectedServerStateForScope = [owner] { owner->lists.applyRejectedServerStateForScope(); };
    sources.countPendingOutboxEvents = [owner] { return owner->services.outbox.get().countPendingOutboxEvents(); };
    sources.countPendingClientPhotos = [owner] { return owner->services.outbox.get().countPendingClientPhotos(); };
    runtime.lists.hooks.buildReportSnapshot = [owner, service](std::optional<Instant> from, std::optional<Instant> to,
                                                               std::optional<RentalPoint> point,
                                                               EntityQueryMemo& memo) {
        // The entity cache opens with the session; read the one open now.
        service->reportSources.store = &owner->services.entityCache.get();
        return computeReportSnapshot(service.get(), from, to, std::move(point), &memo, false, false, std::nullopt);
    };
    return service;
}

}  // namespace nurv
