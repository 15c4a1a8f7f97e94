// The cash shifts in a real shell runtime: the cash screen's further pages
// come from the entity cache, and the drawer refresh after a sync run
// fetches the drawer of the device's point and clears its marker.

#include "cash/shifts/screens/cash_shift_wiring.h"

#include "cache/store/pulled_changes.h"
#include "cash/shifts/history/cash_history_pages.h"
#include "session/records/device_session.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "services_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

const char* const kWiringPoint = "a0a0a0a0-0000-4000-8000-000000000001";

class CashShiftWiringTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        installCashShiftServices(*runtime);
        AppShellServiceInputs in = inputs();
        in.runServices = &runtime->sync;
        runtime->services.initialize(in);
        runtime->state.setMounted(true);
    }
    void TearDown() override {
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    void putOperation(int n) {
        char id[64];
        std::snprintf(id, sizeof id, "f0f0f0f0-0000-4000-8000-%012d", n);
        char at[32];
        std::snprintf(at, sizeof at, "2026-05-01T10:%02d:00Z", n);
        EntityCacheStore& store = runtime->services.entityCache.get();
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            store.upsertEntityCacheRow(db, std::string(at), id, "cash_operations",
                                       {{"type", "income"},
                                        {"amount", 10 + n},
                                        {"payment_method", "cash"},
                                        {"point_id", kWiringPoint},
                                        {"created_at", at}},
                                       1);
        });
    }

    std::unique_ptr<AppShellRuntime> runtime;
};

TEST_F(CashShiftWiringTest, TheCashLoadMoreReadsTheNextPage) {
    for (int n = 0; n < 52; ++n) putOperation(n);
    CashHistoryState& cash = runtime->state.lists.cash;
    const CashOperationPageRows first = loadCashOperationPage(runtime->services.entityCache.get(), std::nullopt,
                                                              std::nullopt, std::nullopt, {}, nullptr);
    ASSERT_TRUE(first.page.hasMore);
    cash.bundle = CashListBundle{};
    cash.hasMoreOperations = true;
    cash.operationCursor = first.page.nextCursor;
    runtime->lists.loadMoreCashOperations();
    EXPECT_EQ(runtime->state.statusMessage(), "История кассовых операций загружена полностью");
    ASSERT_TRUE(cash.bundle);
    EXPECT_EQ(cash.bundle->incomes.size(), 2U);
    EXPECT_FALSE(cash.hasMoreOperations);

    cash.hasMoreShifts = true;
    cash.shiftCursor = std::make_shared<CashShiftPageCursor>();
    runtime->lists.loadMoreCashShifts();
    EXPECT_EQ(runtime->state.statusMessage(), "История кассовых смен загружена полностью");
}

TEST_F(CashShiftWiringTest, TheCashRefreshesPublishTheDayAndThePeriod) {
    clock.setNow(*Instant::parseIso8601("2026-05-01T12:00:00Z"));
    EntityCacheStore& store = runtime->services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        store.upsertEntityCacheRow(db, "2026-05-01T09:00:00Z", kWiringPoint, "rental_points", {{"name", "Центр"}}, 1);
    });
    for (int n = 0; n < 3; ++n) putOperation(n);
    DeviceSession device;
    device.deviceId = "device-1";
    device.deviceKey = "device-key";
    device.pointId = kWiringPoint;
    device.savedAt = clock.now();
    runtime->services.authSessions.get().writeDeviceSession(device);
    const Json drawer = {
        {"state", {{"point_id", kWiringPoint}, {"initialized", true}, {"opening_amount", 100}, {"reset_at", nullptr}}},
        {"current_amount", 133},
        {"drawer_version", 2},
        {"drawer_hash", std::string(64, 'c')},
        {"observed_at", "2026-05-01T11:00:00.000Z"},
        {"open_shift_id", nullptr},
        {"open_shift_revision", nullptr},
        {"optimistic_operation_id", nullptr}};
    server.route("GET", std::string("/api/cash/drawer/") + kWiringPoint, FakeResponse::json(200, drawer));
    CashHistoryState& cash = runtime->state.lists.cash;
    cash.periodStart = Instant::parseIso8601("2026-05-01T00:00:00Z");
    cash.periodEnd = cash.periodStart;

    // The full refresh reads first and applies when it says so.
    const RentalPoint point{1, "Центр", kWiringPoint};
    const std::function<void()> apply = runTask(runtime->lists.loadCashData(point, false, std::nullopt));
    EXPECT_FALSE(cash.today.has_value());
    ASSERT_TRUE(apply);
    apply();
    ASSERT_TRUE(cash.today.has_value());
    EXPECT_EQ(cash.today->incomes.size(), 3U);
    EXPECT_DOUBLE_EQ(cash.today->drawer.current_amount, 133);
    ASSERT_TRUE(cash.bundle.has_value());
    EXPECT_DOUBLE_EQ(cash.bundle->income_total, 10 + 11 + 12);
    EXPECT_EQ(cash.cashDataVersion, 1);

    // The scoped refresh of the cash scope publishes at once.
    EntityQueryMemo memo = runtime->services.listReader.get().newMemo();
    runTask(runtime->lists.refreshCashAndReportsScope(memo));
    EXPECT_EQ(cash.cashDataVersion, 2);
    EXPECT_EQ(cash.todayAllPoints->incomes.size(), 3U);

    // The rental incomes come from the cache, not an empty hook.
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        store.upsertEntityCacheRow(db, "2026-05-01T09:30:00Z", "rental-income", "cash_operations",
                                   {{"type", "income"},
                                    {"amount", 40},
                                    {"payment_method", "cash"},
                                    {"point_id", kWiringPoint},
                                    {"entity_type", "rental"},
                                    {"entity_id", "group-1"}},
                                   1);
    });
    EXPECT_EQ(runtime->lists.listRentalIncomeOperations({"group-1"}, {}).size(), 1U);
}

TEST_F(CashShiftWiringTest, TheDrawerRefreshIsPluggedIntoTheSyncBindings) {
    // Without a device session nothing is fetched and the flag stays set.
    runtime->state.refreshState.cashDrawerRefreshNeeded = true;
    EXPECT_EQ(runTask(runtime->sync.refreshCashDrawerState(1)), 0);
    EXPECT_TRUE(runtime->state.refreshState.cashDrawerRefreshNeeded);
    EXPECT_EQ(server.requestCount(), 0U);
}

}  // namespace
}  // namespace nurv::testing
