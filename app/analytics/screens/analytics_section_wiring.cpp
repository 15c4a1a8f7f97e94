/*
 * Connects the analytics section to the running shell: it supplies the loads with scope, data and
 * report engines, and writes their progress and figures into the shell state. One object serves
 * both sides, receiving the view's requests and passing itself to the load as the shell it reads
 * from. Helpers that depend on shell services are made at first use and then kept.
 * installAnalyticsSectionLoading creates the object and puts it behind the view's callbacks, so
 * installing must come before the view can ask for a load.
 */
#include "analytics/screens/analytics_section_wiring.h"

#include "analytics/legacy/legacy_report_readers.h"
#include "analytics/projection/analytics_sql_support.h"
#include "analytics/screens/report_snapshot_wiring.h"
#include "analytics/screens/values/analytics_period_rows.h"
#include "analytics/section/analytics_section_load.h"
#include "analytics/section/projection_summary_query.h"
#include "analytics/tasks/worker_tasks.h"
#include "analytics/workbook/financial_workbook_data.h"
#include "cache/legacy/legacy_cash_cache.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "core/base/errors.h"
#include "fiscal/banks/bank_account_actions.h"
#include "session/records/role_words.h"
#include "session/signin/sync_device_registrar.h"
#include "shell/state/analytics_load_results.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_periods.h"
#include "sync/pull/sync_transport_service.h"

#include <utility>

namespace nurv {

namespace {

// A function of its own with the registrar as a parameter, because a coroutine keeps its
// parameters in its frame, whereas the captures of a lambda coroutine die with the lambda. The
// result of the refresh is dropped; its exceptions reach the awaiting caller.
QCoro::Task<void> refreshSessionOf(SyncDeviceRegistrar* registrar) { co_await registrar->sharedSessionRefresh(); }

// Holds the runtime by reference, so the runtime has to outlive it. Both interfaces act on the
// same shell state, and nothing about a load in progress is stored here.
class ShellAnalyticsSection final : public AnalyticsSectionWiring, public AnalyticsSectionShell {
public:
    ShellAnalyticsSection(AppShellRuntime& runtime, AnalyticsSectionPlatform platform)
        : runtime_(runtime), platform_(std::move(platform)) {}

    // The service set's analytics facts.
    AnalyticsFactsService& reports() {
        // The pointer is looked up at each call and never kept, so facts that appear later are
        // found. Without them the caller gets a StateError rather than a null reference.
        AnalyticsFactsService* service = shellAnalyticsFacts(runtime_);
        if (service == nullptr) throw StateError("Analytics facts are not configured");
        return *service;
    }

    AppShellState& shell() { return runtime_.state; }
    MainDatabase& mainDatabase() { return runtime_.services.syncTransport.get().database(); }

    // AnalyticsSectionWiring
    void loadAnalyticsSection() override { static_cast<void>(nurv::loadAnalyticsSection(this)); }
    // Hands the task back, so the caller can wait for the end of the load and receives its
    // exceptions; loadAnalyticsSection starts the same load and drops the task.
    QCoro::Task<void> loadAnalyticsSectionAwaited() override { return nurv::loadAnalyticsSection(this); }
    void setAnalyticsPeriod(std::optional<QDate> from, std::optional<QDate> to) override {
        // The preferences are asked for at each change, and null is passed on when the platform
        // supplies no getter.
        nurv::setAnalyticsPeriod(shell(), platform_.preferences ? platform_.preferences() : nullptr, from, to);
    }
    // Made at the first use, once the shell's services exist.
    BankAccountsActions& bankAccounts() override {
        // Building the port and sources takes the addresses of services, so the first call must
        // come after they are set.
        if (!banks_) banks_ = std::make_unique<BankAccountsActions>(bankPort(), bankSources());
        return *banks_;
    }
    // The entry starts the timer before the shell's services exist, so the
    // bank links are made at the first tick that finds them.
    void startBankAccountsRefreshTimer() override {
        // Cancelled first, so that a repeated start leaves one running timer instead of two.
        shell().bankAccountsTimer.cancel();
        // The tick captures a plain this and relies on the wiring still being there; the view
        // callbacks of the same shell state hold a share of it.
        shell().bankAccountsTimer.startPeriodic(shell().clock(), kBankAccountsRefreshPeriod, [this] {
            if (runtime_.services.mainApi.isSet()) bankAccounts().bankAccountsTimerTick();
        });
    }

    // AnalyticsSectionShell
    std::int64_t beginAnalyticsLoadGeneration() override { return ++shell().analyticsLoadGeneration; }
    // A copy of the shell's current choice, so a load keeps its period and point while the user
    // picks others. The role keeps its default when nobody is signed in. The generation is the
    // latest one begun, which lets a load compare it with its own number.
    AnalyticsLoadScope analyticsScope() override {
        AnalyticsLoadScope scope;
        if (shell().loginRecord()) scope.role = shell().loginRecord()->role;
        scope.generation = shell().analyticsLoadGeneration;
        scope.from = shell().analyticsPeriodFrom;
        scope.to = shell().analyticsPeriodTo;
        scope.selectedPoint = shell().analyticsPoint();
        return scope;
    }
    std::vector<RentalPoint> knownPoints() override { return shell().points; }
    bool legacyBackend() override { return shell().backend == BackendKind::legacy; }
    bool mounted() override { return shell().mounted(); }
    const Clock& clock() override { return shell().clock(); }
    void appendDebugLog(const std::string& line) override { shell().appendDebugLog(line); }
    void refreshBankAccounts() override {
        // Both refreshes run on unawaited, so a slow bank does not hold up the section. They pass
        // false, where the refresh callbacks of the view pass true.
        static_cast<void>(bankAccounts().refreshSberBusinessAccounts(false));
        static_cast<void>(bankAccounts().refreshTBusinessAccounts(false));
    }
    void analyticsLoadStarted() override { startAnalyticsLoad(shell()); }
    void analyticsLoadRefused() override { refuseAnalyticsLoad(shell()); }
    void analyticsLoadFinished(AnalyticsLoadFigures figures) override {
        applyAnalyticsLoadFigures(shell(), std::move(figures));
    }
    void analyticsLoadFailed(const std::string& errorText) override { failAnalyticsLoad(shell(), errorText); }

    QCoro::Task<ReportSnapshot> loadReportSnapshotForConsumer(std::string consumerKey, std::optional<QDate> from,
                                                              std::optional<QDate> to, std::optional<RentalPoint> point,
                                                              EntityReadSession* readSession,
                                                              bool reconcileRejectedEntities,
                                                              bool fetchServerDrawers) override {
        // Filled anew for each report, so a changed backend takes effect at the next one. Exactly
        // one engine is set: the catalog store for the legacy backend, the analytics facts for any
        // other.
        AnalyticsReportEngines engines;
        engines.backend = shell().backend;
        engines.clock = &shell().clock();
        if (engines.backend == BackendKind::legacy) {
            // Kept after the first legacy report, because the engines carry only a raw pointer to
            // it.
            if (!legacyStore_) legacyStore_ = std::make_unique<CatalogEngineStore>(mainDatabase());
            engines.legacyStore = legacyStore_.get();
        } else {
            // The entity cache opens with the session; read the one open now.
            reports().reportSources.store = &runtime_.services.entityCache.get();
            engines.service = &reports();
        }
        return nurv::loadReportSnapshotForConsumer(engines, std::move(consumerKey), from, to, std::move(point),
                                                   readSession, reconcileRejectedEntities, fetchServerDrawers);
    }
    bool serverDrawersReachable(const std::optional<RentalPoint>& point) override {
        // An unbound device reaches no drawer. A bound one reaches them when its scope covers all
        // points, when no point is chosen, or when the chosen point is its own: bound to point 7,
        // it gets true for server id 7 and false for 9.
        const SyncDeviceBoundState device = shell().pointScope().device;
        if (!device.bound) return false;
        return device.scopeAll || !point || drawerPointServerId(*point) == device.devicePointId;
    }
    void applyRejectedServerStateForScope() override { runtime_.lists.applyRejectedServerStateForScope(); }
    // The caller owns the session. As computeReportSnapshot refuses a caller's memo together with
    // reconciliation, rejected state has to be applied before the session is made, not after.
    std::unique_ptr<EntityReadSession> newReadSession() override {
        return std::make_unique<EntityReadSession>(runtime_.services.entityCache.get());
    }
    std::map<std::string, RentalPoint> mapRentalsToPoints(EntityReadSession* session) override {
        return nurv::mapRentalsToPoints(runtime_.services.listReader.get(), session);
    }
    std::optional<AnalyticsPeriodRows> readPeriodRows(std::optional<QDate> from, std::optional<QDate> to,
                                                      const std::optional<RentalPoint>& point,
                                                      EntityReadSession* session) override {
        // Both ends go to the reader as day starts, so the last day is named by its beginning, not
        // its end.
        return readAnalyticsPeriodRows(runtime_.services.listReader.get(), point, analyticsDayStart(from),
                                       analyticsDayStart(to), session);
    }
    QCoro::Task<CashListBundle> loadScopedCashData(std::optional<QDate> from, std::optional<QDate> to,
                                                   std::optional<RentalPoint> point,
                                                   std::map<std::string, RentalPoint> directory) override {
        // A purely local read of lists: no rejected state is applied, no server is asked and no
        // drawer is computed, so the drawer of the returned bundle is not to be used.
        ScopedCashDataOptions options;
        options.point = std::move(point);
        options.from = analyticsDayStart(from);
        options.to = analyticsDayStart(to);
        options.pointMap = std::move(directory);
        options.applyRejectedState = false;
        options.serverDrawer = false;
        options.withDrawer = false;
        return nurv::loadScopedCashData(reports().reportSources.cash(), std::move(options));
    }
    QCoro::Task<AnalyticsProjectionSummary> loadProjectionSummary(QDate currentFirst, QDate currentLast,
                                                                  QDate previousFirst, QDate previousLast) override {
        // The analytics facts' projection support, unless the platform names
        // a projection worker of its own.
        AnalyticsSqlSupport* support = platform_.projectionWorker ? nullptr : reports().collaborators.sqlSupport.get();
        // Reached with the platform's own worker, or when the facts have no support; the shared
        // projection worker serves the second case. The support made here is kept for later
        // summaries.
        if (support == nullptr) {
            if (!projection_)
                projection_ = std::make_unique<AnalyticsSqlSupport>(
                    mainDatabase(),
                    platform_.projectionWorker ? *platform_.projectionWorker : analyticsProjectionWorker(),
                    shell().clock());
            support = projection_.get();
        }
        return nurv::loadProjectionSummary(support, &mainDatabase(), currentFirst, currentLast, previousFirst,
                                           previousLast);
    }
    CashListBundle loadLegacyCashLists(const std::string& pointName) override {
        return runtime_.services.legacyCash.get().loadLegacyCashLists(pointName, std::nullopt);
    }
    FinancialWorkbookData loadFinancialWorkbookData(const QDate& from, const QDate& to,
                                                    const std::string& pointReference,
                                                    const std::string& pointName) override {
        // The reader is made once and keeps the database and clock of that moment; the period and
        // point are given afresh with each call.
        if (!workbook_) workbook_ = std::make_unique<FinancialWorkbookReader>(mainDatabase(), shell().clock());
        return workbook_->loadFinancialWorkbookData(from, to, pointReference, pointName);
    }

private:
    // False when nobody is signed in; the record is tested before its role is read.
    bool superAdminSignedIn() { return shell().loginRecord() && isSuperAdminRoleWord(shell().loginRecord()->role); }

    // The port gives the bank actions a view of the shell made of callbacks and pointers. The
    // callbacks read the state when called, so the actions see the current section and sync
    // status, not those of the moment the port was made.
    BankAccountsShellPort bankPort() {
        BankAccountsShellPort port;
        AppShellState* state = &runtime_.state;
        // Capturing this is sound because the actions holding the port are owned by this object.
        port.superAdminSignedIn = [this] { return superAdminSignedIn(); };
        port.mounted = [state] { return state->mounted(); };
        port.syncRunning = [state] { return state->syncRunning; };
        port.analyticsSectionOpen = [state] { return state->selectedSection == AppSection::analytics; };
        port.change = [state](const std::function<void()>& change) { state->applyChange(change); };
        port.postStatus = [state](std::string text) { state->postStatus(std::move(text)); };
        // These point at the shell's own fields, so results and busy marks land there directly;
        // the state must stay at its address while the actions exist.
        port.tbankState = &state->tbankAccounts;
        port.sberState = &state->sberAccounts;
        port.tbankBusy = &state->tbankAccountsBusy;
        port.sberBusy = &state->sberAccountsBusy;
        // Copied rather than moved, since platform_ keeps its callbacks for later use.
        port.openExternalUrl = platform_.openExternalUrl;
        port.copyToClipboard = platform_.copyToClipboard;
        port.log = [state](const std::string& line) { state->appendDebugLog(line); };
        return port;
    }

    BankLinkSources bankSources() {
        BankLinkSources sources;
        AppShellServices* services = &runtime_.services;
        // These addresses are fixed when the actions are made, which is why the timer waits for
        // mainApi. The device registrar below is looked up only when a refresh is needed, so it
        // may be set later.
        sources.api = &services->mainApi.get();
        sources.sessions = &services->authSessions.get();
        sources.database = &mainDatabase();
        sources.refreshSessionShared = [services] { return refreshSessionOf(&services->deviceRegistrar.get()); };
        return sources;
    }

    AppShellRuntime& runtime_;
    AnalyticsSectionPlatform platform_;
    // Null until first use, like the three helpers after it, so opening the section creates only
    // what it needs.
    std::unique_ptr<BankAccountsActions> banks_;
    std::unique_ptr<CatalogEngineStore> legacyStore_;
    std::unique_ptr<AnalyticsSqlSupport> projection_;
    std::unique_ptr<FinancialWorkbookReader> workbook_;
};

}  // namespace

std::shared_ptr<AnalyticsSectionWiring> installAnalyticsSectionLoading(AppShellRuntime& runtime,
                                                                       AnalyticsSectionPlatform platform) {
    // The same object is returned to the caller and shared with the callbacks, so dropping the
    // returned pointer does not end the wiring.
    auto wiring = std::make_shared<ShellAnalyticsSection>(runtime, std::move(platform));
    // The view's callbacks keep the wiring as long as the shell state.
    std::shared_ptr<AnalyticsSectionWiring> section = wiring;
    AnalyticsViewCallbacks& view = runtime.state.analyticsView;
    view.periodChanged = [section](std::optional<QDate> from, std::optional<QDate> to) {
        section->setAnalyticsPeriod(from, to);
    };
    view.reload = [section] { section->loadAnalyticsSection(); };
    // The bank actions are fetched inside the callback, at the moment of the request. Fetching
    // them here would build them during installation, possibly before the services exist.
    view.refreshSberAccounts = [section] {
        static_cast<void>(section->bankAccounts().refreshSberBusinessAccounts(true));
    };
    view.connectSberBusiness = [section] { static_cast<void>(section->bankAccounts().startSberBusinessConnection()); };
    view.refreshTbankAccounts = [section] {
        static_cast<void>(section->bankAccounts().refreshTBusinessAccounts(true));
    };
    view.connectTbankBusiness = [section] { static_cast<void>(section->bankAccounts().connectTBusinessAccounts()); };
    return wiring;
}

}  // namespace nurv
