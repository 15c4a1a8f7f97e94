// The report drawers: the next backend's reports drawer of one point falls
// back once to a run without reconciliation and drawer fetch, logging why;
// no allowed point fails before any read; the legacy backend's drawers are
// the legacy snapshot with the operator's name.

#include "analytics/drawers/report_drawers.h"
#include "analytics/tasks/worker_tasks.h"

#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/errors/errors_compute.h"
#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace report_drawers_test {

class CountingRefusingFetcher final : public CashDrawerSnapshotFetcher {
public:
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerSnapshot(RentalPoint point, int, Duration) override {
        ++calls;
        if (refuse) throw StateError("drawer GET refused");
        CashDrawerSnapshot snapshot;
        snapshot.point_id = point.external_id.value_or(std::string());
        snapshot.initialized = true;
        co_return snapshot;
    }
    int calls = 0;
    bool refuse = true;
};

class ReportDrawersTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-03-05T09:00:00Z"));
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        store = std::make_unique<EntityCacheStore>(*database, clock);
        store->openPrepared();
        outbox = std::make_unique<OutboxRepository>(
            *database, [] { return std::optional<std::string>(); }, clock);
        drawers = std::make_unique<CashDrawerStateReader>(*store, clock, fetcher, [] {
            return DrawerDeviceScope{"", true};
        });
        ReportSnapshotSources& report = service.reportSources;
        report.store = store.get();
        report.clock = &clock;
        report.worker = &worker;
        report.cash = [this] { return ScopedCashSources{*store, *drawers, {}}; };
        report.applyRejectedServerStateForScope = [this] { ++reconciliations; };
        report.countPendingOutboxEvents = [this] { return outbox->countPendingOutboxEvents(); };
        report.countPendingClientPhotos = [this] { return outbox->countPendingClientPhotos(); };

        legacyStore = std::make_unique<CatalogEngineStore>(*database);
        sources.backend = [this] { return backend; };
        sources.scopedPointOfReports = [this] { return point; };
        sources.periodFrom = [] { return std::optional<Instant>(); };
        sources.periodTo = [] { return std::optional<Instant>(); };
        sources.userHasAllPointsAccess = [this] { return allPoints; };
        sources.operatorName = [] { return std::string("Вера"); };
        sources.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        sources.legacyStore = legacyStore.get();
        sources.service = &service;
        sources.clock = &clock;
    }
    void TearDown() override {
        drawers.reset();
        outbox.reset();
        store.reset();
        legacyStore.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }

    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> store;
    std::unique_ptr<OutboxRepository> outbox;
    std::unique_ptr<CatalogEngineStore> legacyStore;
    CountingRefusingFetcher fetcher;
    std::unique_ptr<CashDrawerStateReader> drawers;
    PersistentWorkerClient worker{"test-report-drawers", dispatchWorkerTask};
    AnalyticsFactsService service;
    ReportDrawerSources sources;
    BackendKind backend = BackendKind::next;
    std::optional<RentalPoint> point = RentalPoint{7, "Заречье", std::string("p-7")};
    bool allPoints = true;
    int reconciliations = 0;
    std::vector<std::string> log;
};

TEST_F(ReportDrawersTest, ARefusedDrawerFetchIsLoggedAndAnsweredWithoutReconciliationOrFetch) {
    StartedTask<ReportSnapshot> refresh(refreshCurrentReportDrawer(&sources));
    ASSERT_TRUE(spinUntil([&] { return refresh.done(); }));
    const ReportSnapshot snapshot = refresh.result();
    EXPECT_EQ(snapshot.operator_name, "Вера");
    EXPECT_EQ(snapshot.point_name, "Заречье");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("report drawer refresh failed for Заречье; using cache: ", 0), 0u) << log[0];
    EXPECT_EQ(fetcher.calls, 1);    // the second run fetches nothing
    EXPECT_EQ(reconciliations, 1);  // and reconciles nothing
}

TEST_F(ReportDrawersTest, ASupersededRefreshIsNeitherLoggedNorRetried) {
    fetcher.refuse = false;
    StartedTask<ReportSnapshot> first(refreshCurrentReportDrawer(&sources));
    StartedTask<ReportSnapshot> second(refreshCurrentReportDrawer(&sources));
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_THROW(first.result(), ReportRequestSuperseded);
    EXPECT_EQ(second.result().point_name, "Заречье");
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(reconciliations, 2);  // one per refresh: no fall-back run
}

TEST_F(ReportDrawersTest, WithoutAnAllowedPointTheStateErrorComesBeforeAnyRead) {
    point.reset();
    allPoints = false;
    StartedTask<ReportSnapshot> refresh(refreshCurrentReportDrawer(&sources));
    ASSERT_TRUE(spinUntil([&] { return refresh.done(); }));
    try {
        (void)refresh.result();
        FAIL() << "expected the state error";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Для отчёта не определена разрешённая точка. Выполните синхронизацию.");
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(reconciliations, 0);
    EXPECT_EQ(fetcher.calls, 0);
}

TEST_F(ReportDrawersTest, TheLegacyHomeDrawerIsTodaysLegacySnapshot) {
    backend = BackendKind::legacy;
    database->open()->executeScript(
        "CREATE TABLE IF NOT EXISTS clients (id INTEGER, cached_at TEXT);"
        "CREATE TABLE IF NOT EXISTS inventory_cache (id INTEGER, point_name TEXT, status TEXT, cached_at TEXT);"
        "CREATE TABLE IF NOT EXISTS parts_cache (id INTEGER, point_name TEXT, quantity, selling_price, cached_at);"
        "CREATE TABLE IF NOT EXISTS shifts_cache (id INTEGER, point_name TEXT, status TEXT, date TEXT, cash_start,"
        " cash_expected, cash_end, cached_at TEXT);"
        "CREATE TABLE IF NOT EXISTS rental_cache (id INTEGER, point_name TEXT, status TEXT, end_time TEXT,"
        " cached_at TEXT);"
        "CREATE TABLE IF NOT EXISTS repair_cache (id INTEGER, cached_at TEXT);"
        "CREATE TABLE IF NOT EXISTS income_cache (id INTEGER, amount, payment_type TEXT, point_name TEXT,"
        " date TEXT, cached_at TEXT);"
        "CREATE TABLE IF NOT EXISTS expense_cache (id INTEGER, amount, point_name TEXT, date TEXT, cached_at TEXT);"
        "CREATE TABLE IF NOT EXISTS outbox_operations (id INTEGER, status TEXT);"
        "CREATE TABLE IF NOT EXISTS client_photo_outbox (id INTEGER, status TEXT);");
    StartedTask<ReportSnapshot> home(refreshHomeReportDrawer(&sources));
    ASSERT_TRUE(spinUntil([&] { return home.done(); }));
    const ReportSnapshot snapshot = home.result();
    EXPECT_EQ(snapshot.period_title, "Сегодня");
    EXPECT_EQ(snapshot.operator_name, "Вера");
    EXPECT_EQ(snapshot.point_name, "Заречье");
    EXPECT_EQ(fetcher.calls, 0);
    const auto closeNone = []() -> std::int64_t {
        ADD_FAILURE() << "the next backend closes nothing";
        return 5;
    };
    EXPECT_EQ(countTodayActiveTasks(BackendKind::next, closeNone), 0);
    int closes = 0;
    EXPECT_EQ(countTodayActiveTasks(BackendKind::legacy,
                                    [&]() -> std::int64_t {
                                        ++closes;
                                        return 2;
                                    }),
              2);
    EXPECT_EQ(closes, 1);
}

}  // namespace report_drawers_test
}  // namespace nurv::testing
