// The shell's workspace lists over the seeded entity cache and a real
// service set: the full refresh fills the shell, a scoped pass reloads its
// scopes and follows the views' selections, a point switch mid-read changes
// nothing, history pages reach the shell's fields, sign-out drops them.

#include "shell/state/shell_workspace_lists.h"

#include "cache/lists/rentals_scope_refresh.h"
#include "core/base/errors.h"
#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "seeded_workspace.h"
#include "services_fixture.h"
#include "support/clock_drive.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

class ShellWorkspaceListsTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        services->initialize(inputs());
        seedWorkspaceCache(services->entityCache.get());
        signInAtTiedPoint(clock, services->authSessions.get(), shell);
        shell.selectedSection = AppSection::home;
        // Sign-in's point scope rules give these points.
        lists.hooks.refreshScopedUserAccess = [this]() -> QCoro::Task<void> {
            shell.session.accessiblePointIds = {"pt-tied", "pt-river"};
            co_return;
        };
        lists.hooks.buildReportSnapshot = [this](std::optional<Instant> from, std::optional<Instant> to,
                                                 std::optional<RentalPoint> point,
                                                 EntityQueryMemo&) -> QCoro::Task<ReportSnapshot> {
            ++reportBuilds;
            ReportSnapshot snapshot;
            snapshot.point_name = point ? point->name : "*";
            snapshot.date_from = from;
            snapshot.date_to = to;
            co_return snapshot;
        };
        const Instant today = startOfToday(clock);
        shell.lists.reports.periodFrom = today;
        shell.lists.reports.periodTo = today;
    }
    void TearDown() override {
        endRequestsInFlight();
        services.reset();
        AppShellServicesTest::TearDown();
    }

    void refreshFully() { settleOnClock(clock, lists.refreshFully()); }
    void runScoped(const std::vector<std::string>& names) {
        settleOnClock(clock, lists.runScopedRefreshPass(planScopedRefresh(names)));
    }
    void putRepair(const std::string& id, const std::string& status, const std::string& description) {
        putTiedRepair(services->entityCache.get(), id, status, description);
    }

    AppShellState shell{clock};
    ShellWorkspaceLists lists{shell, *services};
    int reportBuilds = 0;
};

TEST_F(ShellWorkspaceListsTest, AFullRefreshFillsTheShellFromTheCache) {
    refreshFully();

    EXPECT_EQ(shell.points.size(), 3U);
    ASSERT_TRUE(shell.selectedPoint);
    EXPECT_EQ(shell.selectedPoint->external_id, "pt-tied");
    // The first page of the point's 51 finished repairs, and the shell's own
    // field holds the same list.
    EXPECT_EQ(shell.lists.workspace.repairs.size(), 50U);
    EXPECT_TRUE(shell.lists.workspace.hasMoreRepairHistory);
    EXPECT_EQ(shell.repairs.size(), 50U);
    EXPECT_FALSE(shell.lists.clients.empty());
    EXPECT_FALSE(shell.lists.users.empty());
    EXPECT_FALSE(shell.employees.empty());
    // Today to today: one snapshot serves as both reports, stamped with the
    // operator's name.
    EXPECT_EQ(reportBuilds, 1);
    ASSERT_TRUE(shell.lists.reports.periodReport && shell.lists.reports.todayEveningReport);
    EXPECT_EQ(shell.lists.reports.periodReport->point_name, "Тупик");
    EXPECT_EQ(shell.lists.reports.todayEveningReport->operator_name, "Анна Смирнова");
    EXPECT_FALSE(shell.homeDataStale);
    EXPECT_EQ(shell.pendingOperationsCount, 0);
}

TEST_F(ShellWorkspaceListsTest, AScopedPassReloadsItsScopeAndTheSelectionTheViewMade) {
    refreshFully();
    int clientReloads = 0;
    lists.hooks.refreshClientsScope = [&](EntityQueryMemo&) -> QCoro::Task<void> {
        ++clientReloads;
        co_return;
    };
    const std::int64_t reportGeneration = shell.reportCacheGeneration;
    // The view selects a repair; the cache then changes it and adds an open one.
    shell.selectedRepair = shell.repairs.at(3);
    const std::string selectedLocal = shell.selectedRepair->local_repair_id.value_or("");
    ASSERT_FALSE(selectedLocal.empty());
    putRepair(selectedLocal, "Выдан ", "заменена цепь");
    putRepair("tl-tied-new", "open", "новый ремонт");
    shell.selectedSection = AppSection::rental;

    runScoped({"repairs"});

    EXPECT_EQ(clientReloads, 0);
    ASSERT_TRUE(shell.selectedRepair);
    EXPECT_EQ(shell.selectedRepair->description, "заменена цепь");
    ASSERT_FALSE(shell.repairs.empty());
    EXPECT_EQ(shell.repairs.front().local_repair_id, "tl-tied-new");
    EXPECT_EQ(shell.lists.workspace.openRepairCount, 1U);
    // Outside the report sections the report is only marked stale.
    EXPECT_EQ(reportBuilds, 1);
    EXPECT_TRUE(shell.homeDataStale);
    EXPECT_EQ(shell.reportCacheGeneration, reportGeneration + 1);

    // With the home section open the same pass rebuilds the report.
    shell.selectedSection = AppSection::home;
    runScoped({"repairs"});
    EXPECT_EQ(reportBuilds, 2);
    EXPECT_FALSE(shell.homeDataStale);
}

TEST_F(ShellWorkspaceListsTest, AStaffPassReplacesTheStaffListsAndMarksThePayrollDataStale) {
    refreshFully();
    int payrollMarks = 0;
    shell.reloadSteps.markPayrollDataStale = [&] { ++payrollMarks; };
    shell.employees.clear();
    shell.lists.users.clear();

    runScoped({"users"});

    EXPECT_FALSE(shell.employees.empty());
    EXPECT_FALSE(shell.lists.users.empty());
    EXPECT_EQ(payrollMarks, 1);

    // A pass of another scope leaves the payroll data as they are.
    runScoped({"repairs"});
    EXPECT_EQ(payrollMarks, 1);
}

TEST_F(ShellWorkspaceListsTest, ARefreshAskedWhileAPassRunsWaitsForItAndForAPassAfterIt) {
    // The first pass pauses at its first turn of the loop; a repair is
    // written then, and a second refresh is asked.
    StartedTask<void> first(lists.refreshFully());
    ASSERT_FALSE(first.done());
    putRepair("tl-tied-late", "open", "поздний ремонт");
    StartedTask<void> second(lists.refreshFully());
    const auto holdsLateRepair = [this] {
        return std::any_of(shell.repairs.begin(), shell.repairs.end(), [](const RepairRecord& repair) {
            return repair.local_repair_id == std::optional<std::string>("tl-tied-late");
        });
    };
    bool lateRepairAtFirstEnd = false;
    bool firstSeenDone = false;
    runOnClock(clock, [&] {
        if (first.done() && !firstSeenDone) {
            firstSeenDone = true;
            lateRepairAtFirstEnd = holdsLateRepair();
        }
        return first.done() && second.done();
    });
    ASSERT_TRUE(first.done() && second.done());
    first.result();
    second.result();
    // Whoever asked first gets the lists of the pass after the write too,
    // and the passes ran one after the other: two reports, not interleaved.
    EXPECT_TRUE(lateRepairAtFirstEnd);
    EXPECT_TRUE(holdsLateRepair());
    EXPECT_EQ(reportBuilds, 2);
}

TEST_F(ShellWorkspaceListsTest, TheClientPhotoScopeReadsTheQueueAndCountsItsPendingPhotos) {
    refreshFully();
    int dialogRefreshes = 0;
    lists.hooks.refreshOpenClientDialog = [&] { ++dialogRefreshes; };
    services->syncTransport.get().database().open()->execute(
        "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
        "updated_at) VALUES ('ph-1', 7, 'face.jpg', 'image/jpeg', 'data:image/jpeg;base64,AA==', 'Pending', "
        "'2026-05-01T10:00:00Z', '2026-05-01T10:00:00Z')");
    const std::size_t repairs = shell.repairs.size();

    runScoped({"client_photo_outbox"});

    ASSERT_EQ(shell.lists.workspace.clientPhotoQueue.size(), 1U);
    EXPECT_EQ(shell.lists.workspace.clientPhotoQueue.front().local_id, "ph-1");
    EXPECT_EQ(shell.pendingOperationsCount, 1);
    EXPECT_EQ(dialogRefreshes, 1);
    EXPECT_EQ(shell.repairs.size(), repairs);
}

TEST_F(ShellWorkspaceListsTest, APointSwitchDuringTheRentalReadFailsThePassAndChangesNothing) {
    refreshFully();
    const std::vector<RentalRecord> rentals = shell.lists.workspace.rentalList;
    const std::vector<InventoryItemRecord> bikes = shell.lists.workspace.bikes;
    const std::int64_t historyGeneration = shell.lists.workspace.historyGeneration;
    const std::size_t bookings = shell.bookings.size();
    // The incomes are read after the lists: the user switches the point then.
    lists.hooks.listRentalIncomeOperations = [&](const std::set<std::string>&,
                                                 const std::map<std::string, RentalPoint>&) {
        for (const RentalPoint& point : shell.points)
            if (point.external_id == "pt-river") shell.selectedPoint = point;
        return std::vector<CashIncomeRecord>();
    };

    try {
        runScoped({"rentals"});
        ADD_FAILURE() << "the pass went through";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kRentalScopePointChanged);
    }
    EXPECT_EQ(shell.lists.workspace.rentalList.size(), rentals.size());
    EXPECT_EQ(shell.lists.workspace.bikes.size(), bikes.size());
    EXPECT_EQ(shell.lists.workspace.historyGeneration, historyGeneration);
    EXPECT_EQ(shell.bookings.size(), bookings);
}

TEST_F(ShellWorkspaceListsTest, HistoryPagesReachTheShellWithTheirNotices) {
    refreshFully();
    const std::int64_t notices = shell.statusChangeCount();
    // Counted by sign-in meanwhile; a page leaves it alone.
    shell.pendingOperationsCount = 5;

    lists.loadNextRepairHistoryPage();
    EXPECT_EQ(shell.repairs.size(), 51U);
    EXPECT_EQ(shell.pendingOperationsCount, 5);
    EXPECT_EQ(shell.statusMessage(), "История ремонтов загружена полностью");
    EXPECT_EQ(shell.statusChangeCount(), notices + 1);
    // The history is complete: a second call does nothing.
    lists.loadNextRepairHistoryPage();
    EXPECT_EQ(shell.statusChangeCount(), notices + 1);

    // A cash history page without its loader ends in the failure notice.
    CashHistoryState& cash = shell.lists.cash;
    cash.bundle = CashListBundle{};
    cash.hasMoreShifts = true;
    cash.shiftCursor = std::make_shared<CashPageCursorState>();
    lists.loadMoreCashShifts();
    EXPECT_EQ(shell.statusMessage(), "Не удалось догрузить смены: загрузка страниц кассовых смен не подключена");
    EXPECT_FALSE(cash.loadingShifts);
    EXPECT_TRUE(cash.hasMoreShifts);

    // With a loader the page's shifts are merged into the bundle.
    lists.hooks.fetchCashShiftHistoryPage = [](const std::optional<Instant>&, const std::optional<Instant>&,
                                               const std::optional<RentalPoint>&,
                                               const std::map<std::string, RentalPoint>&, const CashPageCursor&) {
        CashShiftPage page;
        EmployeeShiftRecord shift;
        shift.local_shift_id = "shift-1";
        page.items = {shift};
        return page;
    };
    lists.loadMoreCashShifts();
    ASSERT_TRUE(cash.bundle);
    EXPECT_EQ(cash.bundle->shifts.size(), 1U);
    EXPECT_EQ(shell.statusMessage(), "История кассовых смен загружена полностью");
}

TEST_F(ShellWorkspaceListsTest, SignOutDropsTheListsAndEveryPageAskedBefore) {
    refreshFully();
    const std::int64_t historyGeneration = shell.lists.workspace.historyGeneration;
    const std::int64_t cashGeneration = shell.lists.cash.cashListGeneration;
    resetShellListsOnSignOut(shell.lists);
    EXPECT_TRUE(shell.lists.workspace.repairs.empty());
    EXPECT_FALSE(shell.lists.workspace.hasMoreRepairHistory);
    EXPECT_GT(shell.lists.workspace.historyGeneration, historyGeneration);
    EXPECT_GT(shell.lists.cash.cashListGeneration, cashGeneration);
    const std::int64_t notices = shell.statusChangeCount();
    lists.loadNextRepairHistoryPage();
    EXPECT_EQ(shell.statusChangeCount(), notices);
}

TEST_F(ShellWorkspaceListsTest, TheLegacyBackendReloadsItsWholeWorkspaceInstead) {
    shell.backend = BackendKind::legacy;
    int legacyLoads = 0;
    shell.reloadSteps.reloadLegacyWorkspace = [&](bool) -> QCoro::Task<void> {
        ++legacyLoads;
        co_return;
    };
    shell.repairs = {RepairRecord{}};
    shell.selectedRepair = RepairRecord{};
    runScoped({"repairs"});
    EXPECT_EQ(legacyLoads, 1);
    // Its own lists stay: no history page or list of the next backend
    // replaces them.
    lists.loadNextRepairHistoryPage();
    settleOnClock(clock, lists.refreshReports(true));
    EXPECT_EQ(shell.repairs.size(), 1U);
    EXPECT_TRUE(shell.selectedRepair);
    EXPECT_EQ(reportBuilds, 0);
}

}  // namespace
}  // namespace nurv::testing
