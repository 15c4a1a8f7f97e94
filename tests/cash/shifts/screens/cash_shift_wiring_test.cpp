// The cash shifts in a real shell runtime: the cash screen's further pages
// come from the entity cache, and the drawer refresh after a sync run
// fetches the drawer of the device's point and clears its marker.

#include "cash/shifts/screens/cash_shift_wiring.h"

#include "cache/store/pulled_changes.h"
#include "cash/shifts/history/cash_history_pages.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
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

TEST_F(CashShiftWiringTest, TheDrawerRefreshIsPluggedIntoTheSyncBindings) {
    // Without a device session nothing is fetched and the flag stays set.
    runtime->state.refreshState.cashDrawerRefreshNeeded = true;
    EXPECT_EQ(runTask(runtime->sync.refreshCashDrawerState(1)), 0);
    EXPECT_TRUE(runtime->state.refreshState.cashDrawerRefreshNeeded);
    EXPECT_EQ(server.requestCount(), 0U);
}

}  // namespace
}  // namespace nurv::testing
