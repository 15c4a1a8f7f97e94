/*
 * Connects the shell runtime to its report figures by filling hooks with lambdas that hold a
 * pointer to the runtime and read its state when they are called. The report builder and the
 * drawer refreshes take their analytics service from shellAnalyticsFacts, which builds it on
 * demand and keeps it in the service set. The legacy reload and the section hooks share one
 * ShellReportDrawers, whose service and store are set before a drawer is refreshed. The runtime
 * has to outlive the hooks installed here.
 */
#include "analytics/screens/report_snapshot_wiring.h"

#include "analytics/drawers/report_drawers.h"
#include "analytics/legacy/legacy_report_readers.h"
#include "analytics/projection/analytics_sql_support.h"
#include "analytics/reports/report_snapshot_run.h"
#include "analytics/tasks/worker_tasks.h"
#include "cache/legacy/legacy_cash_cache.h"
#include "cash/shifts/drawer/cash_repository.h"
#include "cash/shifts/writes/legacy_stale_shift_close.h"
#include "core/base/errors.h"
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
    // Carries a plain pointer to the legacy store below, so the two have to stay in the same
    // object.
    ReportDrawerSources sources;
    std::unique_ptr<CatalogEngineStore> legacyStore;
};

// The drawers are taken by value, so the coroutine keeps them alive while it is suspended, even if
// the hook that started it has been replaced. The cache is written after the refresh has finished;
// a refresh that throws leaves the earlier period report in place.
QCoro::Task<void> storeCurrentReportDrawer(std::shared_ptr<ShellReportDrawers> drawers, AppShellRuntime* owner) {
    ReportSnapshot snapshot = co_await refreshCurrentReportDrawer(&drawers->sources);
    owner->lists.reportCache().periodReport = std::move(snapshot);
}

// Same path as the current report, but the result goes to the cache's evening report, so the two
// refreshes do not overwrite each other.
QCoro::Task<void> storeHomeReportDrawer(std::shared_ptr<ShellReportDrawers> drawers, AppShellRuntime* owner) {
    ReportSnapshot snapshot = co_await refreshHomeReportDrawer(&drawers->sources);
    owner->lists.reportCache().todayEveningReport = std::move(snapshot);
}

// The legacy report store over the legacy caches, made on first use.
void ensureLegacyReportStore(ShellReportDrawers& drawers, MainDatabase& database) {
    // A repeated call keeps the existing store and just sets the pointer again, so callers can run
    // this before each refresh.
    if (!drawers.legacyStore) drawers.legacyStore = std::make_unique<CatalogEngineStore>(database);
    drawers.sources.legacyStore = drawers.legacyStore.get();
}

// Returns the snapshot to the caller instead of writing it to the report cache, unlike
// storeCurrentReportDrawer. The sources are brought up to date first, because the section hooks
// can run before any reload has set the service or the legacy store.
QCoro::Task<ReportSnapshot> currentReportOfDrawers(std::shared_ptr<ShellReportDrawers> drawers,
                                                   AppShellRuntime* owner) {
    drawers->sources.service = shellAnalyticsFacts(*owner);
    if (owner->state.backend == BackendKind::legacy)
        ensureLegacyReportStore(*drawers, *legacyWorkspaceReadersOf(owner->services).database);
    // The entity cache opens with the session: the run reads the one open
    // now, also when no report cache refresh has set it before.
    if (owner->state.backend == BackendKind::next && owner->services.entityCache.isSet() && drawers->sources.service)
        drawers->sources.service->reportSources.store = &owner->services.entityCache.get();
    ReportSnapshot snapshot = co_await refreshCurrentReportDrawer(&drawers->sources);
    co_return snapshot;
}

// Legacy shifts left open on an earlier day are closed with the expected
// cash as their count (see closeStaleLegacyShifts): nobody is there to count
// the drawer at the day's end, and the next shift starts from that figure.
QCoro::Task<int> closeStaleShiftsOfShell(AppShellRuntime* owner) {
    AppShellRuntime& runtime = *owner;
    // Collects the writer's database, clock and device id when it is called, not when the
    // coroutine starts. It is handed on together with the backend kind and is not called directly
    // here.
    const auto close = [&runtime]() -> std::int64_t {
        LegacyShiftCloseWrites writes;
        writes.database = legacyWorkspaceReadersOf(runtime.services).database;
        writes.clock = &runtime.state.clock();
        writes.deviceId = runtime.state.legacyDeviceId;
        return closeStaleLegacyShifts(writes, runtime.services.legacyCash.get().listLegacyShifts());
    };
    co_return static_cast<int>(countTodayActiveTasks(owner->state.backend, close));
}

// Runs the same close as the legacy reload's stale shift step, then makes the result visible. With
// 0 closed it ends without a reload or a message; with 3 it waits for the reload and then posts
// the text ending in 3.
QCoro::Task<void> closeDayEndLegacyShifts(AppShellRuntime* owner) {
    const int closed = co_await closeStaleShiftsOfShell(owner);
    if (closed <= 0) co_return;
    co_await reloadWorkspaceData(&owner->state, false);
    owner->state.postStatus("Автоматически закрыто смен: " + std::to_string(closed));
}

// The lambdas look up the backend, point and period at each call, so a changed filter reaches the
// next refresh without rebuilding the drawers. The service and the legacy store are left unset
// here; the hooks fill them in before refreshing.
std::shared_ptr<ShellReportDrawers> shellReportDrawers(AppShellRuntime& runtime) {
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
    sources.clock = &runtime.state.clock();
    return drawers;
}

}  // namespace

ShiftAutoCloseAction legacyDayEndShiftClose(AppShellRuntime& runtime) {
    AppShellRuntime* owner = &runtime;
    // Each call of the returned action starts a new coroutine; nothing is closed while the action
    // is being made.
    return [owner] { return closeDayEndLegacyShifts(owner); };
}

std::function<std::shared_ptr<AnalyticsFactsService>(const WorkspaceServiceCollaborators&)> analyticsFactsBuilder(
    AppShellRuntime& runtime, std::function<ScopedCashSources()> cashSources, PersistentWorkerClient* worker,
    PersistentWorkerClient* projectionWorker) {
    AppShellRuntime* owner = &runtime;
    // Runs when the service set asks for its facts, so the clock and collaborators are those of
    // that moment. The two workers are captured as plain pointers and have to stay alive until
    // then.
    return [owner, cashSources, worker, projectionWorker](const WorkspaceServiceCollaborators& shared) {
        ReportSnapshotSources sources;
        sources.store = shared.entityCache;
        sources.clock = &owner->state.clock();
        CashRepository* cash = shared.cashRepository;
        // A given cash function wins over the repository. Without either one, the cash source
        // stays empty.
        if (cashSources)
            sources.cash = cashSources;
        else if (cash != nullptr)
            sources.cash = [cash] { return cash->sources(); };
        sources.worker = worker != nullptr ? worker : &reportSnapshotWorker();
        sources.applyRejectedServerStateForScope = [owner] { owner->lists.applyRejectedServerStateForScope(); };
        // The pointer is copied out so that the counting lambdas hold the outbox itself and not a
        // reference to the collaborators, which are just a parameter of this call.
        OutboxRepository* outbox = shared.outbox;
        sources.countPendingOutboxEvents = [outbox] { return outbox->countPendingOutboxEvents(); };
        sources.countPendingClientPhotos = [outbox] { return outbox->countPendingClientPhotos(); };
        AnalyticsFactsCollaborators services;
        services.listReader = shared.listReader;
        services.cash = shared.cashRepository;
        services.outbox = shared.outbox;
        services.clientPhotos = shared.clientPhotos;
        services.sqlSupport = std::make_shared<AnalyticsSqlSupport>(
            *shared.database, projectionWorker != nullptr ? *projectionWorker : analyticsProjectionWorker(),
            owner->state.clock());
        return std::make_shared<AnalyticsFactsService>(std::move(services), std::move(sources));
    };
}

AnalyticsFactsService* shellAnalyticsFacts(AppShellRuntime& runtime) {
    AppShellServices& set = runtime.services;
    // Builds once and stores the result in the set, so later callers get the same service. Until
    // the entity cache is open and a builder is installed, the result is null and callers have to
    // check for it.
    if (!set.analyticsFacts && set.entityCache.isSet() && runtime.workspaceBuilders.analyticsFacts)
        set.analyticsFacts = runtime.workspaceBuilders.analyticsFacts(set.collaborators());
    return set.analyticsFacts.get();
}

void installReportSnapshots(AppShellRuntime& runtime, std::function<ScopedCashSources()> cashSources,
                            PersistentWorkerClient* worker) {
    AppShellRuntime* owner = &runtime;
    // No projection worker is passed on, so the service's SQL support runs on the application's
    // projection worker, even when a report worker is given.
    runtime.workspaceBuilders.analyticsFacts = analyticsFactsBuilder(runtime, std::move(cashSources), worker);
    runtime.workspaceBuilders.disposeAnalyticsFacts = [](AnalyticsFactsService& facts) { facts.dispose(); };
    runtime.lists.hooks.buildReportSnapshot = [owner](std::optional<Instant> from, std::optional<Instant> to,
                                                      std::optional<RentalPoint> point, EntityQueryMemo& memo) {
        AnalyticsFactsService* service = shellAnalyticsFacts(*owner);
        // The check comes before the store is assigned, so a missing service ends in a StateError
        // and not in a null access.
        if (service == nullptr) throw StateError("Analytics facts are not configured");
        // The entity cache opens with the session; read the one open now.
        service->reportSources.store = &owner->services.entityCache.get();
        // The caller's memo is passed by address, so the computation works on the same memo as the
        // rest of the caller's pass.
        return computeReportSnapshot(service, from, to, std::move(point), &memo, false, false, std::nullopt);
    };

    // The legacy reload refreshes both drawers from the legacy caches and
    // asks how many stale shifts were closed.
    std::shared_ptr<ShellReportDrawers> drawers = shellReportDrawers(runtime);
    runtime.state.reloadSteps.reloadLegacyWorkspace = [owner, drawers](bool staleShiftPass) {
        LegacyWorkspaceReaders readers = legacyWorkspaceReadersOf(owner->services);
        // The store and the service are set before the reload starts, because the two refresh
        // readers below work straight on the shared sources and do not set them.
        ensureLegacyReportStore(*drawers, *readers.database);
        drawers->sources.service = shellAnalyticsFacts(*owner);
        readers.refreshCurrentReportDrawer = [owner, drawers] { return storeCurrentReportDrawer(drawers, owner); };
        readers.refreshHomeReportDrawer = [owner, drawers] { return storeHomeReportDrawer(drawers, owner); };
        readers.closeStaleShifts = [owner] { return closeStaleShiftsOfShell(owner); };
        return reloadLegacyWorkspace(owner->state, owner->lists, std::move(readers), staleShiftPass);
    };
    // Opening the reports section without a current report loads it once.
    runtime.state.sectionHooks.reportDrawerLoaded = [owner] {
        // A stored period report counts as loaded whatever period it was computed for.
        return owner->lists.reportCache().periodReport.has_value();
    };
    runtime.state.sectionHooks.loadReportsSection = [owner, drawers] {
        ReportSectionLoad load;
        load.shell = &owner->state;
        load.reports = &owner->lists;
        load.clock = &owner->state.clock();
        load.currentReport = [owner, drawers] { return currentReportOfDrawers(drawers, owner); };
        // The result is discarded, so opening the section does not wait for the report. The load
        // reads the shell's state and lists through pointers and gets its own hold on the drawers
        // through the lambda above.
        static_cast<void>(loadReportsOnSectionOpen(std::move(load)));
    };
    runtime.state.sectionHooks.currentReportDrawer = [owner, drawers] {
        return currentReportOfDrawers(drawers, owner);
    };
}

}  // namespace nurv
