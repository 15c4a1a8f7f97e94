// The cash shifts in a real shell runtime: the cash screen's further pages
// come from the entity cache, and the drawer refresh after a sync run
// fetches the drawer of the device's point and clears its marker.

#include "cash/shifts/screens/cash_shift_wiring.h"

#include "cache/store/pulled_changes.h"
#include "cash/shifts/history/cash_history_pages.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "navigation/catalog/catalog_document.h"
#include "session/records/device_session.h"
#include "shell/state/app_shell_runtime.h"
#include "ui/status/floating_snack_bar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// One point id ties the test data together: the cached operations, the point's own row, the device
// session and the drawer route all use it, so a read narrowed to this point finds them.
const char* const kWiringPoint = "a0a0a0a0-0000-4000-8000-000000000001";

// Runs the cash wiring inside a real AppShellRuntime, on top of the clock, server and service
// inputs of the base fixture. Tests seed the entity cache or the shell state, then call the hooks
// that the install step put into the runtime.
class CashShiftWiringTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        installCashShiftServices(*runtime);
        AppShellServiceInputs in = inputs();
        // The services get a pointer to the sync part of this same runtime, so both live and die
        // together.
        in.runServices = &runtime->sync;
        runtime->services.initialize(in);
        runtime->state.setMounted(true);
    }
    void TearDown() override {
        // Requests still in flight end while the runtime exists, so none can finish into a
        // destroyed one. The runtime then goes before the base fixture takes down what it was
        // built on.
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    // Caches one cash income whose id, minute and amount all follow from n: 7 gives an id ending
    // in 000000000007, the time 10:07 and the amount 17. Keep n between 0 and 59, because it is
    // written as the minute, and use each n once per test so that the ids stay distinct.
    void putOperation(int n) {
        char id[64];
        std::snprintf(id, sizeof id, "f0f0f0f0-0000-4000-8000-%012d", n);
        char at[32];
        std::snprintf(at, sizeof at, "2026-05-01T10:%02d:00Z", n);
        EntityCacheStore& store = runtime->services.entityCache.get();
        // The row is written inside a cache transaction, through the database handle that the
        // transaction passes in.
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

// The wiring gives the shell the category save; a manager's save is refused
// before anything is sent.
TEST_F(CashShiftWiringTest, TheCategorySaveReachesTheShellAndRefusesAManager) {
    // Checked first because calling an empty std::function throws too, and the catch below would
    // then report that as the failure text.
    ASSERT_TRUE(static_cast<bool>(runtime->saveExpenseCategories));
    LoginRecord manager;
    manager.login = "maria";
    manager.role = "manager";
    runtime->state.session.loginRecord = manager;
    // The starting value shows up in the failed comparison if the save goes through without
    // throwing.
    std::string failure = "none";
    try {
        runTask(runtime->saveExpenseCategories({"Связь"}));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, "Изменять категории расходов может только суперадминистратор");
    // The message alone would not show where the refusal arose; a zero count for this path shows
    // that it came before any request.
    EXPECT_EQ(server.requestCount("/api/cash/expense-categories"), 0U);
}

TEST_F(CashShiftWiringTest, TheCashLoadMoreReadsTheNextPage) {
    // Two rows more than the first page takes: 52 are stored and the second page is expected to
    // bring 2, so the first one holds 50.
    for (int n = 0; n < 52; ++n) putOperation(n);
    CashHistoryState& cash = runtime->state.lists.cash;
    const CashOperationPageRows first = loadCashOperationPage(runtime->services.entityCache.get(), std::nullopt,
                                                              std::nullopt, std::nullopt, {}, nullptr);
    ASSERT_TRUE(first.page.hasMore);
    // The state is set by hand as if the first page had been read, but with an empty bundle. The
    // count of 2 below is therefore the second page alone, not 52.
    cash.bundle = CashListBundle{};
    cash.hasMoreOperations = true;
    cash.operationCursor = first.page.nextCursor;
    runtime->lists.loadMoreCashOperations();
    EXPECT_EQ(runtime->state.statusMessage(), "История кассовых операций загружена полностью");
    ASSERT_TRUE(cash.bundle);
    EXPECT_EQ(cash.bundle->incomes.size(), 2U);
    EXPECT_FALSE(cash.hasMoreOperations);

    cash.hasMoreShifts = true;
    // The test stores no shift rows, so a read from this default cursor finds nothing further and
    // ends with the message that the history is complete.
    cash.shiftCursor = std::make_shared<CashShiftPageCursor>();
    runtime->lists.loadMoreCashShifts();
    EXPECT_EQ(runtime->state.statusMessage(), "История кассовых смен загружена полностью");
}

TEST_F(CashShiftWiringTest, TheCashRefreshesPublishTheDayAndThePeriod) {
    // Noon of the day on which putOperation dates its rows, so that they count as today's.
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
    // The server's answer for the drawer. Its amount agrees with the cached rows: 100 at opening
    // plus incomes of 10, 11 and 12 make 133.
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
    // Start and end are the same midnight, yet the incomes after 10:00 are expected in the total,
    // so the end date stands for its whole day.
    cash.periodEnd = cash.periodStart;

    // The full refresh reads first and applies when it says so.
    const RentalPoint point{1, "Центр", kWiringPoint};
    const std::function<void()> apply = runTask(runtime->lists.loadCashData(point, false, std::nullopt));
    // The read has finished, but the screen state must stay untouched until the returned function
    // is called.
    EXPECT_FALSE(cash.today.has_value());
    ASSERT_TRUE(apply);
    apply();
    ASSERT_TRUE(cash.today.has_value());
    EXPECT_EQ(cash.today->incomes.size(), 3U);
    EXPECT_DOUBLE_EQ(cash.today->drawer.current_amount.roubles(), 133);
    ASSERT_TRUE(cash.bundle.has_value());
    EXPECT_DOUBLE_EQ(cash.bundle->income_total.roubles(), 10 + 11 + 12);
    EXPECT_EQ(cash.cashDataVersion, 1);

    // The scoped refresh of the cash scope publishes at once.
    EntityQueryMemo memo = runtime->services.listReader.get().newMemo();
    runTask(runtime->lists.refreshCashAndReportsScope(memo));
    // The version was 1 after apply and goes to 2 here without any apply step, which shows that
    // this refresh published its result itself.
    EXPECT_EQ(cash.cashDataVersion, 2);
    EXPECT_EQ(cash.todayAllPoints->incomes.size(), 3U);

    // The rental incomes come from the cache, not an empty hook.
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The entity type and id link this income to the rental group. The three incomes stored
        // earlier have no such link, so the lookup for group-1 must return one row, not four.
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

// Without a device the server's drawer cannot be read: the refresh still
// brings the cached rows (without a drawer) and logs why the drawer is
// missing; nothing is asked of the server.
TEST_F(CashShiftWiringTest, AFullRefreshWithoutADeviceBringsTheRowsWithoutTheDrawer) {
    std::vector<std::string> log;
    runtime->state.session.appendDebugLog = [&log](const std::string& line) { log.push_back(line); };
    CashHistoryState& cash = runtime->state.lists.cash;
    cash.cashDataVersion = 4;
    const std::function<void()> apply =
        runTask(runtime->lists.loadCashData(RentalPoint{1, "Центр", kWiringPoint}, false, std::nullopt));
    ASSERT_TRUE(apply);
    // The line is already logged before apply runs, so the reason for the missing drawer comes
    // from the reading step.
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0], "full refresh cash drawer skipped: Sync device is not registered");
    apply();
    ASSERT_TRUE(cash.today.has_value());
    // The drawer is a plain member of the day's data, so its absence shows as an empty point id.
    EXPECT_TRUE(cash.today->drawer.point_id.empty());
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(CashShiftWiringTest, TheRegisterBindingComesFromTheEnabledCatalogueEntry) {
    CashShiftShellServices services(*runtime, nullptr);
    const RentalPoint point{1, "Центр", kWiringPoint};
    const auto entry = [](bool enabled, const Json& properties) {
        CatalogEntry row;
        // The same digits as kWiringPoint, without dashes and with a pt_ prefix; this is how the
        // entry is matched to the point.
        row.id = "pt_a0a0a0a0000040008000000000000001";
        row.enabled = enabled;
        row.properties = properties;
        CatalogDocument document;
        document.entries.push_back(row);
        return document;
    };
    // The spaces around the serial are deliberate: the expected key holds SN-7, so the binding
    // must trim it.
    const Json usable = {{"device", {{"serial", " SN-7 "}}}, {"tax_system", 1}};
    struct Case {
        const char* name;
        std::optional<CatalogDocument> catalog;
        RentalPoint point;
        std::string key;  // empty: no binding
    };
    // The first case has all that a binding needs. Each later one takes away a single condition,
    // so a wrong result points to the check that let it through.
    const std::vector<Case> cases = {
        {"usable", entry(true, usable), point, "pt_a0a0a0a0000040008000000000000001|SN-7"},
        {"no catalogue", std::nullopt, point, ""},
        {"disabled", entry(false, usable), point, ""},
        {"no tax system", entry(true, {{"device", {{"serial", "SN-7"}}}}), point, ""},
        {"no serial", entry(true, {{"device", Json::object()}, {"tax_system", 1}}), point, ""},
        {"no server id", entry(true, usable), RentalPoint{2, "Склад", std::nullopt}, ""},
    };
    for (const Case& c : cases) {
        runtime->state.workspace.registerCatalog = c.catalog;
        const std::optional<KassaRegisterBinding> binding = services.kassaBindings().findKassaBindingForPoint(c.point);
        // A missing binding turns into an empty string, so one comparison covers both outcomes.
        // The case name is printed on failure because all cases share this line.
        EXPECT_EQ(binding ? binding->connectionKey + "|" + binding->serial : "", c.key) << c.name;
    }
}

TEST_F(CashShiftWiringTest, RegisterNoticesFloatOverTheShellView) {
    QWidget view;
    view.resize(800, 600);
    // SetUp installed the services without a view; installing them again with one gives the
    // notices a widget to float over.
    const std::shared_ptr<CashShiftShellServices> services = installCashShiftServices(*runtime, &view);
    ASSERT_NE(services->snackBar(), nullptr);
    RegisterShiftNotice notice;
    notice.text = "Смена на кассе открыта (№12).";
    notice.duration = std::chrono::seconds(5);
    notice.withHint = true;
    services->registerShiftSync().shell->showSnackBar(notice);
    // Looking the bar up among the view's children also proves that it was attached to this view.
    auto* bar = view.findChild<FloatingSnackBar*>(QStringLiteral("kassa-shift-message"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QString::fromStdString(notice.text));
    // The view itself is never shown, so isVisible would be false even for an open bar. isHidden
    // tells whether the bar itself was hidden.
    EXPECT_FALSE(bar->isHidden());
    // The bar's time runs on the test clock, so moving it by the notice's full five seconds closes
    // the bar without real waiting.
    clock.advance(std::chrono::seconds(5));
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(CashShiftWiringTest, TheRestoreProgressStaysUntilTheSettlementClosesIt) {
    QWidget window;
    window.show();
    const std::shared_ptr<CashShiftShellServices> services = installCashShiftServices(*runtime, &window);
    ShellCashSettlementView& view = services->settlementView();
    view.showRestoreProgress();
    // QPointer turns null when the dialog is destroyed, which lets the last check tell a deleted
    // dialog from a hidden one.
    QPointer<QDialog> dialog = window.findChild<QDialog*>(QStringLiteral("cashRestoreProgressDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // A plain QDialog closes on Escape; this one must stay open until the settlement closes it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    view.closeRestoreProgress();
    // Deferred deletions wait for the event loop, which the test does not enter here, so they are
    // carried out by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

// The pending commands dialog of the settlement over the shell's window
// writes the command's time to the millisecond; «Закрыть» answers false.
TEST_F(CashShiftWiringTest, ThePendingCommandsDialogWritesTheTimeToTheMillisecond) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    const std::shared_ptr<CashShiftShellServices> services = installCashShiftServices(*runtime, &window);
    CashCommandIntent waiting;
    waiting.operationId = "c0c0c0c0-0000-4000-8000-000000000007";
    waiting.label = "Инкассация · Центр";
    waiting.occurredAt = Instant::parseIso8601("2025-06-01T14:03:27.512");
    // The question is started and left pending, because its answer depends on a click that the
    // test makes further down.
    testing::StartedTask<bool> asked(services->settlementView().askToSettle({waiting}));
    QLabel* detail = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        // The dialog is a window of its own, so the search goes through the visible top-level
        // widgets. The condition also stores the label it finds, for use after the wait.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (detail = top->findChild<QLabel*>(QStringLiteral("pending-cash-operation-detail"))))
                return true;
        return false;
    }));
    // The line breaks on both sides make sure that the time has a line to itself and that nothing
    // follows the milliseconds.
    EXPECT_TRUE(detail->text().contains(QStringLiteral("\n2025-06-01 14:03:27.512\n"))) << detail->text().toStdString();
    QTest::mouseClick(detail->window()->findChild<QPushButton*>(QStringLiteral("pending-cash-operations-close")),
                      Qt::LeftButton);
    // The click only triggers the answer; the result may be read once the task has finished.
    ASSERT_TRUE(testing::spinUntil([&] { return asked.done(); }));
    EXPECT_FALSE(asked.result());
}

TEST_F(CashShiftWiringTest, TheDrawerRefreshIsPluggedIntoTheSyncBindings) {
    // Without a device session nothing is fetched and the flag stays set.
    runtime->state.refreshState.drawerRefreshNeeded = true;
    // Called through the sync bindings rather than directly, so an unplugged hook would show up
    // here.
    EXPECT_EQ(runTask(runtime->sync.refreshCashDrawerState(1)), 0);
    EXPECT_TRUE(runtime->state.refreshState.drawerRefreshNeeded);
    EXPECT_EQ(server.requestCount(), 0U);
}

}  // namespace
}  // namespace nurv::testing
