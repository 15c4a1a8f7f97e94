// The legacy report snapshot of one point and month over a season's legacy
// caches ("ours") beside plain sqlite3 statements computing the same counts
// and sums ("raw").

#include "analytics/legacy/legacy_report_snapshot.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

const char* const kSchema =
    "CREATE TABLE clients (id INTEGER PRIMARY KEY, name TEXT, cached_at TEXT);"
    "CREATE TABLE inventory_cache (id INTEGER PRIMARY KEY, point_name TEXT, status TEXT, cached_at TEXT);"
    "CREATE TABLE rental_cache (id INTEGER PRIMARY KEY, point_name TEXT, status TEXT, tariff_type TEXT,"
    " start_time TEXT, end_time TEXT, closed_at TEXT, created_at TEXT, price REAL, has_card INTEGER,"
    " client_id INTEGER, deleted_at TEXT, local_state TEXT, cached_at TEXT);"
    "CREATE TABLE repair_cache (id INTEGER PRIMARY KEY, point_name TEXT, price REAL, payment_status TEXT,"
    " status TEXT, employee_id INTEGER, parts_ids TEXT, created_at TEXT, closed_at TEXT, cached_at TEXT);"
    "CREATE TABLE parts_cache (id INTEGER PRIMARY KEY, point_name TEXT, quantity, selling_price, cached_at TEXT);"
    "CREATE TABLE income_cache (id INTEGER PRIMARY KEY, point_name TEXT, amount, payment_type TEXT, category TEXT,"
    " comment TEXT, employee_id INTEGER, date TEXT, cached_at TEXT);"
    "CREATE TABLE expense_cache (id INTEGER PRIMARY KEY, point_name TEXT, amount, payment_type TEXT, category TEXT,"
    " comment TEXT, employee_id INTEGER, date TEXT, cached_at TEXT);"
    "CREATE TABLE shifts_cache (id INTEGER PRIMARY KEY, point_name TEXT, status TEXT, employee_id INTEGER,"
    " date TEXT, started_at TEXT, completed_at TEXT, cash_start, cash_expected, cash_end, cached_at TEXT);"
    "CREATE TABLE employees_cache (id INTEGER PRIMARY KEY, name TEXT, point_name TEXT, salary_per_shift,"
    " repair_percent, parts_percent);"
    "CREATE TABLE outbox_operations (id INTEGER PRIMARY KEY, status TEXT);"
    "CREATE TABLE client_photo_outbox (id INTEGER PRIMARY KEY, status TEXT);";

// A season (April to September) at four points.
const char* const kSeed =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
    " INSERT INTO rental_cache SELECT i, 'Точка ' || (i % 4), CASE WHEN i % 50 = 0 THEN 'active' ELSE 'closed' END,"
    " CASE i % 3 WHEN 0 THEN 'day' ELSE 'hourly' END,"
    " date('2026-04-01', '+' || (i % 180) || ' days') || 'T10:00:00',"
    " date('2026-04-01', '+' || (i % 180) || ' days') || 'T12:00:00',"
    " date('2026-04-01', '+' || (i % 180) || ' days') || 'T12:00:00',"
    " date('2026-04-01', '+' || (i % 180) || ' days') || 'T10:00:00', 300 + i % 7 * 50, i % 5 = 0, i % 900,"
    " NULL, '', '2026-09-30T10:00:00' FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
    " INSERT INTO repair_cache SELECT i, 'Точка ' || (i % 4), 500 + i % 9 * 100,"
    " CASE i % 3 WHEN 0 THEN 'unpaid' ELSE 'paid' END, 'done', 1 + i % 8, CASE WHEN i % 2 THEN '3,5' ELSE '' END,"
    " date('2026-04-01', '+' || (i % 180) || ' days') || 'T09:00:00',"
    " date('2026-04-01', '+' || (i % 180) || ' days') || 'T15:00:00', NULL FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)"
    " INSERT INTO income_cache SELECT i, 'Точка ' || (i % 4), 100 + i % 13 * 10,"
    " CASE i % 3 WHEN 0 THEN 'Наличные' WHEN 1 THEN 'Карта' ELSE 'Перевод' END,"
    " CASE i % 4 WHEN 0 THEN 'запчасти' ELSE 'Прокат' END, '', 1 + i % 8,"
    " date('2026-04-01', '+' || (i % 180) || ' days'), NULL FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)"
    " INSERT INTO expense_cache SELECT i, 'Точка ' || (i % 4), 50 + i % 11 * 5, 'Наличные',"
    " CASE i % 5 WHEN 0 THEN 'Аванс' WHEN 1 THEN 'Инкассация' ELSE 'Хозтовары' END, '', 1 + i % 8,"
    " date('2026-04-01', '+' || (i % 180) || ' days'), NULL FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
    " INSERT INTO shifts_cache SELECT i, 'Точка ' || (i % 4), 'closed', 1 + i % 8,"
    " date('2026-04-01', '+' || (i % 180) || ' days'), NULL, NULL, 1000, 5000, 5000, NULL FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
    " INSERT INTO inventory_cache SELECT i, 'Точка ' || (i % 4), CASE i % 4 WHEN 0 THEN 'rented' ELSE 'free' END,"
    " NULL FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800)"
    " INSERT INTO parts_cache SELECT i, 'Точка ' || (i % 4), i % 6, 100 + i, NULL FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8)"
    " INSERT INTO employees_cache SELECT i, 'Сотрудник ' || i, 'Точка ' || (i % 4), 1500, 40, 10 FROM n;";

struct SeasonLegacyCaches {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::string path;

    SeasonLegacyCaches() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location, [](nurv::SqliteDatabase&) {});
        database->open()->executeScript(kSchema);
        database->open()->executeScript(kSeed);
        path = database->filePath()->string();
    }
};

SeasonLegacyCaches& season() {
    static SeasonLegacyCaches caches;
    return caches;
}

void snapshotOurs(benchmark::State& state) {
    SeasonLegacyCaches& caches = season();
    const nurv::CatalogEngineStore store(*caches.database);
    const auto from = nurv::Instant::parseIso8601("2026-06-01T00:00:00");
    const auto to = nurv::Instant::parseIso8601("2026-06-30T00:00:00");
    for (auto _ : state) {
        const nurv::ReportSnapshot snapshot = nurv::buildLegacyReportSnapshot(store, from, to, "Точка 1");
        benchmark::DoNotOptimize(snapshot.income_total);
    }
}

// The same counts and sums, each one plain statement.
const char* const kRawStatements[] = {
    "SELECT COUNT(*), SUM(price), SUM(has_card) FROM rental_cache WHERE point_name = 'Точка 1' AND status != "
    "'cancelled' AND substr(COALESCE(NULLIF(closed_at, ''), start_time), 1, 10) BETWEEN '2026-06-01' AND "
    "'2026-06-30'",
    "SELECT COUNT(*) FROM rental_cache WHERE point_name = 'Точка 1' AND status = 'active'",
    "SELECT COUNT(*), SUM(price) FROM repair_cache WHERE point_name = 'Точка 1' AND substr(closed_at, 1, 10) "
    "BETWEEN '2026-06-01' AND '2026-06-30' GROUP BY payment_status",
    "SELECT payment_type, SUM(amount) FROM income_cache WHERE point_name = 'Точка 1' AND date BETWEEN "
    "'2026-06-01' AND '2026-06-30' GROUP BY payment_type",
    "SELECT category, SUM(amount) FROM expense_cache WHERE point_name = 'Точка 1' AND date BETWEEN '2026-06-01' "
    "AND '2026-06-30' GROUP BY category",
    "SELECT SUM(cash_start), SUM(cash_expected), SUM(cash_end) FROM shifts_cache WHERE point_name = 'Точка 1' AND "
    "date BETWEEN '2026-06-01' AND '2026-06-30'",
    "SELECT SUM(e.salary_per_shift) FROM shifts_cache s LEFT JOIN employees_cache e ON e.id = s.employee_id WHERE "
    "s.point_name = 'Точка 1' AND s.date BETWEEN '2026-06-01' AND '2026-06-30'",
    "SELECT COUNT(*), SUM(status = 'free') FROM inventory_cache WHERE point_name = 'Точка 1'",
    "SELECT COUNT(*), SUM(quantity <= 1), SUM(quantity * selling_price) FROM parts_cache WHERE point_name = "
    "'Точка 1'",
};

void snapshotRaw(benchmark::State& state) {
    SeasonLegacyCaches& caches = season();
    sqlite3* db = nullptr;
    sqlite3_open_v2(caches.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        double total = 0;
        for (const char* sql : kRawStatements) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) total += sqlite3_column_double(stmt, 1);
            sqlite3_finalize(stmt);
        }
        benchmark::DoNotOptimize(total);
    }
    sqlite3_close(db);
}

BENCHMARK(snapshotOurs)->Name("LegacyReportSnapshot/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(snapshotRaw)->Name("LegacyReportSnapshot/raw")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
