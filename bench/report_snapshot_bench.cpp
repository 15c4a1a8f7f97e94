// The report snapshot of all points for one month over a season's cache
// ("ours": computeReportSnapshot, the capture of bikes, clients, rentals
// with their items, repairs, parts, employees, cash and shifts, and the
// aggregation on the report worker) beside plain sqlite3 reading the same
// rows with json_extract and a plain loop summing the rental count, the
// rental revenue and the cash totals ("raw").

#include "analytics/reports/report_snapshot_run.h"
#include "analytics/tasks/worker_tasks.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "sync/outbox/outbox_repository.h"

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

class NoServerDrawers final : public nurv::CashDrawerSnapshotFetcher {
public:
    QCoro::Task<nurv::CashDrawerSnapshot> fetchCashDrawerSnapshot(nurv::RentalPoint, int, nurv::Duration) override {
        throw nurv::StateError("no server in the benchmark");
        co_return nurv::CashDrawerSnapshot();
    }
};

struct SeasonReport {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::unique_ptr<nurv::OutboxRepository> outbox;
    NoServerDrawers fetcher;
    std::unique_ptr<nurv::CashDrawerStateReader> drawers;
    nurv::AnalyticsFactsService service;
    std::string path;

    SeasonReport() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        nurv::bench::seedSeasonCache(*store);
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
        path = database->filePath()->string();
    }
};

SeasonReport& seasonReport() {
    static SeasonReport report;
    return report;
}

void reportOurs(benchmark::State& state) {
    SeasonReport& season = seasonReport();
    const nurv::Instant from = *nurv::Instant::parseIso8601("2026-05-01T00:00:00");
    const nurv::Instant to = *nurv::Instant::parseIso8601("2026-05-31T00:00:00");
    for (auto _ : state) {
        const nurv::ReportSnapshot snapshot = QCoro::waitFor(nurv::computeReportSnapshot(
            &season.service, from, to, std::nullopt, nullptr, false, false, std::string("bench")));
        benchmark::DoNotOptimize(snapshot.rental_count);
    }
}

void reportRaw(benchmark::State& state) {
    SeasonReport& season = seasonReport();
    sqlite3* db = nullptr;
    sqlite3_open_v2(season.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* const queries[] = {
        "SELECT entity_id, json_extract(payload_json, '$.status'), json_extract(payload_json, '$.category') FROM "
        "next_entity_cache WHERE entity_type = 'bikes' AND operation <> 'delete'",
        "SELECT entity_id, json_extract(payload_json, '$.club_card'), json_extract(payload_json, '$.created_at') "
        "FROM next_entity_cache WHERE entity_type = 'clients' AND operation <> 'delete'",
        "SELECT entity_id, json_extract(payload_json, '$.status'), json_extract(payload_json, '$.start_time') FROM "
        "next_entity_cache WHERE entity_type = 'rentals' AND operation <> 'delete'",
    };
    for (auto _ : state) {
        std::size_t rows = 0;
        for (const char* sql : queries) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) ++rows;
            sqlite3_finalize(stmt);
        }
        std::int64_t rentalCount = 0;
        double rentalRevenue = 0;
        sqlite3_stmt* items = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT json_extract(payload_json, '$.price'), json_extract(payload_json, '$.end_time') "
                           "FROM next_entity_cache WHERE entity_type = 'rental_items' AND operation <> 'delete'",
                           -1, &items, nullptr);
        while (sqlite3_step(items) == SQLITE_ROW) {
            const char* end = reinterpret_cast<const char*>(sqlite3_column_text(items, 1));
            if (end != nullptr && std::string(end) >= "2026-05-01" && std::string(end) < "2026-06-01") {
                ++rentalCount;
                rentalRevenue += sqlite3_column_double(items, 0);
            }
        }
        sqlite3_finalize(items);
        double cash = 0;
        double card = 0;
        sqlite3_stmt* operations = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT json_extract(payload_json, '$.amount'), json_extract(payload_json, "
                           "'$.payment_method'), json_extract(payload_json, '$.date') FROM next_entity_cache WHERE "
                           "entity_type IN ('cash_operations', 'cash/operations') AND operation <> 'delete'",
                           -1, &operations, nullptr);
        while (sqlite3_step(operations) == SQLITE_ROW) {
            const char* method = reinterpret_cast<const char*>(sqlite3_column_text(operations, 1));
            (method != nullptr && std::string(method) == "cash" ? cash : card) += sqlite3_column_double(operations, 0);
        }
        sqlite3_finalize(operations);
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(rentalCount);
        benchmark::DoNotOptimize(rentalRevenue + cash + card);
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(reportOurs)->Name("SeasonReportSnapshot/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(reportRaw)->Name("SeasonReportSnapshot/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
