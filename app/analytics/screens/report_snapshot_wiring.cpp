#include "analytics/screens/report_snapshot_wiring.h"

#include "analytics/drawers/report_drawers.h"
#include "analytics/legacy/legacy_report_readers.h"
#include "analytics/reports/report_snapshot_run.h"
#include "analytics/tasks/worker_tasks.h"
#include "cache/legacy/legacy_cash_cache.h"
#include "session/scope/point_scope.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/legacy_workspace_reload.h"
#include "shell/state/report_section_load.h"
#include "shell/state/workspace_reload.h"

#include <memory>
#include <string>
#include <utility>

namespace nurv {

namespace {

// The drawers' view of the shell and the legacy report store, kept as long
// as the hooks that use them.
struct ShellReportDrawers {
    ReportDrawerSources sources;
    std::unique_ptr<CatalogEngineStore> legacyStore;
};

QCoro::Task<void> storeCurrentReportDrawer(std::shared_ptr<ShellReportDrawers> drawers, AppShellRuntime* owner) {
    ReportSnapshot snapshot = co_await refreshCurrentReportDrawer(&drawers->sources);
    owner->lists.reportCache().periodReport = std::move(snapshot);
}

QCoro::Task<void> storeHomeReportDrawer(std::shared_ptr<ShellReportDrawers> drawers, AppShellRuntime* owner) {
    ReportSnapshot snapshot = co_await refreshHomeReportDrawer(&drawers->sources);
    owner->lists.reportCache().todayReport = std::move(snapshot);
}

// The legacy report store over the legacy caches, made on first use.
void ensureLegacyReportStore(ShellReportDrawers& drawers, MainDatabase& database) {
    if (!drawers.legacyStore) drawers.legacyStore = std::make_unique<CatalogEngineStore>(database);
    drawers.sources.legacyStore = drawers.legacyStore.get();
}

QCoro::Task<ReportSnapshot> currentReportOfDrawers(std::shared_ptr<ShellReportDrawers> drawers,
                                                   AppShellRuntime* owner) {
    if (owner->state.backend == BackendKind::legacy)
        ensureLegacyReportStore(*drawers, *legacyWorkspaceReadersOf(owner->services).database);
    // The entity cache opens with the session: the run reads the one open
    // now, also when no report cache refresh has set it before.
    if (owner->state.backend == BackendKind::next && owner->services.entityCache.isSet())
        drawers->sources.service->reportSources.store = &owner->services.entityCache.get();
    ReportSnapshot snapshot = co_await refreshCurrentReportDrawer(&drawers->sources);
    co_return snapshot;
}

QCoro::Task<int> closeStaleLegacyShifts(AppShellRuntime* owner) {
    LegacyCashCache* cash = &owner->services.legacyCash.get();
    co_return static_cast<int>(countTodayActiveTasks(owner->state.backend, [cash] { cash->listLegacyShifts(); }));
}

QCoro::Task<void> closeDayEndLegacyShifts(AppShellRuntime* owner) {
    const int closed = co_await closeStaleLegacyShifts(owner);
    if (closed <= 0) co_return;
    co_await reloadWorkspaceData(&owner->state);
    owner->state.postStatus("Автоматически закрыто смен: " + std::to_string(closed));
}

std::shared_ptr<ShellReportDrawers> shellReportDrawers(AppShellRuntime& runtime,
                                                       std::shared_ptr<AnalyticsFactsService> service) {
    auto drawers = std::make_shared<ShellReportDrawers>();
    AppShellRuntime* owner = &runtime;
    ReportDrawerSources& sources = drawers->sources;
    sources.backend = [owner] { return owner->state.backend; };
    sources.scopedPointOfReports = [owner] { return owner->lists.scopedPointOfReports(); };
    sources.periodFrom = [owner] { return owner->lists.reportCache().periodFrom; };
    sources.periodTo = [owner] { return owner->lists.reportCache().periodTo; };
    sources.userHasAllPointsAccess = [owner] { return userHasAllPointsAccess(owner->state.pointScope()); };
    sources.operatorName = [owner] { return owner->lists.reportOperatorName(); };
    sources.appendDebugLog = [owner](const std::string& line) { owner->lists.appendDebugLog(line); };
    sources.service = service.get();
    sources.clock = &runtime.state.clock();
    return drawers;
}

}  // namespace

ShiftAutoCloseAction legacyDayEndShiftClose(AppShellRuntime& runtime) {
    AppShellRuntime* owner = &runtime;
    return [owner] { return closeDayEndLegacyShifts(owner); };
}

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

    // The legacy reload refreshes both drawers from the legacy caches and
    // asks how many stale shifts were closed.
    std::shared_ptr<ShellReportDrawers> drawers = shellReportDrawers(runtime, service);
    runtime.state.reloadSteps.reloadLegacyWorkspace = [owner, drawers](bool staleShiftPass) {
        LegacyWorkspaceReaders readers = legacyWorkspaceReadersOf(owner->services);
        ensureLegacyReportStore(*drawers, *readers.database);
        readers.refreshCurrentReportDrawer = [owner, drawers] { return storeCurrentReportDrawer(drawers, owner); };
        readers.refreshHomeReportDrawer = [owner, drawers] { return storeHomeReportDrawer(drawers, owner); };
        readers.closeStaleShifts = [owner] { return closeStaleLegacyShifts(owner); };
        return reloadLegacyWorkspace(owner->state, owner->lists, std::move(readers), staleShiftPass);
    };
    // Opening the reports section without a current report loads it once.
    runtime.state.sectionHooks.reportDrawerLoaded = [owner] {
        return owner->lists.reportCache().periodReport.has_value();
    };
    runtime.state.sectionHooks.loadReportsSection = [owner, drawers] {
        ReportSectionLoad load;
        load.shell = &owner->state;
        load.reports = &owner->lists;
        load.clock = &owner->state.clock();
        load.currentReport = [owner, drawers] { return currentReportOfDrawers(drawers, owner); };
        static_cast<void>(loadReportsOnSectionOpen(std::move(load)));
    };
    runtime.state.sectionHooks.currentReportDrawer = [owner, drawers] {
        return currentReportOfDrawers(drawers, owner);
    };
    return service;
}

}  // namespace nurv
