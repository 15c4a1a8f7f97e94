#include "shell/state/app_shell_runtime.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "commands/shellhooks/signed_in_administrator.h"
#include "core/base/exception_text.h"
#include "core/crypto/identifiers.h"
#include "core/text/diagnostic_redaction.h"
#include "rentals/operations/promotions/organization_settings_service.h"
#include "rentals/operations/promotions/rental_promotions_client.h"
#include "rentals/operations/store/category_contract_rules.h"
#include "session/records/role_words.h"
#include "shell/categories/inventory_category_registry_refresh.h"
#include "shell/categories/inventory_category_registry_storage.h"
#include "shell/categories/inventory_category_request.h"
#include "shell/categories/inventory_category_save.h"
#include "shell/categories/odometer_capability_probe.h"
#include "shell/state/legacy_workspace_reload.h"
#include "shell/state/shell_rule_centre_session.h"
#include "shell/state/workspace_reload.h"
#include "sync/bootstrap/legacy_points_import.h"
#include "sync/bootstrap/point_rebind.h"

#include <utility>

namespace nurv {

namespace {

QCoro::Task<void> refreshUsersThroughSlot(ShellSignInSlot* slot) {
    if (slot->refreshUsersLazily) co_await slot->refreshUsersLazily();
}

QCoro::Task<std::optional<std::string>> rememberedLoginThroughSlot(ShellSignInSlot* slot) {
    if (!slot->loadRememberedLogin) co_return std::nullopt;
    co_return co_await slot->loadRememberedLogin();
}

QCoro::Task<void> discardBoard(QCoro::Task<LegacyRentalBoard> import) { co_await std::move(import); }

constexpr Duration kCategoryRefreshSpacing = std::chrono::seconds(30);

// A started refresh whose failure only reaches the debug log (the server's
// text redacted), while the shell still holds its registry.
QCoro::Task<void> runCategoryTaskLogged(QCoro::Task<void> task, std::weak_ptr<StoredInventoryCategoryRegistry> alive,
                                        AppShellState* shell, std::string tag) {
    try {
        co_await std::move(task);
    } catch (...) {
        if (alive.lock())
            shell->appendDebugLog(tag + " error=" + redactDiagnosticError(exceptionText(std::current_exception())));
    }
}

// A started refresh of the organisation settings whose failure only reaches
// the debug log (redacted) while the service is not disposed.
QCoro::Task<void> runOrganizationSettingsRefreshLogged(std::shared_ptr<OrganizationSettingsService> service,
                                                       AppShellState* shell) {
    try {
        co_await service->loadServerOrganizationSettings();
    } catch (...) {
        if (!service->disposed())
            shell->appendDebugLog("organization_settings:refresh_failed error=" +
                                  redactDiagnosticError(exceptionText(std::current_exception())));
    }
}

InventoryCategoryRequestInputs shellCategoryRequestInputs(AppShellState* shell, AppShellServices* services) {
    InventoryCategoryRequestInputs inputs;
    inputs.registrar = &services->deviceRegistrar.get();
    inputs.actorUserId = [shell]() { return shell->actorUserId; };
    inputs.signedInRole = [shell]() -> std::optional<std::string> {
        if (!shell->loginRecord()) return std::nullopt;
        return shell->loginRecord()->role;
    };
    return inputs;
}

}  // namespace

AppShellRuntime::AppShellRuntime(Clock& clock)
    : state(clock),
      sync(state, services, signIn),
      updateBindings(state, services, sync),
      triggers(sync),
      session(state, services, sync) {
    // The next backend's workspace load and the rebind read their sign-in
    // operations when they run, so sign-in may plug them in later.
    ShellSignInSlot* slot = &signIn;
    AppShellServices* set = &services;
    ShellSignIn* flow = &session;
    AppShellRuntime* self = this;
    AppShellState* shell = &state;
    administratorHook_ = registerSignedInAdministratorHook([shell]() -> std::optional<std::string> {
        if (!shell->loginRecord()) return std::nullopt;
        return shell->loginRecord()->role;
    });
    signIn.loadRememberedLogin = [set]() -> QCoro::Task<std::optional<std::string>> {
        co_return set->rememberedLogins.get().loadRememberedLogin();
    };
    signIn.refreshScopedUserAccess = [flow] { return flow->refreshScopedUserAccess(); };
    session.initialLegacyLoad = [self] { return loadInitialWorkspaceLegacy(&self->state, self->initialLoadSteps()); };
    state.reloadSteps.refreshUsersLazily = [slot] { return refreshUsersThroughSlot(slot); };
    state.reloadSteps.refreshInventoryCategoriesThrottled = [self] { self->refreshInventoryCategoriesThrottled(); };
    // The legacy reload reads the local caches of the service set.
    state.reloadSteps.reloadLegacyWorkspace = [self](bool staleShiftPass) {
        return reloadLegacyWorkspace(self->state, self->lists, legacyWorkspaceReadersOf(self->services),
                                     staleShiftPass);
    };
    // The next backend's full refresh and the scoped pass run over the
    // shell's lists; sign-in provides the point scope, the device
    // registration, the categories and the forced sign-out.
    ShellWorkspaceLists* workspaceLists = &lists;
    signIn.refreshUsersLazily = [workspaceLists] { return workspaceLists->refreshFully(); };
    sync.scopedReload = [workspaceLists](ScopedRefreshPlan plan) {
        return workspaceLists->runScopedRefreshPass(std::move(plan));
    };
    lists.hooks.refreshScopedUserAccess = [flow] { return flow->refreshScopedUserAccess(); };
    lists.hooks.ensureSyncDeviceRegistration = [flow, self](std::int64_t loginGeneration) {
        std::string point = self->sync.currentPointExternalId();
        return flow->ensureSyncDeviceRegistration(
            loginGeneration, point.empty() ? std::nullopt : std::optional<std::string>(std::move(point)));
    };
    state.catalogDeliverySource = [self]() -> CatalogDeliverySource* {
        return self->catalogEngine.catalogEngineClientForCurrentServer() ? &self->catalogEngine : nullptr;
    };
    state.catalogEngineClient = [self] { return self->catalogEngine.catalogEngineClientForCurrentServer(); };
    photoStore = [set]() -> PhotoStore* { return set->photoStore.isSet() ? &set->photoStore.get() : nullptr; };
    lists.hooks.loadGlobalSettingsCategories = [flow] { flow->loadLocalCatalogCategories(); };
    lists.hooks.signOutForced = [flow] { return flow->signOut(true); };
    // Opening the home or report section with a stale report rebuilds it.
    state.sectionHooks.refreshReportCache = [workspaceLists] { return workspaceLists->refreshReports(true); };
    ShellSyncBindings* bindings = &sync;
    state.pointSwitch.rebindDevicePoint = [set, bindings](std::string pointExternalId) {
        std::function<QCoro::Task<bool>(RunBudget)> job = [bindings, pointExternalId](RunBudget budget) {
            return rebindWorkspacePointJob(bindings, pointExternalId, std::move(budget));
        };
        return set->syncCoalescer.get().runExclusiveSyncJob<bool>(std::move(job));
    };
}

AppShellRuntime::~AppShellRuntime() { dispose(); }

QCoro::Task<void> AppShellRuntime::initialize(AppShellRuntimeInputs inputs) {
    AppShellServiceInputs serviceInputs = std::move(inputs.services);
    serviceInputs.runServices = &sync;
    AppShellState* shell = &state;
    // A run's start and end redraw the frame: its sync button and the
    // chip, which reads the queue the run moves.
    ScopedRefreshScheduler* scheduler = &sync.scopedRefresh();
    serviceInputs.setSyncRunningFlag = [shell, scheduler](bool running) {
        if (!shell->mounted()) {
            shell->syncRunning = running;
            return;
        }
        shell->applyChange([shell, running] { shell->syncRunning = running; });
        if (!running) scheduler->syncRunEnded();
    };
    serviceInputs.drawerRefreshNeeded = &state.refreshState.drawerRefreshNeeded;
    if (!serviceInputs.actorUserId) serviceInputs.actorUserId = [shell] { return shell->currentUserIdText(); };
    serviceInputs.candidateRules =
        shadowCandidateEvaluator([shell] { return shell->shadowSampling; },
                                 [shell]() -> HeldRuleSnapshotSource* {
                                     RuleSidecarController* controller = shell->ruleRuntime.controller();
                                     return controller != nullptr ? controller->heldRuleSnapshots() : nullptr;
                                 });
    serviceInputs.debugLog = [shell](const std::string& line) { shell->appendDebugLog(line); };
    // The client shadow read exists only where the build allows it.
    state.session.clientShadowRefreshEnabled = serviceInputs.config.clientShadowReadEnabled();

    // The service set builds the update service in its order.
    if (inputs.updateParts) {
        AppUpdateServiceParts parts = std::move(*inputs.updateParts);
        parts.clock = &state.clock();
        parts.shell = &updateBindings;
        parts.queues = &updateBindings;
        parts.database = serviceInputs.database;
        serviceInputs.updateParts = std::move(parts);
    }
    // The builders the entry installed over this runtime, unless given.
    if (!serviceInputs.builders.cashRepository)
        serviceInputs.builders.cashRepository = workspaceBuilders.cashRepository;
    if (!serviceInputs.builders.analyticsFacts)
        serviceInputs.builders.analyticsFacts = workspaceBuilders.analyticsFacts;

    AppShellStartInputs start;
    start.firstSection = inputs.firstSection;
    start.bootstrap = std::move(inputs.bootstrap);
    if (!start.bootstrap.loadRememberedLogin) {
        ShellSignInSlot* slot = &signIn;
        start.bootstrap.loadRememberedLogin = [slot] { return rememberedLoginThroughSlot(slot); };
    }
    start.workspaceTick = std::move(inputs.workspaceTick);
    SyncTriggers* flush = &triggers;
    if (!start.workspaceTick.passportChangeNotices) {
        start.workspaceTick.passportChangeNotices = [this] {
            if (passportNoticesTick) passportNoticesTick();
        };
    }
    if (!start.workspaceTick.partnerWithdrawalAlerts) {
        start.workspaceTick.partnerWithdrawalAlerts = [this] {
            if (partnerWithdrawalAlertsTick) partnerWithdrawalAlertsTick();
        };
    }
    if (!start.workspaceTick.autoSyncFlush)
        start.workspaceTick.autoSyncFlush = [flush] { static_cast<void>(flush->autoSyncFlush()); };
    state.afterGuardedAction = [this] { sendStoredOperationsSoon(); };
    // One settings client for the window, over the keyring the rule runtime
    // verifies with.
    signedSettings_ =
        std::make_unique<ShellSignedSettings>(services, state.clock(), inputs.rules.loadSettingsSigningKeyring);
    session.signedSettings = signedSettings_.get();
    ShellSignIn* refresher = &session;
    if (!start.workspaceTick.refreshSignedCommonSettings) {
        start.workspaceTick.refreshSignedCommonSettings = [refresher](std::int64_t loginGeneration) {
            static_cast<void>(refresher->refreshSignedCommonSettings(loginGeneration, false));
        };
    }
    start.armShiftAutoClose = std::move(inputs.armShiftAutoClose);
    start.rules = std::move(inputs.rules);
    ShellSignIn* signedIn = &session;
    start.ruleShadowEnabled = [shell, signedIn] {
        return shell->loginRecord().has_value() && signedIn->ruleShadowEvaluationEnabled();
    };

    AppShellRuntime* self = this;
    serviceInputs.requestRentalPromotionsApi = [self](std::string method, std::string path) {
        return self->requestRentalPromotionsApi(std::move(method), std::move(path), std::nullopt);
    };
    serverBaseAddress_ = serviceInputs.config.baseUrl();
    // The service set is built before the set-up's first wait.
    QCoro::Task<void> running = initAppShellState(&state, &services, std::move(serviceInputs), std::move(start));
    categories_ = services.categoryRegistry;
    organizationSettings_ = services.organizationSettings;
    // The synced tables reach the scoped refresh.
    ScopedRefreshScheduler* refresh = &sync.scopedRefresh();
    services.syncTransport.get().applySyncedScopes = [refresh](const std::set<std::string>& names) {
        refresh->applySyncedScopes(std::vector<std::string>(names.begin(), names.end()));
    };
    co_await std::move(running);
    loadStoredCategories();
    // Offline too: the stored switch holds until the first refresh.
    if (organizationSettings_) organizationSettings_->loadStoredOrganizationSettings();
}

QCoro::Task<Json> AppShellRuntime::requestRentalPromotionsApi(std::string method, std::string path,
                                                              std::optional<Json> body) {
    if (!settingsClient_) {
        ShellSignIn* signIn = &session;
        AuthSessionStore* sessions = &services.authSessions.get();
        settingsClient_ = std::make_shared<RentalPromotionsClient>(
            services.mainApi.get(), [signIn, sessions] { return shellRuleCentreDeviceSession(signIn, sessions); },
            [] { return std::string(); });
    }
    const std::shared_ptr<RentalPromotionsClient> client = settingsClient_;
    co_return co_await client->requestRentalPromotionsJson(std::move(method), std::move(path), std::move(body));
}

void AppShellRuntime::loadStoredCategories() {
    if (!categories_) return;
    try {
        loadStoredInventoryCategoryRegistry(*categories_);
    } catch (...) {
        state.appendDebugLog("inventory_categories:stored_load_failed error=" +
                             exceptionText(std::current_exception()));
    }
}

void AppShellRuntime::dispose() {
    if (disposed_) return;
    disposed_ = true;
    state.afterGuardedAction = nullptr;
    sendSoon_.cancel();
    self_.reset();
    state.setMounted(false);
    // A workspace load paused between its slices ends now, while the
    // shell is whole.
    stopWorkspaceLoads(&state);
    // So does a report run waiting on the report worker, which outlives
    // the shell.
    if (services.analyticsFacts && workspaceBuilders.disposeAnalyticsFacts)
        workspaceBuilders.disposeAnalyticsFacts(*services.analyticsFacts);
    clearSignedInAdministratorHook(administratorHook_);
    if (services.updates) services.updates->stopUpdateCheckTimer();
    state.ruleRuntime.dispose();
    disposeAppShellState(state);
    // After disposal no category registry is current; a refresh still in
    // flight finds no store.
    if (categories_) categories_->dispose();
    categories_.reset();
    services.categoryRegistry.reset();
    if (organizationSettings_) organizationSettings_->dispose();
}

InventoryCategoryServer AppShellRuntime::inventoryCategoryServer() {
    AppShellState* shell = &state;
    AppShellServices* set = &services;
    InventoryCategoryServer server;
    server.accountKey = [shell]() { return shell->currentUserIdOrEmpty(); };
    server.request = [shell, set](std::string method, std::optional<Json> body) {
        return requestCurrentInventoryCategories(shellCategoryRequestInputs(shell, set), std::move(method),
                                                 std::move(body));
    };
    server.compatibilityRequest = [shell, set](std::string method, std::optional<Json> body) {
        return requestInventoryCategories(shellCategoryRequestInputs(shell, set), std::move(method), std::move(body),
                                          kCompatibilityEquipmentVersion);
    };
    server.now = [shell]() { return shell->clock().now(); };
    server.newOperationId = [] { return generateUuidV4(); };
    return server;
}

QCoro::Task<void> AppShellRuntime::saveInventoryCategory(InventoryCategory category) {
    return nurv::saveInventoryCategory(categories_, inventoryCategoryServer(), std::move(category));
}

QCoro::Task<void> AppShellRuntime::refreshCategoryRegistryNow() {
    return refreshInventoryCategoryRegistry(categories_, inventoryCategoryServer());
}

void AppShellRuntime::refreshInventoryCategoriesThrottled() {
    if (disposed_ || !categories_ || state.backend != BackendKind::next || !state.loginRecord()) return;
    const Instant now = state.clock().now();
    const std::optional<Instant> last = state.inventoryCategoryRefreshStartedAt;
    if (last && now - *last < kCategoryRefreshSpacing && now >= *last) return;
    state.inventoryCategoryRefreshStartedAt = now;
    if (lowerTrimmedRole(state.loginRecord()->role) == "partner") return;
    if (organizationSettings_) static_cast<void>(runOrganizationSettingsRefreshLogged(organizationSettings_, &state));
    const InventoryCategoryServer server = inventoryCategoryServer();
    static_cast<void>(runCategoryTaskLogged(refreshInventoryCategoryRegistry(categories_, server), categories_, &state,
                                            "inventory_categories:refresh_failed"));
    AppShellState* shell = &state;
    AppShellServices* set = &services;
    OdometerCapabilityProbe probe;
    probe.request = [shell, set]() {
        return requestAsSignedInStaff(shellCategoryRequestInputs(shell, set), std::string("GET"),
                                      std::string(kPartnerRentalCapabilitiesPath), std::nullopt);
    };
    probe.accountKey = server.accountKey;
    probe.database = &categories_->database();
    probe.serverBaseAddress = serverBaseAddress_;
    static_cast<void>(runCategoryTaskLogged(fetchOdometerCapability(std::move(probe)), categories_, &state,
                                            "partner_rentals:capability_failed"));
}

bool AppShellRuntime::canRunRefreshKey() {
    // The pull after a login is a sync of its own: F5 waits for it.
    return !disposed_ && !state.signIn.pullAfterLoginRunning && triggers.canRunManualSyncShortcut();
}

void AppShellRuntime::startManualSync() { static_cast<void>(triggers.runManualSync()); }

void AppShellRuntime::sendStoredOperationsSoon() {
    if (disposed_ || sendSoon_.active()) return;
    sendSoon_ = ScheduledCall(state.clock(), Duration::zero(), [this] {
        // A flow that confirms what it stored itself tells its own outcome:
        // its end sends what is left.
        if (!disposed_ && state.flowsConfirmingTheirOwn == 0) static_cast<void>(triggers.sendStoredOperationsNow());
    });
}

std::function<void()> AppShellRuntime::storedOperationListener() {
    std::weak_ptr<AppShellRuntime*> shell = self_;
    return [shell] {
        if (const std::shared_ptr<AppShellRuntime*> alive = shell.lock()) (*alive)->sendStoredOperationsSoon();
    };
}

bool AppShellRuntime::handleRefreshKey() {
    if (!canRunRefreshKey()) return false;
    startManualSync();
    return true;
}

RentalsRefreshSteps AppShellRuntime::rentalsRefreshSteps() {
    RentalsRefreshSteps steps;
    // The queue flush before an update asks the same of the sync engine:
    // the device registration and the workspace's pull with its count.
    ShellUpdateBindings* queues = &updateBindings;
    steps.ensureSyncDeviceRegistration = [queues] { return queues->ensureSyncDeviceRegistration(); };
    steps.syncThenRefreshCashDrawer = [queues] { return queues->syncThenRefreshCashDrawer(); };
    ShellWorkspaceLists* workspaceLists = &lists;
    steps.refreshServerUsers = [workspaceLists] { return workspaceLists->refreshServerUsers(); };
    AppShellServices* s = &services;
    steps.importLegacyRentalDashboard = [s](std::string pointName) {
        return s->legacyRentalInventory.get().importLegacyRentalDashboard(std::move(pointName));
    };
    steps.importLegacyRentals = [s] { return s->legacyRentalInventory.get().importLegacyRentals(); };
    return steps;
}

QCoro::Task<void> AppShellRuntime::refreshRentalsFromServer() {
    return nurv::refreshRentalsFromServer(&state, rentalsRefreshSteps());
}

InitialLoadSteps AppShellRuntime::initialLoadSteps() {
    InitialLoadSteps steps;
    steps.nextBootstrap = &sync;
    AppShellServices* s = &services;
    AppShellState* shell = &state;
    MainDatabase* database = &s->syncTransport.get().database();
    steps.imports = {
        {"точки", [s, database, shell] { return importLegacyPoints(&s->legacyApi.get(), database, &shell->clock()); }},
        {"клиенты", [s] { return s->legacyClients.get().importLegacyClients(); }},
        {"брони", [s] { return s->legacyBookings.get().importLegacyBookings(); }},
        {"ремонт", [s] { return s->repairCache.get().importLegacyRepairs(); }},
        {"услуги", [s] { return s->legacyServices.get().importLegacyServices(); }},
        {"склад", [s] { return s->legacyParts.get().importLegacyParts(); }},
        {"сотрудники", [s] { return s->legacyStaff.get().importLegacyEmployees(); }},
        {"пользователи", [s] { return s->legacyStaff.get().importLegacyUsers(); }},
        {"касса", [s] { return s->legacyCash.get().importLegacyCashTables(); }},
    };
    steps.importRentalDashboard = [s](std::string pointName) -> QCoro::Task<void> {
        return discardBoard(s->legacyRentalInventory.get().importLegacyRentalDashboard(std::move(pointName)));
    };
    steps.importRentals = [s] { return s->legacyRentalInventory.get().importLegacyRentals(); };
    // The lists themselves belong to the list screens: the counts are those
    // of the local caches, of the working point where a table has points.
    steps.loadedCounts = [shell, database] {
        SqliteDatabase& db = *database->open();
        const std::optional<std::string> point =
            legacyPointFilter(shell->selectedPoint ? shell->selectedPoint->name : std::string());
        LegacyLoadedCounts counts;
        counts.points = static_cast<std::int64_t>(shell->points.size());
        counts.clients = countLegacyCacheRows(db, LegacyCacheTable::clients, std::nullopt);
        counts.inventory = countLegacyCacheRows(db, LegacyCacheTable::inventory, point);
        counts.repairs = countLegacyCacheRows(db, LegacyCacheTable::repairs, point);
        counts.parts = countLegacyCacheRows(db, LegacyCacheTable::parts, point);
        counts.services = countLegacyCacheRows(db, LegacyCacheTable::services, std::nullopt);
        counts.employees = countLegacyCacheRows(db, LegacyCacheTable::employees, std::nullopt);
        counts.users = countLegacyCacheRows(db, LegacyCacheTable::users, std::nullopt);
        return counts;
    };
    return steps;
}

QCoro::Task<void> AppShellRuntime::loadInitialWorkspace() {
    AppShellState* shell = &state;
    InitialLoadSteps steps = initialLoadSteps();
    std::function<QCoro::Task<void>()> action = [shell, steps]() { return loadInitialWorkspaceLegacy(shell, steps); };
    co_await state.runExclusiveBusyAction(std::move(action));
}

QCoro::Task<void> AppShellRuntime::runSupportUpdateCheck() {
    AppUpdateService* service = updates();
    if (service) co_await service->mandatoryUpdateCheck("support_command");
}

LocalSearchService* AppShellRuntime::localSearch() {
    if (search_) return search_.get();
    if (session.preferences == nullptr || !services.syncTransport.isSet()) return nullptr;
    auto database = std::make_unique<MainDatabase>(services.syncTransport.get().database().location());
    search_ = std::make_unique<LocalSearchService>(std::move(database), *session.preferences, state.clock());
    return search_.get();
}

DashboardTaskRepository& AppShellRuntime::dashboardTasks() {
    if (!tasks_) {
        tasks_ = std::make_unique<DashboardTaskRepository>(
            services.entityCache.get(), services.outbox.get(), [] { return generateUuidV4(); }, state.clock());
    }
    return *tasks_;
}

bool AppShellRuntime::runDashboardTaskStep(const DashboardTaskStep& step) {
    auto saved = std::make_shared<bool>(false);
    AppShellState* shell = &state;
    AppShellRuntime* self = this;
    std::function<QCoro::Task<void>()> action = [shell, self, step, saved]() -> QCoro::Task<void> {
        const std::optional<LoginRecord>& login = shell->loginRecord();
        std::string notice = step(login ? &*login : nullptr, self->dashboardTasks());
        *saved = true;
        shell->applyChange([shell, &notice] {
            shell->homeDataStale = true;
            shell->postStatus(std::move(notice));
        });
        co_return;
    };
    static_cast<void>(state.runExclusiveBusyAction(std::move(action)));
    return *saved;
}

}  // namespace nurv
