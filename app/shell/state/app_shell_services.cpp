#include "shell/state/app_shell_services.h"

#include "core/base/errors.h"
#include "core/update/update_housekeeping.h"
#include "sync/runs/sync_run_phases.h"

#include <utility>

namespace nurv {

namespace {

QCoro::Task<Json> noSettingsRequest(std::string, std::string) {
    throw StateError("Organization settings request is not configured");
    co_return Json();
}

}  // namespace

ResponseHeadWatch demoEpochHeadWatch(DemoEpochState& state) {
    DemoEpochState* target = &state;
    return [target](const HttpHeaders& headers) {
        ResponseHeaders named;
        for (const auto& [name, value] : headers) named.emplace(name, value);
        watchDemoEpochHeader(named, *target);
    };
}

WorkspaceServiceCollaborators AppShellServices::collaborators() const {
    WorkspaceServiceCollaborators shared;
    shared.database = database_;
    shared.clock = clock_;
    if (mainApi.isSet()) shared.mainApi = &mainApi.get();
    if (authSessions.isSet()) shared.sessions = &authSessions.get();
    if (entityCache.isSet()) shared.entityCache = &entityCache.get();
    if (listReader.isSet()) shared.listReader = &listReader.get();
    if (outbox.isSet()) shared.outbox = &outbox.get();
    if (photoStore.isSet()) shared.photoStore = &photoStore.get();
    shared.currentUserIdText = actorUserId_;
    shared.cashRepository = cashRepository.get();
    if (photoUploader.isSet()) shared.clientPhotos = &photoUploader.get();
    return shared;
}

void AppShellServices::initialize(AppShellServiceInputs inputs) {
    if (!inputs.database || !inputs.clock || !inputs.demoEpoch || !inputs.runServices)
        throw ArgumentError("AppShellServices needs a database, a clock, a demo epoch state and sync run services");
    MainDatabase& database = *inputs.database;
    Clock& clock = *inputs.clock;
    const ResponseHeadWatch watch = demoEpochHeadWatch(*inputs.demoEpoch);
    std::shared_ptr<DataProtector> protector = inputs.protector ? inputs.protector : systemDataProtector();
    dataProtector = protector;

    LegacyApiClient& legacyClient = legacyApi.set(std::make_unique<LegacyApiClient>(inputs.config, clock, watch));
    database_ = &database;
    clock_ = &clock;
    actorUserId_ = inputs.actorUserId;
    rememberedLogins.set(std::make_unique<RememberedLoginStore>(database, legacyClient, clock, protector));
    AuthSessionStore& sessions = authSessions.set(std::make_unique<AuthSessionStore>(database, protector, clock));
    // The installation id is read (and created) only when a request needs it.
    AuthSessionStore* sessionsPtr = &sessions;
    const ApiClient::InstallationIdProvider installationId = [sessionsPtr]() {
        return sessionsPtr->installationIdFuture();
    };
    ApiClient& api = mainApi.set(std::make_unique<ApiClient>(inputs.config, installationId, clock, watch));
    photoApi.set(std::make_unique<ApiClient>(inputs.config, installationId, clock, watch));
    healthApi.set(std::make_unique<ApiClient>(inputs.config, installationId, clock, watch));
    EntityCacheStore& cache =
        entityCache.set(std::make_unique<EntityCacheStore>(database, clock, std::move(inputs.analyticsProjection)));
    OutboxRepository& queue = outbox.set(std::make_unique<OutboxRepository>(database, inputs.actorUserId, clock));
    listReader.set(std::make_unique<EntityCacheListReader>(cache));
    PhotoStoreSettings photos;
    MainDatabase* databasePtr = &database;
    photos.folder = inputs.photoFolder ? inputs.photoFolder : [databasePtr] {
        // <data>/KaristoNext/NURVConstructor/photo_thumbnails_v1, <data> above the database's folder.
        return thumbnailsDirectory(databasePtr->expectedFilePath().parent_path().parent_path());
    };
    photos.clock = &clock;
    photoStore.set(std::make_unique<PhotoStore>(std::move(photos)));

    // The workspace services, in their order.
    OrganizationSettingsService::SettingsRequest settingsRequest =
        inputs.requestRentalPromotionsApi ? std::move(inputs.requestRentalPromotionsApi)
                                          : OrganizationSettingsService::SettingsRequest(noSettingsRequest);
    organizationSettings = std::make_shared<OrganizationSettingsService>(database, std::move(settingsRequest));
    workspaceServiceOrder.push_back("OrganizationSettingsService");
    categoryRegistry = std::make_shared<StoredInventoryCategoryRegistry>(database);
    workspaceServiceOrder.push_back("InventoryCategoryRegistryStore");
    WorkspaceServiceCollaborators shared = collaborators();
    if (inputs.builders.cashRepository) {
        cashRepository = inputs.builders.cashRepository(shared);
        shared.cashRepository = cashRepository.get();
        if (cashRepository) workspaceServiceOrder.push_back("CashRepository");
    }
    deviceRegistrar.set(std::make_unique<SyncDeviceRegistrar>(api, sessions, clock));
    SyncTransportService& transport =
        syncTransport.set(std::make_unique<SyncTransportService>(api, sessions, cache, queue, clock));
    OperationCapabilityCache& capabilities =
        operationCapabilities.set(std::make_unique<OperationCapabilityCache>(api, clock));
    // The cash register's drawer refresher is not part of this build.
    outboxPusher.set(std::make_unique<OutboxPusher>(transport, capabilities, nullptr, inputs.drawerRefreshNeeded));
    ClientPhotoService& clientPhotos = photoUploader.set(std::make_unique<ClientPhotoService>(
        database, photoApi.get(), sessions, cache, photoStore.get(), queue, clock));
    workspaceServiceOrder.push_back("ClientPhotoService");
    shared.clientPhotos = &clientPhotos;
    if (inputs.builders.analyticsFacts) {
        analyticsFacts = inputs.builders.analyticsFacts(shared);
        if (analyticsFacts) workspaceServiceOrder.push_back("AnalyticsFactsService");
    }
    catalogLearning.set(std::make_unique<CatalogSearchLearningStore>(database, api, sessions, clock));
    workspaceServiceOrder.push_back("CatalogSearchLearningStore");
    SyncRunServices* runServices = inputs.runServices;
    SyncRunCoalescer::Runner runner = [runServices](SyncRunRequest request, RunBudget budget,
                                                    SyncPhaseListener listener) {
        return runSyncPhases(runServices, std::move(request), std::move(budget), std::move(listener));
    };
    syncCoalescer.set(std::make_unique<SyncRunCoalescer>(std::move(runner), inputs.setSyncRunningFlag, clock));
    ShadowObservationOutbox& observations =
        shadowOutbox.set(std::make_unique<ShadowObservationOutbox>(database, clock));
    std::function<void(const Json&)> enqueueShadowObservationHook =
        shadowObservationSink(observations, std::move(inputs.debugLog), clock);
    protectedActionGuard.set(std::make_unique<ProtectedActionGuard>(std::move(inputs.candidateRules),
                                                                    std::move(enqueueShadowObservationHook)));

    LegacyApiClient& legacy = legacyApi.get();
    legacyBookings.set(std::make_unique<LegacyBookingsCache>(database, legacy, clock));
    legacyCash.set(std::make_unique<LegacyCashCache>(database, legacy, clock));
    legacyServices.set(std::make_unique<LegacyServicesCache>(database, legacy, clock));
    legacyPhotoOutbox.set(std::make_unique<LegacyClientPhotoOutbox>(database, legacy, photoStore.get(), clock));
    workspaceServiceOrder.push_back("LegacyClientPhotoOutbox");
    // The update housekeeping starts at once; it never waits.
    if (inputs.updateParts) {
        AppUpdateServiceParts parts = std::move(*inputs.updateParts);
        if (!parts.shell || !parts.queues) throw ArgumentError("The update service needs its shell and queues");
        if (!parts.clock) parts.clock = &clock;
        updates = std::make_unique<AppUpdateService>(inputs.config, std::move(parts));
        workspaceServiceOrder.push_back("AppUpdateService");
        updates->runUpdateHousekeeping();
    }
    SupportDeviceReportService::PlatformDescriptionProvider platform =
        inputs.platformDescription
            ? std::move(inputs.platformDescription)
            : SupportDeviceReportService::PlatformDescriptionProvider(currentPlatformDescription);
    supportDeviceReports.set(std::make_unique<SupportDeviceReportService>(database, std::move(platform)));
    workspaceServiceOrder.push_back("SupportDeviceReportService");
    legacyClients.set(std::make_unique<LegacyClientsCache>(database, legacy, clock));
    repairCache.set(std::make_unique<RepairCacheRepository>(database, legacy, clock));
    LegacyRentalInventoryCache& rentals =
        legacyRentalInventory.set(std::make_unique<LegacyRentalInventoryCache>(database, legacy, clock));
    legacyStaff.set(std::make_unique<LegacyStaffCache>(database, legacy, clock));
    legacyParts.set(std::make_unique<LegacyPartsCache>(database, legacy, clock));
    LegacyRentalInventoryCache* rentalsPtr = &rentals;
    legacySender.set(std::make_unique<LegacyOperationSender>(
        database, legacy,
        [rentalsPtr](const std::string& groupId, std::int64_t bikeId) {
            rentalsPtr->deletePendingRentalGroup(groupId, bikeId);
        },
        clock));
    // The sealed secrets of queued operations open with the services' protector.
    legacySender.get().setSecretProtector(dataProtector);
}

}  // namespace nurv
