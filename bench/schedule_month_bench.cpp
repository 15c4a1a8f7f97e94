// One month of the work schedule over a season cache (5000 planned shifts of
// 200 employees at 4 points over five months): the month's rows read as
// shift records, indexed by employee and day and counted for the tiles
// ("ours"), beside a plain sqlite3 query of the same month's rows with each
// payload parsed, indexed by employee and day and counted ("raw"). The parts
// of ours are measured apart too. Both read as many shifts of the month,
// checked before the timing.

#include "cache/store/entity_cache_store.h"
#include "cash/shifts/history/cash_history_readers.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "staff/schedule/schedule_rules.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// These counts shape the season: 5000 shifts over 200 employees are 25 each, and at five a month
// they fill May to September. Other counts change the range of months computed below.
constexpr int kScheduleEmployees = 200;
constexpr int kScheduleShifts = 5000;
constexpr int kSchedulePoints = 4;

// Joins an eight-character head and a number padded to 12 digits into an id in UUID form: a0a0a0a0
// and 2 give a0a0a0a0-0000-4000-8000-000000000002.
std::string scheduleBenchId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

nurv::AppDataLocation scheduleBenchLocation(const QTemporaryDir& dir) {
    nurv::AppDataLocation location;
    location.appDataEnv = dir.path().toStdString();
    location.platformSupportDir = dir.path().toStdString() + "/platform";
    return location;
}

// Holds the seeded database and the employee and point lists that the shift reader and the
// schedule functions take as arguments. The store is built from the database, so the database has
// to be created first.
struct ScheduleSeason {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::vector<nurv::EmployeeRecord> employees;
    std::map<std::string, nurv::RentalPoint> points;
    std::string path;

    ScheduleSeason() {
        database = std::make_unique<nurv::MainDatabase>(scheduleBenchLocation(dir));
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        auto db = store->openPrepared();
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        for (int e = 0; e < kScheduleEmployees; ++e) {
            nurv::EmployeeRecord employee;
            // Each employee carries two ids: 1000 + e, repeated in the shifts as
            // employee_local_id, and local_ref, repeated there as employee_id.
            employee.id = 1000 + e;
            employee.name = "Сотрудник " + std::to_string(e);
            employee.local_ref = scheduleBenchId("e0e0e0e0", e);
            employees.push_back(employee);
        }
        // One transaction covers the 4 points and 5000 shifts, so SQLite does not commit each row
        // by itself.
        db->transaction([&] {
            for (int p = 0; p < kSchedulePoints; ++p) {
                const std::string point = scheduleBenchId("a0a0a0a0", p);
                points[point] = nurv::RentalPoint{p + 1, "Точка " + std::to_string(p), point};
                store->writeEntityCacheRecord(*db, "2026-05-01T00:00:00.000Z", point, "rental_points", "upsert",
                                              {{"name", "Точка " + std::to_string(p)}}, options);
            }
            // 25 shifts per employee over May to September.
            for (int n = 0; n < kScheduleShifts; ++n) {
                // Shift 1234 belongs to employee 34 (1234 % 200) and is that employee's slot 6,
                // counted from 0 (1234 / 200). Slot 6 gives month 5 + 6 / 5 = 6 and day 1 + 1 * 6
                // + 34 % 5 = 11, so the date is 2026-06-11.
                const int e = n % kScheduleEmployees;
                const int slot = n / kScheduleEmployees;
                const int month = 5 + slot / 5;
                // The five slots of a month lie six days apart, so an employee has at most one
                // shift a day. The highest day is 1 + 24 + 4 = 29, which exists in each of the
                // five months.
                const int day = 1 + (slot % 5) * 6 + e % 5;
                char date[16];
                std::snprintf(date, sizeof date, "2026-%02d-%02d", month, day);
                const std::string point = scheduleBenchId("a0a0a0a0", e % kSchedulePoints);
                store->writeEntityCacheRecord(*db, "2026-05-01T00:00:00.000Z", scheduleBenchId("5a5a5a5a", n),
                                              "cash_shifts", "upsert",
                                              {{"point_id", point},
                                               {"opened_at", std::string(date) + "T06:00:00.000Z"},
                                               {"closed_at", std::string(date) + "T15:00:00.000Z"},
                                               {"status", "closed"},
                                               {"employee_id", scheduleBenchId("e0e0e0e0", e)},
                                               {"employee_local_id", 1000 + e},
                                               {"employee_name", "Сотрудник " + std::to_string(e)},
                                               {"salary_per_shift", 2500},
                                               {"date", date},
                                               {"schedule_source", "work_schedule"}},
                                              options);
            }
        });
        // Run after the transaction has ended, this copies the write-ahead log into the main file
        // and empties the log, so the plain connections opened later find the rows in the main
        // file.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

ScheduleSeason& scheduleSeason() {
    // Built on the first call and never deleted, so the row check and the four benchmarks read one
    // database that stays in place until the process ends.
    static ScheduleSeason* season = new ScheduleSeason();
    return *season;
}

std::vector<nurv::EmployeeShiftRecord> oursMonthRows(ScheduleSeason& season) {
    // The period is given as two local midnights, 1 June and 30 June 2026. Seeding dated 1000
    // shifts in June, those with n from 1000 to 1999.
    return nurv::listCachedShiftsForPeriod(*season.store, std::nullopt, season.points,
                                           nurv::Instant::fromLocalFields({2026, 6, 1, 0, 0, 0, 0}),
                                           nurv::Instant::fromLocalFields({2026, 6, 30, 0, 0, 0, 0}));
}

// The month's live shift rows as the plain query finds them.
long long plainMonthRows() {
    // Opens its own read-only connection, apart from the store. A count(*) query returns exactly
    // one row, so one step is enough. The bounds are text in year-month-day form, for which text
    // order is date order.
    sqlite3* db = nullptr;
    sqlite3_open_v2(scheduleSeason().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT count(*) FROM next_entity_cache WHERE operation <> 'delete' AND entity_type IN "
                       "('cash_shifts', 'cash/shifts') AND business_date >= '2026-06-01' AND business_date <= "
                       "'2026-06-30'",
                       -1, &statement, nullptr);
    sqlite3_step(statement);
    const long long rows = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Reads the month once through each side, outside the timed loop; both callers leave at once when
// this returns true.
bool rowsDiffer(benchmark::State& state) {
    return nurv::bench::sidesDiffer(state, "the month's shifts",
                                    static_cast<long long>(oursMonthRows(scheduleSeason()).size()), plainMonthRows());
}

// The plain read of the same month: each payload parsed, its employee and
// day taken, the shifts indexed by employee and day, the closed ones
// counted.
void scheduleMonthRaw(benchmark::State& state) {
    if (rowsDiffer(state)) return;
    sqlite3* db = nullptr;
    // The connection is opened once outside the loop, but the statement is prepared, bound and
    // finalized in each iteration, so that work is part of the measured time.
    sqlite3_open_v2(scheduleSeason().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* sql =
        "SELECT payload_json FROM next_entity_cache WHERE operation <> 'delete' AND entity_type IN ('cash_shifts', "
        "'cash/shifts') AND business_date >= ? AND business_date <= ? ORDER BY business_date DESC, timeline_at DESC";
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        // SQLITE_STATIC lets SQLite use the text without copying it, which holds here because
        // string literals live as long as the program.
        sqlite3_bind_text(statement, 1, "2026-06-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, "2026-06-30", -1, SQLITE_STATIC);
        std::map<std::string, std::map<std::string, int>> byEmployeeAndDay;
        int closed = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // Parsing must finish before the next step, since the column text belongs to the
            // statement. With exceptions turned off, broken JSON gives a discarded value, which is
            // not an object and is skipped.
            const nurv::Json payload = nurv::Json::parse(text, nullptr, false);
            if (!payload.is_object()) continue;
            const std::string employee = payload.value("employee_id", std::string());
            const std::string date = payload.value("date", std::string());
            // A missing entry starts at zero. The seeded month has 200 employees with five
            // different days each, so each count ends at 1.
            ++byEmployeeAndDay[employee][date];
            if (payload.value("status", std::string()) == "closed") ++closed;
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(byEmployeeAndDay.size());
        benchmark::DoNotOptimize(closed);
    }
    sqlite3_close(db);
}

void scheduleMonthOurs(benchmark::State& state) {
    if (rowsDiffer(state)) return;
    ScheduleSeason& season = scheduleSeason();
    // Month, today and the 30 days passed below all belong to June 2026 and have to move together
    // with the period of the list call.
    const QDate month(2026, 6, 1);
    const QDate today(2026, 6, 15);
    for (auto _ : state) {
        // The arguments are the same as in oursMonthRows, so the row check applies to what is
        // timed here. The rows are read once and serve both the index and the counts.
        const std::vector<nurv::EmployeeShiftRecord> rows = nurv::listCachedShiftsForPeriod(
            *season.store, std::nullopt, season.points, nurv::Instant::fromLocalFields({2026, 6, 1, 0, 0, 0, 0}),
            nurv::Instant::fromLocalFields({2026, 6, 30, 0, 0, 0, 0}));
        const nurv::PlannedShiftsByDay index =
            nurv::indexPlannedShiftsByDay(season.employees, rows, month, nurv::Clock::system());
        const nurv::ScheduleMonthCounts counts =
            nurv::scheduleMonthCounts(season.employees, rows, 30, today, nurv::Clock::system());
        benchmark::DoNotOptimize(index.size());
        benchmark::DoNotOptimize(counts.completed);
    }
}

// Times the list call alone; what ScheduleMonth200/ours takes beyond it is the indexing and
// counting.
void scheduleMonthListOnly(benchmark::State& state) {
    ScheduleSeason& season = scheduleSeason();
    for (auto _ : state) {
        const std::vector<nurv::EmployeeShiftRecord> rows = nurv::listCachedShiftsForPeriod(
            *season.store, std::nullopt, season.points, nurv::Instant::fromLocalFields({2026, 6, 1, 0, 0, 0, 0}),
            nurv::Instant::fromLocalFields({2026, 6, 30, 0, 0, 0, 0}));
        benchmark::DoNotOptimize(rows.size());
    }
}

void scheduleMonthQueryOnly(benchmark::State& state) {
    // Fetching the season before the loop keeps its building out of the timing. This benchmark is
    // registered first, so in a full run the build happens here.
    ScheduleSeason& season = scheduleSeason();
    nurv::EntityCacheQuery query;
    query.businessDateFrom = "2026-06-01";
    query.businessDateTo = "2026-06-30";
    for (auto _ : state) {
        benchmark::DoNotOptimize(season.store->queryEntityCacheRows("cash_shifts", query).size());
    }
}

}  // namespace

// The iteration counts are fixed: 10 for each of the two parts and 30 for each side of the
// compared pair.
BENCHMARK(scheduleMonthQueryOnly)->Name("ScheduleMonthQuery")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(scheduleMonthListOnly)->Name("ScheduleMonthList")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(scheduleMonthRaw)->Name("ScheduleMonth200/raw")->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(scheduleMonthOurs)->Name("ScheduleMonth200/ours")->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
