// The analytics section's load over a season's cache with a current
// projection:
// (a) the projection summary of May and April ("ours": loadProjectionSummary,
//     the readiness check, the state row and three aggregate statements per
//     month in one transaction) beside plain sqlite3 running the same
//     aggregates over the two projection tables ("raw");
// (b) a season's analytics: the projection rebuilt on its worker and the
//     summary read ("ours") beside plain sqlite3 reading and decoding every
//     source row and running the same aggregates ("raw");
// (c) the whole load of May for all points ("ours": the current snapshot,
//     the cash data, the workbook, the projection's previous month and point
//     comparison) beside the one report snapshot of May that the report run
//     computes ("raw").

#include "analytics/projection/analytics_sql_support.h"
#include "analytics/projection/incremental_projection.h"
#include "analytics/reports/report_snapshot_run.h"
#include "analytics/screens/values/analytics_period_rows.h"
#include "analytics/section/analytics_section_load.h"
#include "analytics/section/projection_summary_query.h"
#include "analytics/tasks/worker_tasks.h"
#include "analytics/workbook/financial_workbook_data.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "core/base/errors.h"
#include "core/database/analytics_fact_keys.h"
#include "core/database/main_database.h"
#include "sync/outbox/outbox_repository.h"

#include "plain_season_reads.h"
#include "ratio_reporter.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// The server's drawer of a point: none kept, answered at once.
class EmptySectionDrawers final : public nurv::CashDrawerSnapshotFetcher {
public:
    QCoro::Task<nurv::CashDrawerSnapshot> fetchCashDrawerSnapshot(nurv::RentalPoint point, int,
                                                                  nurv::Duration) override {
        nurv::CashDrawerSnapshot snapshot;
        snapshot.point_id = point.external_id.value_or("");
        co_return snapshot;
    }
};

const QDate kMayFirst(2026, 5, 1);
const QDate kMayLast(2026, 5, 31);

struct SeasonSection final : public nurv::AnalyticsSectionShell {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::unique_ptr<nurv::EntityCacheListReader> reader;
    std::unique_ptr<nurv::OutboxRepository> outbox;
    EmptySectionDrawers fetcher;
    std::unique_ptr<nurv::CashDrawerStateReader> drawers;
    std::unique_ptr<nurv::AnalyticsSqlSupport> support;
    std::unique_ptr<nurv::FinancialWorkbookReader> workbook;
    nurv::AnalyticsFactsService service;
    std::vector<nurv::RentalPoint> points;
    std::string path;
    std::int64_t generation = 0;
    std::size_t written = 0;
    std::string failure;

    SeasonSection() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store =
            std::make_unique<nurv::EntityCacheStore>(*database, nurv::Clock::system(), nurv::analyticsProjectionHook());
        nurv::EntityCacheStore seeding(*database);
        nurv::bench::seedSeasonCache(seeding);
        reader = std::make_unique<nurv::EntityCacheListReader>(*store);
        outbox = std::make_unique<nurv::OutboxRepository>(*database, [] { return std::optional<std::string>(); });
        drawers = std::make_unique<nurv::CashDrawerStateReader>(*store, nurv::Clock::system(), fetcher, [] {
            return nurv::DrawerDeviceScope{"", true};
        });
        nurv::ReportSnapshotSources& sources = service.reportSources;
        sources.store = store.get();
        sources.worker = &nurv::reportSnapshotWorker();
        sources.cash = [this] { return nurv::ScopedCashSources{*store, *drawers, {}}; };
        sources.countPendingOutboxEvents = [this] { return outbox->countPendingOutboxEvents(); };
        sources.countPendingClientPhotos = [this] { return outbox->countPendingClientPhotos(); };
        support = std::make_unique<nurv::AnalyticsSqlSupport>(*database, nurv::analyticsProjectionWorker());
        workbook = std::make_unique<nurv::FinancialWorkbookReader>(*database);
        for (int i = 0; i < nurv::bench::kSeasonPoints; ++i)
            points.push_back(nurv::RentalPoint{i + 1, "Точка " + std::to_string(i), "p" + std::to_string(i)});
        QCoro::waitFor(support->ensureAnalyticsProjectionReady());
        path = database->filePath()->string();
    }

    // AnalyticsSectionShell
    std::int64_t beginAnalyticsLoadGeneration() override { return ++generation; }
    nurv::AnalyticsLoadScope analyticsScope() override {
        return {std::string("super_admin"), generation, kMayFirst, kMayLast, std::nullopt};
    }
    std::vector<nurv::RentalPoint> knownPoints() override { return points; }
    bool legacyBackend() override { return false; }
    bool mounted() override { return true; }
    const nurv::Clock& clock() override { return nurv::Clock::system(); }
    void appendDebugLog(const std::string&) override {}
    void refreshBankAccounts() override {}
    void analyticsLoadStarted() override {}
    void analyticsLoadRefused() override {}
    void analyticsLoadFinished(nurv::AnalyticsLoadFigures figures) override { written += figures.comparison.size(); }
    void analyticsLoadFailed(const std::string& text) override { failure = text; }
    QCoro::Task<nurv::ReportSnapshot> loadReportSnapshotForConsumer(std::string key, std::optional<QDate> from,
                                                                    std::optional<QDate> to,
                                                                    std::optional<nurv::RentalPoint> point,
                                                                    nurv::EntityQueryMemo* session, bool reconcile,
                                                                    bool drawersToo) override {
        nurv::AnalyticsReportEngines engines;
        engines.service = &service;
        return nurv::loadReportSnapshotForConsumer(engines, std::move(key), from, to, std::move(point), session,
                                                   reconcile, drawersToo);
    }
    // The bench's device covers every point, as its drawer reader's scope.
    bool serverDrawersReachable(const std::optional<nurv::RentalPoint>&) override { return true; }
    void applyRejectedServerStateForScope() override {}
    std::unique_ptr<nurv::EntityQueryMemo> newReadSession() override {
        return std::make_unique<nurv::EntityQueryMemo>(*store);
    }
    std::map<std::string, nurv::RentalPoint> mapRentalsToPoints(nurv::EntityQueryMemo* session) override {
        return nurv::mapRentalsToPoints(*reader, session);
    }
    std::optional<nurv::AnalyticsPeriodRows> readPeriodRows(std::optional<QDate> from, std::optional<QDate> to,
                                                            const std::optional<nurv::RentalPoint>& point,
                                                            nurv::EntityQueryMemo* session) override {
        return nurv::readAnalyticsPeriodRows(*reader, point, nurv::analyticsDayStart(from), nurv::analyticsDayStart(to),
                                             session);
    }
    QCoro::Task<nurv::CashListBundle> loadScopedCashData(std::optional<QDate> from, std::optional<QDate> to,
                                                         std::optional<nurv::RentalPoint> point,
                                                         std::map<std::string, nurv::RentalPoint> map) override {
        nurv::ScopedCashDataOptions options;
        options.point = std::move(point);
        options.from = nurv::analyticsDayStart(from);
        options.to = nurv::analyticsDayStart(to);
        options.pointMap = std::move(map);
        options.applyRejectedState = false;
        options.serverDrawer = false;
        options.withDrawer = false;
        return nurv::loadScopedCashData(service.reportSources.cash(), std::move(options));
    }
    QCoro::Task<nurv::AnalyticsProjectionSummary> loadProjectionSummary(QDate a, QDate b, QDate c, QDate d) override {
        return nurv::loadProjectionSummary(support.get(), database.get(), a, b, c, d);
    }
    nurv::CashListBundle loadLegacyCashLists(const std::string&) override { return {}; }
    nurv::FinancialWorkbookData loadFinancialWorkbookData(const QDate& from, const QDate& to,
                                                          const std::string& reference,
                                                          const std::string& name) override {
        return workbook->loadFinancialWorkbookData(from, to, reference, name);
    }
};

SeasonSection& season() {
    static SeasonSection section;
    return section;
}

void summaryOurs(benchmark::State& state) {
    SeasonSection& s = season();
    std::int64_t revenue = 0;
    for (auto _ : state) {
        const nurv::AnalyticsProjectionSummary summary = QCoro::waitFor(nurv::loadProjectionSummary(
            s.support.get(), s.database.get(), kMayFirst, kMayLast, QDate(2026, 4, 1), QDate(2026, 4, 30)));
        revenue = summary.current.totals.rental_revenue_minor + summary.previous.totals.returning_count;
        benchmark::DoNotOptimize(revenue);
        if (summary.fallbackRequired) state.SkipWithError("projection not current");
    }
    state.counters["may_revenue"] = static_cast<double>(revenue);
}

// The same aggregates with plain sqlite3: the daily sums per point (summed
// into the all-points total) and the returning clients per point and over
// all points, for each month.
void summaryRaw(benchmark::State& state) {
    SeasonSection& s = season();
    sqlite3* db = nullptr;
    sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::bench::plainMonthAggregates(db, "2026-05-01", "2026-05-31") +
                                 nurv::bench::plainMonthAggregates(db, "2026-04-01", "2026-04-30"));
    }
    sqlite3_close(db);
}

// A season's analytics as the section meets it after a change of the rules
// or a fresh file: the projection rebuilt on its worker, then the summary of
// May beside April read.
void seasonAnalyticsOurs(benchmark::State& state) {
    SeasonSection& s = season();
    std::int64_t revenue = 0;
    std::int64_t rentals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.database->open()->execute("UPDATE next_analytics_projection_state SET dirty = 1");
        state.ResumeTiming();
        QCoro::waitFor(s.support->ensureAnalyticsProjectionReady());
        const nurv::AnalyticsProjectionSummary summary = QCoro::waitFor(nurv::loadProjectionSummary(
            s.support.get(), s.database.get(), kMayFirst, kMayLast, QDate(2026, 4, 1), QDate(2026, 4, 30)));
        if (summary.fallbackRequired) state.SkipWithError("projection not current");
        revenue = summary.current.totals.rental_revenue_minor;
        rentals = summary.current.totals.rental_count;
        benchmark::DoNotOptimize(revenue);
    }
    // The seeded rentals carry no payment status, so the rule books them
    // unpaid: May's revenue is 0 while its rentals are counted.
    state.counters["may_revenue"] = static_cast<double>(revenue);
    state.counters["may_rentals"] = static_cast<double>(rentals);
}

// The same with plain sqlite3: every source row the rebuild reads, decoded,
// the projection's rows (held as the rules computed them) written in place of
// the old ones in one transaction, then the two months' aggregates.
void seasonAnalyticsRaw(benchmark::State& state) {
    SeasonSection& s = season();
    QCoro::waitFor(s.support->ensureAnalyticsProjectionReady());
    sqlite3* db = nullptr;
    sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    const nurv::bench::PlainTableRows contributions(db, "next_analytics_contributions");
    const nurv::bench::PlainTableRows daily(db, "next_analytics_daily");
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::bench::readPlainSourceRows(db));
        benchmark::DoNotOptimize(nurv::bench::writePlainProjection(db, contributions, daily));
        benchmark::DoNotOptimize(nurv::bench::plainMonthAggregates(db, "2026-05-01", "2026-05-31") +
                                 nurv::bench::plainMonthAggregates(db, "2026-04-01", "2026-04-30"));
    }
    state.counters["rows_written"] = static_cast<double>(contributions.rowCount() + daily.rowCount());
    sqlite3_close(db);
}

void sectionLoadOurs(benchmark::State& state) {
    SeasonSection& s = season();
    for (auto _ : state) QCoro::waitFor(nurv::loadAnalyticsSection(&s));
    if (!s.failure.empty()) state.SkipWithError(s.failure.c_str());
    state.counters["compared_points"] = static_cast<double>(s.written) / static_cast<double>(state.iterations());
}

void sectionLoadRaw(benchmark::State& state) {
    SeasonSection& s = season();
    for (auto _ : state) {
        const nurv::ReportSnapshot snapshot = QCoro::waitFor(nurv::computeReportSnapshot(
            &s.service, nurv::analyticsDayStart(kMayFirst), nurv::analyticsDayStart(kMayLast), std::nullopt, nullptr,
            false, false, std::string("bench-one-snapshot")));
        benchmark::DoNotOptimize(snapshot.rental_count);
    }
}

}  // namespace

BENCHMARK(summaryOurs)->Name("ProjectionSummaryTwoMonths/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(summaryRaw)->Name("ProjectionSummaryTwoMonths/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(seasonAnalyticsOurs)->Name("SeasonAnalytics/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(seasonAnalyticsRaw)->Name("SeasonAnalytics/raw")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(sectionLoadOurs)->Name("AnalyticsSectionLoad/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(sectionLoadRaw)->Name("AnalyticsSectionLoad/raw")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    qputenv("TZ", "Europe/Moscow");
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
