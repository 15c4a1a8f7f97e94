#pragma once
// The composition root of the shell: the services that exist in this build,
// created once, in a fixed order, over the one main database holder and the
// backend configuration. Creating them opens neither the database nor a
// connection; the services open the database on first use. The shared
// collaborators come first (clients, session store, entity cache, outbox,
// list reader, the one photo store), then the workspace services in their
// order: organisation settings, category registry,
// cash repository, client photo service, analytics facts, catalogue search
// learning, legacy photo queue, self-update service, support device report.
// The cash repository and the analytics facts live above the shell: the
// application's entry hands in their builders.

#include "cache/legacy/legacy_bookings_cache.h"
#include "cache/legacy/legacy_cash_cache.h"
#include "cache/legacy/legacy_clients_cache.h"
#include "cache/legacy/legacy_parts_cache.h"
#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/legacy/legacy_services_cache.h"
#include "cache/legacy/legacy_staff_cache.h"
#include "cache/legacy/repair_cache_repository.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/projections/stored_inventory_category_registry.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/net/backend_config.h"
#include "core/net/legacy_api_client.h"
#include "core/photos/photo_store.h"
#include "core/platform/data_protector.h"
#include "core/startup/demo_epoch.h"
#include "core/update/app_update_service.h"
#include "rentals/operations/promotions/organization_settings_service.h"
#include "rules/audit/protected_action_guard.h"
#include "rules/outbox/shadow_observation_outbox.h"
#include "session/signin/legacy_login.h"
#include "session/signin/sync_device_registrar.h"
#include "session/store/auth_session_store.h"
#include "shell/search/catalog_search_learning_store.h"
#include "shell/state/service_slot.h"
#include "support/diagnostics/support_device_report_service.h"
#include "sync/legacy/legacy_client_photo_outbox.h"
#include "sync/legacy/legacy_operation_sender.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/pull/sync_transport_service.h"
#include "sync/runs/sync_run_coalescer.h"
#include "sync/runs/sync_run_services.h"
#include "sync/transport/client_photo_uploader.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/outbox_push.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AnalyticsFactsService;
class CashRepository;
class ClientPhotoUploader;
using ClientPhotoService = ClientPhotoUploader;

// The shared collaborators a workspace service built above the shell is
// given, and the services built before it.
struct WorkspaceServiceCollaborators {
    MainDatabase* database = nullptr;
    Clock* clock = nullptr;
    ApiClient* mainApi = nullptr;
    AuthSessionStore* sessions = nullptr;
    EntityCacheStore* entityCache = nullptr;
    EntityCacheListReader* listReader = nullptr;
    OutboxRepository* outbox = nullptr;
    PhotoStore* photoStore = nullptr;
    // The acting user's server id (`currentUserIdText`); none without one.
    std::function<std::optional<std::string>()> currentUserIdText;
    CashRepository* cashRepository = nullptr;
    ClientPhotoService* clientPhotos = nullptr;
};

// Builders of the workspace services whose code lies above the shell; an
// empty builder leaves its service unbuilt.
struct WorkspaceServiceBuilders {
    std::function<std::shared_ptr<CashRepository>(const WorkspaceServiceCollaborators&)> cashRepository;
    std::function<std::shared_ptr<AnalyticsFactsService>(const WorkspaceServiceCollaborators&)> analyticsFacts;
    // The runtime's dispose of the analytics facts: their report runs that
    // wait on the report worker (which outlives the shell) end with it.
    std::function<void(AnalyticsFactsService&)> disposeAnalyticsFacts;
};

// The head watch of every client: the demo epoch header of each response.
ResponseHeadWatch demoEpochHeadWatch(DemoEpochState& state);

struct AppShellServiceInputs {
    BackendConfig config;
    MainDatabase* database = nullptr;
    Clock* clock = &Clock::system();
    std::shared_ptr<DataProtector> protector;
    DemoEpochState* demoEpoch = &DemoEpochState::process();
    // The acting user (the signed-in server user id), none without one.
    std::function<std::optional<std::string>()> actorUserId;
    // The phases of a sync run, bound to the shell's workspace.
    SyncRunServices* runServices = nullptr;
    // The coalescer's running flag.
    std::function<void(bool)> setSyncRunningFlag;
    // The shell's mark that the cash drawer must be refreshed; may be null.
    bool* drawerRefreshNeeded = nullptr;
    // The protected action guard's candidate evaluator (none: every
    // candidate unavailable) and the debug log of its outbox sink.
    ProtectedActionGuard::CandidateEvaluator candidateRules;
    std::function<void(const std::string&)> debugLog;
    // What the entity cache store calls after every write of an analytics
    // source row; the cache's own default only marks the projection dirty.
    AnalyticsProjectionHook analyticsProjection = applyEntityChangesToAnalyticsProjection;
    // The request function of the organisation settings service (the
    // shell's `requestRentalPromotionsApi`); none: every request fails.
    OrganizationSettingsService::SettingsRequest requestRentalPromotionsApi;
    // The photo store's folder; none: "photo_thumbnails_v1" of the
    // application data folder above the main database's folder.
    std::function<std::filesystem::path()> photoFolder;
    WorkspaceServiceBuilders builders;
    // The self-update service's parts, its shell and queues filled in; none:
    // no update service.
    std::optional<AppUpdateServiceParts> updateParts;
    // The computer's description in the device report; none: this one's.
    SupportDeviceReportService::PlatformDescriptionProvider platformDescription;
};

class AppShellServices {
public:
    AppShellServices() = default;
    AppShellServices(const AppShellServices&) = delete;
    AppShellServices& operator=(const AppShellServices&) = delete;

    // Creates every service in order; a second call fails on the first
    // field with LateInitializationError.
    void initialize(AppShellServiceInputs inputs);

    // The shared collaborators and the services built so far, for a
    // builder; empty before initialisation.
    WorkspaceServiceCollaborators collaborators() const;

    // The data protector of the secrets the services keep.
    std::shared_ptr<DataProtector> dataProtector;
    ServiceSlot<LegacyApiClient> legacyApi{"legacyApi"};
    ServiceSlot<RememberedLoginStore> rememberedLogins{"rememberedLogins"};
    ServiceSlot<AuthSessionStore> authSessions{"authSessions"};
    ServiceSlot<ApiClient> mainApi{"mainApi"};
    ServiceSlot<ApiClient> photoApi{"photoApi"};
    ServiceSlot<ApiClient> healthApi{"healthApi"};
    ServiceSlot<EntityCacheStore> entityCache{"entityCache"};
    ServiceSlot<OutboxRepository> outbox{"outbox"};
    ServiceSlot<EntityCacheListReader> listReader{"listReader"};
    ServiceSlot<SyncDeviceRegistrar> deviceRegistrar{"deviceRegistrar"};
    ServiceSlot<CatalogSearchLearningStore> catalogLearning{"catalogLearning"};
    ServiceSlot<SyncTransportService> syncTransport{"syncTransport"};
    ServiceSlot<OperationCapabilityCache> operationCapabilities{"operationCapabilities"};
    ServiceSlot<OutboxPusher> outboxPusher{"outboxPusher"};
    ServiceSlot<ClientPhotoService> photoUploader{"photoUploader"};
    ServiceSlot<SyncRunCoalescer> syncCoalescer{"syncCoalescer"};

    // The legacy backend's caches and queues.
    ServiceSlot<LegacyBookingsCache> legacyBookings{"legacyBookings"};
    ServiceSlot<LegacyCashCache> legacyCash{"legacyCash"};
    ServiceSlot<LegacyServicesCache> legacyServices{"legacyServices"};
    ServiceSlot<LegacyClientPhotoOutbox> legacyPhotoOutbox{"legacyPhotoOutbox"};
    ServiceSlot<LegacyClientsCache> legacyClients{"legacyClients"};
    ServiceSlot<RepairCacheRepository> repairCache{"repairCache"};
    ServiceSlot<LegacyRentalInventoryCache> legacyRentalInventory{"legacyRentalInventory"};
    ServiceSlot<LegacyStaffCache> legacyStaff{"legacyStaff"};
    ServiceSlot<LegacyPartsCache> legacyParts{"legacyParts"};
    ServiceSlot<LegacyOperationSender> legacySender{"legacySender"};
    // The window's protected action guard and the queue of its shadow
    // observations.
    ServiceSlot<ShadowObservationOutbox> shadowOutbox{"shadowOutbox"};
    ServiceSlot<ProtectedActionGuard> protectedActionGuard{"protectedActionGuard"};

    // The one photo store of the process's photo users (client and bike
    // photos): every user is handed this one.
    ServiceSlot<PhotoStore> photoStore{"photoStore"};
    // The organisation's promotion settings and the inventory category
    // registry held from the settings table; the runtime disposes them.
    std::shared_ptr<OrganizationSettingsService> organizationSettings;
    std::shared_ptr<StoredInventoryCategoryRegistry> categoryRegistry;
    // Built by the entry's builders; none without one.
    std::shared_ptr<CashRepository> cashRepository;
    std::shared_ptr<AnalyticsFactsService> analyticsFacts;
    // None without update parts.
    std::unique_ptr<AppUpdateService> updates;
    ServiceSlot<SupportDeviceReportService> supportDeviceReports{"supportDeviceReports"};
    // The workspace services' names in the order they were built.
    std::vector<std::string> workspaceServiceOrder;

private:
    MainDatabase* database_ = nullptr;
    Clock* clock_ = nullptr;
    std::function<std::optional<std::string>()> actorUserId_;
};

}  // namespace nurv
