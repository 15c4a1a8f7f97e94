// A section's business operation store projects its writes into analytics
// through the shell's hook, so the daily row follows a write at once.

#include "shell/state/shell_business_operations.h"

#include "analytics/projection/incremental_projection.h"
#include "core/database/analytics_fact_keys.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv::testing {
namespace {

// Fixture with a whole shell runtime over the base fixture's fake server, database and clock. Its
// services carry the analytics projection hook, which the test below depends on.
class ShellBusinessOperationsTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        server.route("GET", "/desktop/update.json", FakeResponse::json(200, Json{{"version", "0.0.1"}}));
        runtime = std::make_unique<AppShellRuntime>(clock);
        AppShellRuntimeInputs in;
        in.services = inputs();
        // This and the next line replace what inputs() filled in, so they must follow it.
        in.services.runServices = nullptr;
        in.services.analyticsProjection = analyticsProjectionHook(clock);
        AppUpdateServiceParts parts;
        parts.handoff.temporaryFolder = tempDir() / "tmp";
        parts.backupsFolder = tempDir() / "backups";
        in.updateParts = parts;
        // `in` is moved away here, so its fields have to be complete by now. settleOnClock drives
        // the start on the test's clock.
        settleOnClock(clock, runtime->initialize(std::move(in)));
    }
    void TearDown() override {
        // Requests end before the runtime is disposed, and the base fixture goes last because the
        // runtime was built on its services. The null check covers a SetUp that stopped before
        // creating the runtime.
        endRequestsInFlight();
        if (runtime) runtime->dispose();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    // Opens the database by its file path, so the checks read what is stored there and not the
    // store's own objects.
    std::vector<std::string> sqlite3(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }

    std::unique_ptr<AppShellRuntime> runtime;
};

TEST_F(ShellBusinessOperationsTest, ACashRowWrittenThroughASectionStoreKeepsTheDailyRowCurrent) {
    const std::unique_ptr<BusinessOperationStore> store = shellBusinessOperationStore(*runtime);
    store->entityCache().openPrepared();
    // The state a full rebuild over an empty cache leaves.
    database->open()->execute(
        "UPDATE next_analytics_projection_state SET dirty = 0, dirty_reason = NULL, last_rebuilt_at = "
        "'2026-01-01T00:00:00.000Z', projected_generation = source_generation, projection_version = " +
        std::to_string(kAnalyticsProjectionVersion));

    // One transaction writes the cash row, and no rebuild is requested afterwards.
    store->entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        upsertProjectedEntityRow(store->entityCache(), tx, "c-1", "cash_operations", "2026-03-02T10:00:00.000Z",
                                 Json{{"type", "income"},
                                      {"amount", 1500.5},
                                      {"payment_method", "card"},
                                      {"date", "2026-03-02"},
                                      {"point_id", "p-1"}},
                                 "p-1", 1);
    });
    // SQLite yields 1 for a true comparison, so "0|1" means not dirty and with both generations
    // equal: the write was projected, not left for a rebuild.
    EXPECT_EQ(sqlite3("SELECT dirty || '|' || (projected_generation = source_generation) FROM "
                      "next_analytics_projection_state"),
              std::vector<std::string>{"0|1"});
    // 1500.5 becomes 150050 minor units, in the card column because payment_method is "card". The
    // one-element vector also requires that the table holds a single row.
    EXPECT_EQ(sqlite3("SELECT business_date || '|' || point_id || '|' || card_income_minor FROM next_analytics_daily"),
              std::vector<std::string>{"2026-03-02|p-1|150050"});
}

}  // namespace
}  // namespace nurv::testing
