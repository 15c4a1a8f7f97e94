// The shell's section callbacks over its runtime: the operations of
// subsystems still to come are absent, the catalogue document reaches the
// workspace, and the update check is there only with an update service,
// whose feed it then asks.

#include "shell/frame/shell_section_forwarding.h"

#include "core/base/errors.h"
#include "shell/state/app_shell_runtime.h"

#include "services_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

class ShellSectionForwardingTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        server.route("GET", "/desktop/update.json", FakeResponse::json(200, Json{{"version", "0.0.1"}}));
    }
    void TearDown() override {
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    // Starts the runtime with the update service's parts.
    void initializeWithUpdates() {
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        AppUpdateServiceParts parts;
        parts.handoff.temporaryFolder = tempDir() / "tmp";
        parts.backupsFolder = tempDir() / "backups";
        in.updateParts = parts;
        settleOnClock(clock, runtime->initialize(std::move(in)));
        ASSERT_NE(runtime->updates(), nullptr);
        ASSERT_TRUE(spinUntil([this] {
            return server.requestCount("/desktop/update.json") == 1 &&
                   !runtime->updateBindings.updateFlags().mandatoryCheckRunning;
        }));
    }

    std::unique_ptr<AppShellRuntime> runtime;
};

TEST_F(ShellSectionForwardingTest, TheOperationsStillToComeAreAbsentTheBuiltOnesPresent) {
    ShellSectionForwarding targets(*runtime);
    const SectionForwardingCallbacks callbacks = shellSectionForwardingCallbacks(targets);
    const struct {
        const char* name;
        bool present;
    } cases[] = {{"editInventoryCard", static_cast<bool>(callbacks.editInventoryCard)},
                 {"selectClient", static_cast<bool>(callbacks.selectClient)},
                 {"archivePoint", static_cast<bool>(callbacks.archivePoint)},
                 {"renamePoint", static_cast<bool>(callbacks.renamePoint)},
                 {"createPoint", static_cast<bool>(callbacks.createPoint)},
                 {"newBikesIntoStock", static_cast<bool>(callbacks.newBikesIntoStock)},
                 {"saveExpenseCategories", static_cast<bool>(callbacks.saveExpenseCategories)},
                 {"checkForUpdate", static_cast<bool>(callbacks.checkForUpdate)},
                 {"applyCatalogDocument", static_cast<bool>(callbacks.applyCatalogDocument)},
                 {"refreshCatalogCategories", static_cast<bool>(callbacks.refreshCatalogCategories)},
                 {"accessToken", static_cast<bool>(callbacks.accessToken)}};
    const std::vector<std::string> present = {"applyCatalogDocument", "refreshCatalogCategories", "accessToken"};
    for (const auto& c : cases) {
        const bool expected = std::find(present.begin(), present.end(), c.name) != present.end();
        EXPECT_EQ(c.present, expected) << c.name << (expected ? " should be given" : " should be absent");
    }
}

QCoro::Task<void> recordExpenseCategoriesSave(std::vector<std::vector<std::string>>* saves,
                                              std::vector<std::string> categories) {
    saves->push_back(std::move(categories));
    co_return;
}

TEST_F(ShellSectionForwardingTest, TheCategorySaveIsOfferedOnceTheCashSubsystemSetsIt) {
    ShellSectionForwarding targets(*runtime);
    EXPECT_THROW(settleOnClock(clock, targets.saveExpenseCategories({"Связь"})), StateError);
    std::vector<std::vector<std::string>> saves;
    runtime->saveExpenseCategories = [&saves](std::vector<std::string> categories) {
        return recordExpenseCategoriesSave(&saves, std::move(categories));
    };
    const SectionForwardingCallbacks callbacks = shellSectionForwardingCallbacks(targets);
    ASSERT_TRUE(static_cast<bool>(callbacks.saveExpenseCategories));
    settleOnClock(clock, callbacks.saveExpenseCategories({"Связь", "Аренда"}));
    EXPECT_EQ(saves, (std::vector<std::vector<std::string>>{{"Связь", "Аренда"}}));
}

TEST_F(ShellSectionForwardingTest, ACatalogueDocumentReachesTheWorkspace) {
    ShellSectionForwarding targets(*runtime);
    const SectionForwardingCallbacks callbacks = shellSectionForwardingCallbacks(targets);
    CatalogDocument document;
    document.kind = "expense_category";
    document.revision = 4;
    document.entries = {{"c-1", "Аренда", true}, {"c-2", "Ремонт склада", true}, {"c-3", "Старое", false}};
    callbacks.applyCatalogDocument(document);
    const WorkspaceState& workspace = runtime->state.workspace;
    EXPECT_EQ(workspace.expenseCategories, (std::vector<std::string>{"Аренда", "Ремонт склада"}));
    EXPECT_TRUE(workspace.expenseCategoriesFromCatalog);
    EXPECT_EQ(workspace.catalogRevisions.at("expense_category"), 4);
}

TEST_F(ShellSectionForwardingTest, WithAnUpdateServiceTheCheckAsksTheFeed) {
    initializeWithUpdates();
    ShellSectionForwarding targets(*runtime);
    const SectionForwardingCallbacks callbacks = shellSectionForwardingCallbacks(targets);
    ASSERT_TRUE(static_cast<bool>(callbacks.checkForUpdate));
    settleOnClock(clock, callbacks.checkForUpdate());
    EXPECT_EQ(server.requestCount("/desktop/update.json"), 2u);
    runtime->dispose();
}

}  // namespace
}  // namespace nurv::testing
