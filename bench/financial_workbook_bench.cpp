// The financial workbook of a month over a season's cache (40000 cash
// operations read, classified and summed on every load, "ours") beside plain
// sqlite3 calls reading the same rows and decoding their payload_json
// ("raw"). The two sides' results are not compared: the plain side is the
// floor of the read (every cash row read in the workbook's order and its
// payload decoded), not the workbook's classified and summed figures.

#include "analytics/workbook/financial_workbook_data.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

struct SeasonWorkbook {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::string path;

    SeasonWorkbook() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        nurv::EntityCacheStore store(*database);
        nurv::bench::seedSeasonCache(store);
        path = database->filePath()->string();
    }
};

SeasonWorkbook& seasonWorkbook() {
    static SeasonWorkbook workbook;
    return workbook;
}

void workbookOurs(benchmark::State& state) {
    SeasonWorkbook& season = seasonWorkbook();
    const nurv::FinancialWorkbookReader reader(*season.database);
    for (auto _ : state) {
        const nurv::FinancialWorkbookData data =
            reader.loadFinancialWorkbookData(QDate(2026, 5, 1), QDate(2026, 5, 31), "", "");
        benchmark::DoNotOptimize(data.operations.size());
    }
}

void workbookRaw(benchmark::State& state) {
    SeasonWorkbook& season = seasonWorkbook();
    sqlite3* db = nullptr;
    sqlite3_open_v2(season.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT entity_id, payload_json, operation, revision, changed_at, business_date FROM "
                           "next_entity_cache WHERE entity_type IN ('cash_operations', 'cash/operations') ORDER BY "
                           "business_date ASC, changed_at ASC, entity_id ASC",
                           -1, &stmt, nullptr);
        std::size_t members = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const char* payload = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            members += nurv::Json::parse(payload ? payload : "{}", nullptr, false).size();
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(members);
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(workbookOurs)->Name("SeasonFinancialWorkbook/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(workbookRaw)->Name("SeasonFinancialWorkbook/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
