// The analytics screen's prepared values over a season's lists ("ours": the
// category list of 800 bikes, the expense totals and encashment of 40000
// cash rows, the acquisition counts of 40000 clients and the fleet load of
// 60000 rental items, from the records the shell holds) beside plain
// sqlite3 GROUP BY statements over the same rows of the season's cache
// ("raw"). The season's cash rows carry no category, so both sides group
// them by payment method; its clients carry no source, so both group them
// by registration point. Both find as many bike categories and client
// groups, checked before the timing; the expense totals and the fleet load
// are not compared (ours sums operating expenses only, the plain statement
// every cash row by method; the load's hours are ours' own clipping).

#include "analytics/screens/values/acquisition_sources.h"
#include "analytics/screens/values/analytics_period.h"
#include "analytics/screens/values/expense_category_totals.h"
#include "analytics/screens/values/fleet_load.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times two ways of getting the analytics screen's figures from one seeded cache file. The first
// call of season() seeds the file in a temporary directory and copies its JSON payloads into
// record vectors, and both benchmarks then share that single instance. Each benchmark runs
// groupsDiffer before its loop, which builds the data outside the timing and ends the run early if
// the group counts disagree. The ours loop works on the vectors in memory, while the raw loop
// queries the file through its own read-only connection.
std::string column(sqlite3_stmt* stmt, int index) {
    const unsigned char* text = sqlite3_column_text(stmt, index);
    // sqlite3_column_text gives a null pointer for SQL NULL, which json_extract returns for an
    // absent key, so such a field becomes an empty string. The text is copied because SQLite's
    // buffer does not outlive the next step or the finalize.
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// Member order matters: destruction runs in reverse, so the store goes before the database it was
// built on, and the temporary directory goes last.
struct SeasonLists {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;
    std::vector<nurv::InventoryItemRecord> bikes;
    std::vector<nurv::CashOperationRecord> expenses;
    std::vector<nurv::ClientRecord> clients;
    std::vector<nurv::RentalRecord> rentals;

    SeasonLists() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        nurv::bench::seedSeasonCache(*store);
        path = database->filePath()->string();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        // Runs one statement and hands take the statement itself, standing on the current row. The
        // callback must copy what it needs before returning, since the next step replaces the row.
        const auto each = [db](const char* sql, const auto& take) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) take(stmt);
            sqlite3_finalize(stmt);
        };
        each(
            "SELECT json_extract(payload_json, '$.category'), json_extract(payload_json, '$.status') FROM "
            "next_entity_cache WHERE entity_type = 'bikes'",
            [this](sqlite3_stmt* s) {
                nurv::InventoryItemRecord item;
                // The query selects no id, so the size before the push supplies one: the first
                // bike gets 1, the second 2.
                item.id = static_cast<std::int64_t>(bikes.size()) + 1;
                item.category = column(s, 0);
                item.status = column(s, 1);
                bikes.push_back(item);
            });
        each(
            "SELECT json_extract(payload_json, '$.payment_method'), json_extract(payload_json, '$.amount'), "
            "json_extract(payload_json, '$.comment') FROM next_entity_cache WHERE entity_type = 'cash_operations'",
            [this](sqlite3_stmt* s) {
                nurv::CashOperationRecord row;
                row.category = column(s, 0);
                // A missing amount reads as 0.0, because sqlite3_column_double converts NULL to
                // zero.
                row.amount = nurv::Money::fromRoubles(sqlite3_column_double(s, 1));
                row.comment = column(s, 2);
                expenses.push_back(row);
            });
        each(
            "SELECT json_extract(payload_json, '$.registration_point_id'), json_extract(payload_json, '$.created_at') "
            "FROM next_entity_cache WHERE entity_type = 'clients'",
            [this](sqlite3_stmt* s) {
                nurv::ClientRecord client;
                client.referral_source = column(s, 0);
                client.created_at = column(s, 1);
                clients.push_back(client);
            });
        each(
            "SELECT json_extract(payload_json, '$.start_time'), json_extract(payload_json, '$.end_time') FROM "
            "next_entity_cache WHERE entity_type = 'rental_items'",
            [this](sqlite3_stmt* s) {
                nurv::RentalRecord rental;
                rental.start_time = column(s, 0);
                // Each rental item becomes a rental record of its own, with its end time standing
                // as the closing time.
                rental.closed_at = column(s, 1);
                rentals.push_back(rental);
            });
        sqlite3_close(db);
    }
};

SeasonLists& season() {
    static SeasonLists lists;
    return lists;
}

// Both bounds are parsed during static initialization and dereferenced directly, so the literals
// must remain valid ISO 8601 text.
const nurv::Instant kFrom = *nurv::Instant::parseIso8601("2025-04-01T00:00:00");
const nurv::Instant kTo = *nurv::Instant::parseIso8601("2026-05-31T00:00:00");

// The order is fixed: groupsDiffer reads the bike categories at index 0 and the client groups at
// index 2. The last statement has no GROUP BY, so it yields exactly one row. Its two-argument min
// and max clip each item to the season by comparing text, which follows time order for ISO dates.
// A clipped span of 0.25 days times 1440 gives 360 minutes, and the cast drops any fraction.
const char* const kPlainQueries[] = {
    "SELECT json_extract(payload_json, '$.category') AS c, count(*) FROM next_entity_cache WHERE entity_type = "
    "'bikes' GROUP BY c ORDER BY lower(c)",
    "SELECT json_extract(payload_json, '$.payment_method') AS c, sum(json_extract(payload_json, '$.amount')) AS t "
    "FROM next_entity_cache WHERE entity_type = 'cash_operations' GROUP BY c ORDER BY t DESC",
    "SELECT json_extract(payload_json, '$.registration_point_id') AS s, count(*) AS n FROM next_entity_cache "
    "WHERE entity_type = 'clients' AND json_extract(payload_json, '$.created_at') BETWEEN '2025-04-01' AND "
    "'2026-06-01' GROUP BY s ORDER BY n DESC, lower(s)",
    "SELECT sum(CAST((julianday(min(json_extract(payload_json, '$.end_time'), '2026-06-01')) - "
    "julianday(max(json_extract(payload_json, '$.start_time'), '2025-04-01'))) * 1440 AS INTEGER)) FROM "
    "next_entity_cache WHERE entity_type = 'rental_items'",
};

// The rows of each plain statement.
std::vector<std::size_t> plainRows(sqlite3* db) {
    std::vector<std::size_t> rows;
    for (const char* sql : kPlainQueries) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        // For a grouped statement this count is the number of groups, with all NULL keys forming
        // one group. The column values are never read.
        std::size_t count = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) ++count;
        sqlite3_finalize(stmt);
        rows.push_back(count);
    }
    return rows;
}

// The bike categories and acquisition groups both sides find.
bool groupsDiffer(benchmark::State& state) {
    SeasonLists& s = season();
    sqlite3* db = nullptr;
    sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::vector<std::size_t> raw = plainRows(db);
    // The connection is closed before the comparison, so the early return in the callers leaves
    // nothing open.
    sqlite3_close(db);
    const std::size_t categories = nurv::analyticsCategoryList(s.bikes, std::nullopt, nullptr).size();
    const std::size_t sources = nurv::countClientsByAcquisitionSource(s.clients, std::nullopt, kFrom, kTo).size();
    // Both counts go into one text per side, such as "5 and 20", so a single call covers them. On
    // true, the callers return before their timing loops.
    return nurv::bench::sidesDiffer(state, "the bike categories and client groups",
                                    std::to_string(categories) + " and " + std::to_string(sources),
                                    std::to_string(raw[0]) + " and " + std::to_string(raw[2]));
}

void screenValuesOurs(benchmark::State& state) {
    if (groupsDiffer(state)) return;
    SeasonLists& s = season();
    // A fixed moment, 36 hours after kTo, keeps the fleet load independent of the day the
    // benchmark runs, and parsing it here keeps that out of the timing.
    const nurv::Instant now = *nurv::Instant::parseIso8601("2026-06-01T12:00:00");
    for (auto _ : state) {
        const std::vector<std::string> categories = nurv::analyticsCategoryList(s.bikes, std::nullopt, nullptr);
        const nurv::ExpenseCategoryTotals totals = nurv::computeExpenseCategoryTotals(s.expenses);
        const nurv::Money encashed = nurv::encashmentTotal(s.expenses);
        const nurv::AcquisitionCounts sources =
            nurv::countClientsByAcquisitionSource(s.clients, std::nullopt, kFrom, kTo);
        const std::optional<nurv::FleetLoad> load =
            nurv::computeFleetLoad(kFrom, kTo, static_cast<long long>(s.bikes.size()), s.rentals, now);
        benchmark::DoNotOptimize(categories.size() + totals.entries.size() + sources.size());
        // The load is optional and adds 0 when empty. These mixed sums have no meaning as figures;
        // they only keep the compiler from discarding the results.
        benchmark::DoNotOptimize(encashed.roubles() + (load ? load->rented_hours : 0));
    }
}

void screenValuesRaw(benchmark::State& state) {
    if (groupsDiffer(state)) return;
    sqlite3* db = nullptr;
    // Opening stays outside the loop, but plainRows prepares its statements anew on each pass, so
    // the raw time includes SQL compilation and JSON extraction.
    sqlite3_open_v2(season().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plainRows(db));
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(screenValuesOurs)->Name("AnalyticsScreenValues/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(screenValuesRaw)->Name("AnalyticsScreenValues/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The application object exists before the first benchmark calls season(). It takes argc by
    // reference and may remove Qt's own options before the benchmark runner sees the rest.
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
