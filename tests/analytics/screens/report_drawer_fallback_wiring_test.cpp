// The reports drawer of a real next-backend shell runtime at one point,
// whose drawer the fake server refuses: the first run asks for it, fails and
// is logged once; a second run, without reconciliation and without asking
// the server, gives the figures.

#include "analytics/screens/report_snapshot_wiring.h"

#include "analytics/tasks/worker_tasks.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "session/records/device_session.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "seeded_workspace.h"
#include "services_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Checks how the reports drawer falls back to cached data when the server answers 503 for the
// point's cash drawer. The fixture starts a runtime, stores a device session for the point, puts
// the point and one cash operation into the entity cache, and signs in. The test then calls the
// shell's current drawer hook once; both runs happen inside that call. A log callback notes the
// server's request count when the failure is logged, which separates the requests of the first run
// from those of the second.
const char* const kFallbackPoint = "b1b1b1b1-0000-4000-8000-000000000007";
const char* const kFailureLine = "report drawer refresh failed for ";

// The cash services and report snapshots are installed before the services are initialized, while
// the session and the cache can be reached only through the services afterwards.
class ReportDrawerFallbackWiringTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-05-01T09:00:00Z"));
        runtime = std::make_unique<AppShellRuntime>(clock);
        // The count is taken inside the log call, after the first run has failed and before the
        // second can finish, so a later request for the drawer would make the final count differ.
        runtime->state.session.appendDebugLog = [this](const std::string& line) {
            log.push_back(line);
            if (line.rfind(kFailureLine, 0) == 0) askedBeforeFallback = server.requestCount(drawerPath());
        };
        const std::shared_ptr<CashShiftShellServices> cash = installCashShiftServices(*runtime);
        installReportSnapshots(
            *runtime, [cash] { return cash->sources(); }, &worker);
        AppShellServiceInputs in = inputs();
        in.runServices = &runtime->sync;
        runtime->services.initialize(in);
        DeviceSession device;
        device.deviceId = "dev-1";
        device.deviceKey = "device-secret-1";
        device.pointId = kFallbackPoint;
        device.savedAt = clock.now();
        runtime->services.authSessions.get().writeDeviceSession(device);
        // The point and its operation are written in one transaction. The operation is an income
        // of 700 in cash dated on the fake clock's day, and it is the source of the expected
        // figure.
        EntityCacheStore& store = runtime->services.entityCache.get();
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            store.upsertEntityCacheRow(db, "2026-05-01T08:00:00Z", kFallbackPoint, "rental_points",
                                       {{"name", "Заречье"}}, 1);
            store.upsertEntityCacheRow(db, "2026-05-01T08:00:00Z", "co-1", "cash_operations",
                                       {{"type", "income"},
                                        {"amount", 700},
                                        {"payment_method", "cash"},
                                        {"category", "Прокат"},
                                        {"point_id", kFallbackPoint},
                                        {"date", "2026-05-01"},
                                        {"created_at", "2026-05-01T08:30:00Z"}},
                                       1);
        });
        server.route("GET", drawerPath(), FakeResponse::json(503, Json{{"error", "unavailable"}}));
        signInAtTiedPoint(clock, runtime->services.authSessions.get(), runtime->state);
        // The numeric id 7 is the shell's own; the string id must equal the one in the device
        // session, the cached rows and the route.
        const RentalPoint point{7, "Заречье", std::string(kFallbackPoint)};
        runtime->state.points = {point};
        runtime->state.selectedPoint = point;
    }
    void TearDown() override {
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    // Used both to set the route and to count its requests, so the two cannot drift apart.
    static std::string drawerPath() { return std::string("/api/cash/drawer/") + kFallbackPoint; }
    std::vector<std::string> failureLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : log) {
            if (line.rfind(kFailureLine, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    // Drives the refresh by hand: each turn runs the clock's due work and then asks whether the
    // task is done.
    ReportSnapshot currentDrawer() {
        StartedTask<ReportSnapshot> refresh(runtime->state.sectionHooks.currentReportDrawer());
        EXPECT_TRUE(spinUntil([&] {
            clock.runDue();
            return refresh.done();
        }));
        return refresh.result();
    }

    // Declared before the runtime, which holds a pointer to it, and so destroyed after it.
    PersistentWorkerClient worker{"test-report-drawer-fallback", dispatchWorkerTask};
    std::unique_ptr<AppShellRuntime> runtime;
    std::vector<std::string> log;
    // Stays 0 until a failure line is seen, so the check for at least one request also fails if
    // nothing was logged.
    std::size_t askedBeforeFallback = 0;
};

TEST_F(ReportDrawerFallbackWiringTest, ARefusedDrawerIsLoggedOnceAndTheSecondRunAsksNothing) {
    const ReportSnapshot snapshot = currentDrawer();
    EXPECT_EQ(snapshot.point_name, "Заречье");
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total, 700);
    EXPECT_EQ(snapshot.operator_name, "Анна Смирнова");
    const std::vector<std::string> lines = failureLines();
    ASSERT_EQ(lines.size(), 1U);
    // rfind with position 0 matches at the very start, making this a prefix check; the next one
    // requires further text after the prefix.
    EXPECT_EQ(lines[0].rfind("report drawer refresh failed for Заречье; using cache: ", 0), 0U) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("report drawer refresh failed for Заречье; using cache: ").size());
    // The first run asked the server; the second one did not.
    EXPECT_GE(askedBeforeFallback, 1U);
    EXPECT_EQ(server.requestCount(drawerPath()), askedBeforeFallback);
}

}  // namespace
}  // namespace nurv::testing
