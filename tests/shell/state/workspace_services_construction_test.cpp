// The workspace services as the shell's service set builds them: once, in
// their order, with their initial fields, over one photo store.

#include "shell/state/app_shell_runtime.h"
#include "shell/state/app_shell_services.h"
#include "shell/state/app_shell_state.h"

#include "cache/records/projections/inventory_category_registry.h"
#include "core/update/update_housekeeping.h"

#include "services_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

// Adds nothing to the base fixture, which supplies the service set, its inputs, the database, the
// clock and the server; it only gives these tests a suite name of their own.
class WorkspaceServicesTest : public AppShellServicesTest {};

TEST_F(WorkspaceServicesTest, TheWorkspaceServicesAreBuiltOnceInTheirOrder) {
    services->initialize(inputs());
    EXPECT_EQ(services->workspaceServiceOrder,
              (std::vector<std::string>{"OrganizationSettingsService", "InventoryCategoryRegistryStore",
                                        "ClientPhotoService", "CatalogSearchLearningStore", "LegacyClientPhotoOutbox",
                                        "SupportDeviceReportService"}));
    // A second set-up fails before it builds any of them again.
    OrganizationSettingsService* settings = services->organizationSettings.get();
    // The pointer taken before this call is compared afterwards: the same address and still six
    // names show that the failed call neither replaced a service nor appended to the order.
    EXPECT_THROW(services->initialize(inputs()), LateInitializationError);
    EXPECT_EQ(services->organizationSettings.get(), settings);
    EXPECT_EQ(services->workspaceServiceOrder.size(), 6u);
}

// The services above the shell come from the builders handed in, between
// their neighbours, each given the shared collaborators and those built
// before it; the update service follows the legacy photo queue.
TEST_F(WorkspaceServicesTest, TheHandedInBuildersRunInTheirPlaces) {
    // The runtime's update bindings stand for the update service's shell.
    AppShellRuntime runtime(clock);
    // The set under test is the one inside the runtime, not the fixture's services, so that the
    // update bindings and the services belong to the same runtime.
    AppShellServices* set = &runtime.services;
    std::vector<std::string> seen;
    AppShellServiceInputs in = inputs();
    in.runServices = &runtime.sync;
    // Runs inside initialize, while the order list is still growing, so its last entry names the
    // service built just before this builder. The captures are references and have to outlive that
    // call.
    in.builders.cashRepository = [&](const WorkspaceServiceCollaborators& shared) {
        seen.push_back(std::string("cash after ") + set->workspaceServiceOrder.back());
        EXPECT_EQ(shared.database, database.get());
        EXPECT_EQ(shared.entityCache, &set->entityCache.get());
        EXPECT_EQ(shared.outbox, &set->outbox.get());
        EXPECT_EQ(shared.mainApi, &set->mainApi.get());
        EXPECT_EQ(shared.sessions, &set->authSessions.get());
        EXPECT_EQ(shared.photoStore, &set->photoStore.get());
        // The photo service is built after this builder runs, so its place is still empty; the
        // analytics builder below already finds it filled.
        EXPECT_EQ(shared.clientPhotos, nullptr);
        EXPECT_EQ(shared.currentUserIdText(), std::optional<std::string>("u1"));
        // A builder that gives no service leaves its place empty.
        return std::shared_ptr<CashRepository>();
    };
    in.builders.analyticsFacts = [&](const WorkspaceServiceCollaborators& shared) {
        seen.push_back(std::string("analytics after ") + set->workspaceServiceOrder.back());
        // By now the uploader exists, and the builder is given the set's own instance, compared by
        // address.
        EXPECT_EQ(shared.clientPhotos, &set->photoUploader.get());
        EXPECT_EQ(shared.listReader, &set->listReader.get());
        return std::shared_ptr<AnalyticsFactsService>();
    };
    AppUpdateServiceParts parts;
    // Both folders lie under the test's temporary folder, so the update service is pointed at no
    // real user data.
    parts.handoff.temporaryFolder = tempDir() / "tmp";
    parts.backupsFolder = tempDir() / "backups";
    // One bindings object serves both roles, and it lives in the runtime together with the set
    // that uses it.
    parts.shell = &runtime.updateBindings;
    parts.queues = &runtime.updateBindings;
    in.updateParts = parts;
    set->initialize(std::move(in));
    // Both builders gave a null service, so they show up here but not in the order list below:
    // only services that exist are named there.
    EXPECT_EQ(seen, (std::vector<std::string>{"cash after InventoryCategoryRegistryStore",
                                              "analytics after ClientPhotoService"}));
    // Seven names against six in the test above: handing in the update parts adds AppUpdateService
    // between the legacy photo queue and the device report service.
    EXPECT_EQ(set->workspaceServiceOrder,
              (std::vector<std::string>{"OrganizationSettingsService", "InventoryCategoryRegistryStore",
                                        "ClientPhotoService", "CatalogSearchLearningStore", "LegacyClientPhotoOutbox",
                                        "AppUpdateService", "SupportDeviceReportService"}));
    ASSERT_TRUE(set->updates);
    // Building the update service must not start its timer.
    EXPECT_FALSE(set->updates->updateTimerRunning());
    // After set-up the collaborators carry the photo service that the cash builder could not yet
    // see.
    EXPECT_EQ(set->collaborators().clientPhotos, &set->photoUploader.get());
}

TEST_F(WorkspaceServicesTest, EachStartsWithItsInitialFields) {
    services->initialize(inputs());
    const OrganizationSettingsService& settings = *services->organizationSettings;
    EXPECT_FALSE(settings.promotionsEnabled());
    EXPECT_EQ(settings.settingsRevision(), 0);
    EXPECT_FALSE(settings.disposed());

    const StoredInventoryCategoryRegistry& registry = *services->categoryRegistry;
    EXPECT_EQ(registry.currentCatalog(), std::nullopt);
    EXPECT_FALSE(registry.saving());
    EXPECT_FALSE(registry.legacyServer());
    EXPECT_EQ(registry.generation(), 0);
    EXPECT_EQ(&registry.database(), database.get());
    // The free function must return the very registry this set owns, not an equal one.
    EXPECT_EQ(publishedInventoryCategoryRegistry(), services->categoryRegistry.get());

    PhotoStore& photos = services->photoStore.get();
    EXPECT_EQ(photos.jobsInFlight(), 0u);
    // A key that no photo has used reads as zero instead of failing.
    EXPECT_EQ(photos.photoChangeCounter("any"), 0u);
    EXPECT_EQ(photos.photoJobSlots().runningCount(), 0u);
    EXPECT_EQ(photos.photoStoreSettings().maxFiles, 512u);
    // 64 * 1024 * 1024 bytes, that is 64 MiB.
    EXPECT_EQ(photos.photoStoreSettings().maxBytes, 67108864u);
    // Every photo user of the set works on this one store.
    EXPECT_EQ(services->photoUploader.get().photoStore(), &photos);
    // Asserted, because the next line dereferences the pointer.
    ASSERT_NE(services->photoUploader.get().originalCache(), nullptr);
    EXPECT_EQ(&services->photoUploader.get().originalCache()->photoStore(), &photos);
    ASSERT_NE(services->legacyPhotoOutbox.get().originalCache(), nullptr);
    EXPECT_EQ(&services->legacyPhotoOutbox.get().originalCache()->photoStore(), &photos);
    EXPECT_EQ(services->supportDeviceReports.get().probe().database, database.get());
    // The place stays null here, unlike in the test above that hands in update parts.
    EXPECT_EQ(services->updates, nullptr);
    // Nothing was opened or sent to build them.
    EXPECT_FALSE(database->filePath().has_value());
    // The fake server counts what reaches it, so a service that sent a request while being built
    // would show here.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WorkspaceServicesTest, ThePhotoStoreFolderIsTheThumbnailFolderOfTheDataFolder) {
    services->initialize(inputs());
    // Going up twice drops the file name and one folder, which leads from the database file to the
    // data folder.
    const std::filesystem::path data = database->expectedFilePath().parent_path().parent_path();
    // The expected path is normalised before the comparison; this works on the text of the path
    // alone and needs no folder on disk.
    EXPECT_EQ(services->photoStore.get().photoStoreDirectory(), thumbnailsDirectory(data).lexically_normal());
    EXPECT_EQ(thumbnailsDirectory(data), data / "KaristoNext" / "NURVConstructor" / "photo_thumbnails_v1");
}

// The organisation settings ask the server through the shell's request
// function only; without one a load fails and sends nothing.
TEST_F(WorkspaceServicesTest, TheOrganizationSettingsUseTheShellsPromotionsRequest) {
    struct Case {
        const char* name;
        bool withRequest;
    };
    for (const Case& c : std::vector<Case>{{"the shell's request", true}, {"no request", false}}) {
        // A set can be initialized only once, so each case needs a new one.
        services = std::make_unique<AppShellServices>();
        std::vector<std::string> asked;
        AppShellServiceInputs in = inputs();
        if (c.withRequest) {
            // The strings are taken by value, so the coroutine's frame owns them; asked is
            // captured by reference and must outlive the set that receives this function.
            in.requestRentalPromotionsApi = [&asked](std::string method, std::string path) -> QCoro::Task<Json> {
                asked.push_back(method + " " + path);
                co_return Json{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 4}};
            };
        }
        services->initialize(std::move(in));
        OrganizationSettingsService& settings = *services->organizationSettings;
        if (c.withRequest) {
            // The values below come from the reply: enabled turns the promotions on and revision 4
            // replaces the initial 0.
            settleOnClock(clock, settings.loadServerOrganizationSettings());
            EXPECT_EQ(asked, std::vector<std::string>{"GET /settings"}) << c.name;
            EXPECT_TRUE(settings.promotionsEnabled()) << c.name;
            EXPECT_EQ(settings.settingsRevision(), 4) << c.name;
        } else {
            // The load must fail with StateError and leave both fields at their initial values,
            // not half updated.
            EXPECT_THROW(settleOnClock(clock, settings.loadServerOrganizationSettings()), StateError) << c.name;
            EXPECT_FALSE(settings.promotionsEnabled()) << c.name;
            EXPECT_EQ(settings.settingsRevision(), 0) << c.name;
        }
        // Holds for both cases: with a request function the call goes there, and without one
        // nothing falls back to the server.
        EXPECT_EQ(server.requestCount(), 0u) << c.name;
        // Drops the set while asked is still alive, since the handed-in function refers to that
        // list and the list ends with this iteration.
        services.reset();
    }
}

// Both accessors trim the stored id and differ only in how they report a missing one. " 42 " gives
// "42" from both, while two spaces count as nobody: none from the first, an empty string from the
// second.
TEST_F(WorkspaceServicesTest, TheUserIdTextIsNoneWhileNobodyIsSignedIn) {
    struct Case {
        std::optional<std::string> actor;
        std::optional<std::string> text;
        std::string orEmpty;
    };
    AppShellState shell(clock);
    for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt, ""},
                                           {std::string("  "), std::nullopt, ""},
                                           {std::string(" 42 "), std::string("42"), "42"}}) {
        shell.actorUserId = c.actor;
        EXPECT_EQ(shell.currentUserIdText(), c.text) << c.actor.value_or("none");
        EXPECT_EQ(shell.currentUserIdOrEmpty(), c.orEmpty) << c.actor.value_or("none");
    }
}

}  // namespace

}  // namespace nurv::testing
