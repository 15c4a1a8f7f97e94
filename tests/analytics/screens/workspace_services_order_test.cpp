// The shell's nine workspace services as the application builds them: the
// cash repository and the analytics facts through the builders that the cash
// shifts and the report wiring install, the update service from its parts,
// all in their order, each with its initial fields, over one photo store.

#include "analytics/analytics_facts_service.h"
#include "analytics/projection/analytics_sql_support.h"
#include "analytics/screens/report_snapshot_wiring.h"
#include "analytics/tasks/worker_tasks.h"
#include "cash/shifts/drawer/cash_repository.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "services_fixture.h"

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

// Fixture that splits the start in two: SetUp installs the builders on a bare runtime, and
// initialize() then builds the service set. A test can therefore prepare files in between.
class WorkspaceServicesTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        server.route("GET", "/desktop/update.json", FakeResponse::json(200, Json{{"version", "0.0.1"}}));
        runtime = std::make_unique<AppShellRuntime>(clock);
        // Both installers must run before initialize(), because the service set is built there and
        // takes its cash repository and analytics facts from them.
        cash = installCashShiftServices(*runtime);
        // The lambda reads the `cash` member when it is called, not now, so `cash` has to stay set
        // for as long as reports may ask for their sources.
        installReportSnapshots(
            *runtime, [this] { return cash->sources(); }, &worker);
    }
    // The runtime is disposed and destroyed while `cash` still exists, since the report sources
    // reach into it. The base fixture, which owns the database and server, is torn down last.
    void TearDown() override {
        endRequestsInFlight();
        if (runtime) runtime->dispose();
        runtime.reset();
        cash.reset();
        AppShellServicesTest::TearDown();
    }
    void initialize() {
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        // The value comes back through the cash repository's currentUserIdText(), which shows that
        // the repository reads this callback.
        in.services.actorUserId = [] { return std::optional<std::string>("u-7"); };
        // The second and fourth values are read back below as platform and architecture.
        in.services.platformDescription = [] {
            return PlatformDescription{"desk-3", "windows", "10.0.22631", "windows_x64"};
        };
        AppUpdateServiceParts parts;
        parts.handoff.temporaryFolder = tempDir() / "tmp";
        // The same folder that makeBackup() fills, so the update service finds the backups a test
        // has made.
        parts.backupsFolder = tempDir() / "backups";
        in.updateParts = parts;
        settleOnClock(clock, runtime->initialize(std::move(in)));
    }
    // Makes a backup folder of a chosen age. The time is set last, because creating nurv.db inside
    // the folder would itself renew the folder's modification time.
    void makeBackup(const std::string& name, fs::file_time_type modified) {
        const fs::path folder = tempDir() / "backups" / name;
        fs::create_directories(folder);
        std::ofstream(folder / "nurv.db") << "x";
        fs::last_write_time(folder, modified);
    }

    // Declared before the runtime so that it is destroyed after it: the report wiring keeps a
    // plain pointer to this worker.
    PersistentWorkerClient worker{"test-order-report", dispatchWorkerTask};
    std::unique_ptr<AppShellRuntime> runtime;
    std::shared_ptr<CashShiftShellServices> cash;
};

TEST_F(WorkspaceServicesTest, TheNineAreBuiltOnceInTheirOrder) {
    initialize();
    const AppShellServices& set = runtime->services;
    // The whole vector is compared, so a service built twice, left out or moved fails the test.
    EXPECT_EQ(
        set.workspaceServiceOrder,
        (std::vector<std::string>{"OrganizationSettingsService", "InventoryCategoryRegistryStore", "CashRepository",
                                  "ClientPhotoService", "AnalyticsFactsService", "CatalogSearchLearningStore",
                                  "LegacyClientPhotoOutbox", "AppUpdateService", "SupportDeviceReportService"}));
    // The runtime and the report wiring use the service set's ones.
    EXPECT_EQ(runtime->updates(), set.updates.get());
    // These checks compare addresses, not contents: an equal second instance would fail them. The
    // cash services must likewise hand out the repository's own fetcher and drawer states.
    EXPECT_EQ(shellAnalyticsFacts(*runtime), set.analyticsFacts.get());
    EXPECT_EQ(&cash->fetcher(), &set.cashRepository->drawerFetcher());
    EXPECT_EQ(&cash->drawers(), &set.cashRepository->drawerStates());
    EXPECT_EQ(runtime->photoStore(), &set.photoStore.get());
}

// Checks the wiring of a freshly started set. Collaborators are compared by address, while
// counters and in-flight flags must still be at zero or false.
TEST_F(WorkspaceServicesTest, EachStartsWithItsFieldsAndInitialValues) {
    initialize();
    AppShellServices& set = runtime->services;
    PhotoStore& photos = set.photoStore.get();

    const CashRepository& repository = *set.cashRepository;
    EXPECT_EQ(&repository.entityCache(), &set.entityCache.get());
    EXPECT_EQ(&repository.outbox(), &set.outbox.get());
    EXPECT_EQ(&repository.api(), &set.mainApi.get());
    EXPECT_EQ(&repository.sessions(), &set.authSessions.get());
    EXPECT_EQ(repository.currentUserIdText(), std::optional<std::string>("u-7"));
    EXPECT_EQ(repository.drawerRequestsInFlight(), 0u);
    // The shape of a random UUID: the third group starts with the version digit 4, the fourth with
    // 8, 9, a or b, and letters are lower case.
    const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const std::string first = repository.newOperationId();
    EXPECT_TRUE(uuid4.match(QString::fromStdString(first)).hasMatch()) << first;
    // A second call must give another id, so the value is made per call and not kept.
    EXPECT_NE(repository.newOperationId(), first);

    const ClientPhotoService& clientPhotos = set.photoUploader.get();
    EXPECT_EQ(clientPhotos.photoStore(), &photos);
    ASSERT_NE(clientPhotos.originalCache(), nullptr);
    EXPECT_EQ(&clientPhotos.originalCache()->photoStore(), &photos);
    EXPECT_EQ(&clientPhotos.originalCache()->database(), database.get());
    // 25 MiB, that is 25 * 1024 * 1024 bytes.
    EXPECT_EQ(clientPhotos.originalCache()->maxPhotoBytes(), 26214400);
    EXPECT_FALSE(clientPhotos.batchInFlight());

    const AnalyticsFactsService& facts = *set.analyticsFacts;
    EXPECT_EQ(facts.collaborators.listReader, &set.listReader.get());
    EXPECT_EQ(facts.collaborators.cash, set.cashRepository.get());
    EXPECT_EQ(facts.collaborators.outbox, &set.outbox.get());
    EXPECT_EQ(facts.collaborators.clientPhotos, &set.photoUploader.get());
    // ASSERT stops the test here if the pointer is empty, as the next line dereferences it.
    ASSERT_TRUE(facts.collaborators.sqlSupport);
    EXPECT_FALSE(facts.collaborators.sqlSupport->rebuildInFlight());
    // The pointer given to installReportSnapshots() in SetUp has reached the facts service.
    EXPECT_EQ(facts.reportSources.worker, &worker);
    EXPECT_EQ(facts.requestCounter(), 0);
    EXPECT_EQ(facts.latestRequestCount(), 0u);

    const LegacyClientPhotoOutbox& legacyPhotos = set.legacyPhotoOutbox.get();
    ASSERT_NE(legacyPhotos.originalCache(), nullptr);
    // The two photo services have separate cache objects, yet both caches stand on the one photo
    // store.
    EXPECT_NE(legacyPhotos.originalCache(), clientPhotos.originalCache());
    EXPECT_EQ(&legacyPhotos.originalCache()->photoStore(), &photos);
    EXPECT_FALSE(legacyPhotos.uploadInFlight());

    const SupportDeviceReportService& support = set.supportDeviceReports.get();
    EXPECT_EQ(&support.database(), database.get());
    const PlatformDescription described = support.platformDescription();
    EXPECT_EQ(described.platform, "windows");
    EXPECT_EQ(described.architecture, "windows_x64");
    EXPECT_EQ(support.probe().database, database.get());
}

// The update service clears its leftovers when the set builds it: of the
// "update_" backups only the newest stays; other folders are not touched.
TEST_F(WorkspaceServicesTest, BuildingTheUpdateServiceKeepsOnlyTheNewestUpdateBackup) {
    // All ages are counted from one moment, so the order of the backups doesn't depend on how fast
    // the folders are made.
    const fs::file_time_type now = fs::file_time_type::clock::now();
    makeBackup("update_1", now - std::chrono::hours(48));
    // The newest one is spelled with a capital letter on purpose. If the prefix were matched by
    // exact case, this folder would be ignored and "update_3" would stay as the newest; the
    // expected list rules that out.
    makeBackup("Update_2", now - std::chrono::hours(1));
    makeBackup("update_3", now - std::chrono::hours(24));
    // Older than all the others, yet it stays, since its name lacks the prefix.
    makeBackup("manual_1", now - std::chrono::hours(72));
    // The backups must exist before this call, because the clearing happens while the services are
    // built.
    initialize();
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(tempDir() / "backups"))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order. Sorting by bytes puts the capital "U" before "m".
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Update_2", "manual_1"}));
}

}  // namespace
}  // namespace nurv::testing
