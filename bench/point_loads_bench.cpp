// The points list's counts over a season: 20 points, 10000 inventory items,
// 100000 rental lines (one in ten unfinished, some lines sharing a rental)
// and 10000 repairs, counted per point by `countPointLoads` from the lists
// the shell holds, beside a plain SQL GROUP BY of the same counts over the
// same rows in an in-memory table (items and repairs by point id, the
// unfinished rentals' distinct keys by point name). Both sums of the counts
// are checked equal before the timing.

#include "staff/points/point_load.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <string>
#include <vector>

namespace {

// The loops deal records out by i % 20, and 20 divides the three sizes, so every point gets 500
// items, 500 repairs and 5000 lines.
constexpr int kLoadPoints = 20;
constexpr int kLoadItems = 10000;
constexpr int kLoadLines = 100000;
constexpr int kLoadRepairs = 10000;

// Holds the same records twice: as vectors for `countPointLoads` and as rows of the in-memory
// tables for SQL. The constructor fills the vectors first and copies the rows from them, so a
// change to the made-up data reaches both sides. The connection belongs to this struct and closes
// with it.
struct PointLoadSeason {
    std::vector<nurv::RentalPoint> points;
    std::vector<nurv::InventoryItemRecord> items;
    std::vector<nurv::RentalRecord> lines;
    std::vector<nurv::RepairRecord> repairs;
    sqlite3* db = nullptr;

    PointLoadSeason() {
        for (int p = 0; p < kLoadPoints; ++p)
            points.push_back({p + 1, "Точка " + std::to_string(p + 1), "p-" + std::to_string(p + 1)});
        for (int i = 0; i < kLoadItems; ++i) {
            nurv::InventoryItemRecord item;
            item.id = i + 1;
            // Matches the ids given to the points, which run from 1 to 20, while the name below
            // comes from index i % 20 of the same vector.
            item.point_id = 1 + i % kLoadPoints;
            item.point_name = points[static_cast<std::size_t>(i % kLoadPoints)].name;
            item.status = "free";
            items.push_back(item);
        }
        for (int i = 0; i < kLoadLines; ++i) {
            nurv::RentalRecord line;
            line.id = i + 1;
            line.point_name = points[static_cast<std::size_t>(i % kLoadPoints)].name;
            // Multiples of ten fall on point indexes 0 and 10 only, so those two points hold all
            // 10000 unfinished lines.
            line.status = i % 10 == 0 ? "active" : "closed";
            // Lines of one block of 60 share a group, except each third line, which stays a rental
            // of its own. In block 0 the unfinished lines at index 0 are 0, 20 and 40: 20 and 40
            // share g-0, so they count as two rentals. Index 10 likewise gets two from 10, 30 and
            // 50. The season's 10000 unfinished lines thus make 6668 running rentals.
            if (i % 3 != 0) line.group_id = "g-" + std::to_string(i / 60);
            lines.push_back(line);
        }
        for (int i = 0; i < kLoadRepairs; ++i) {
            nurv::RepairRecord repair;
            repair.id = i + 1;
            repair.point_id = 1 + i % kLoadPoints;
            repair.status = "in_progress";
            repairs.push_back(repair);
        }
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "CREATE TABLE items(point_id INTEGER); CREATE TABLE repairs(point_id INTEGER);"
                     "CREATE TABLE lines(point_name TEXT, status TEXT, rental_key TEXT);",
                     nullptr, nullptr, nullptr);
        // One transaction around all 120000 inserts spares a commit for each row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?)", -1, &insert, nullptr);
        for (const nurv::InventoryItemRecord& item : items) {
            // The optional is read without a test because the loop above sets a point id on every
            // item; the repairs below rely on the same.
            sqlite3_bind_int64(insert, 1, *item.point_id);
            sqlite3_step(insert);
            // A stepped statement has to be reset before its parameters can be bound again.
            sqlite3_reset(insert);
        }
        // Finalized before the same pointer is given the next prepared statement.
        sqlite3_finalize(insert);
        sqlite3_prepare_v2(db, "INSERT INTO repairs VALUES(?)", -1, &insert, nullptr);
        for (const nurv::RepairRecord& repair : repairs) {
            sqlite3_bind_int64(insert, 1, *repair.point_id);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_prepare_v2(db, "INSERT INTO lines VALUES(?,?,?)", -1, &insert, nullptr);
        for (const nurv::RentalRecord& line : lines) {
            // A grouped line is keyed by its group and a lone one by its own id. The different
            // prefixes keep a group from ever equalling an id, so count(DISTINCT rental_key)
            // counts rentals, not lines.
            const std::string key = line.group_id ? "g:" + *line.group_id : "#" + std::to_string(line.id);
            // SQLITE_TRANSIENT makes SQLite take its own copy, which `key` needs least doubt
            // about, being a local of one pass.
            sqlite3_bind_text(insert, 1, line.point_name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, line.status.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~PointLoadSeason() { sqlite3_close(db); }
};

// Built on the first call and shared by both benchmarks, so the two sides count the same rows and
// the build stays outside the timed loops.
PointLoadSeason& pointLoadSeason() {
    static PointLoadSeason season;
    return season;
}

// Adds up column 1 of the result, so a query passed here must select the group first and its count
// second. A query without rows gives 0.
std::int64_t sumOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::int64_t total = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) total += sqlite3_column_int64(statement, 1);
    sqlite3_finalize(statement);
    return total;
}

// Every point's items, running rentals and repairs, summed.
std::int64_t rawTotal(PointLoadSeason& season) {
    std::int64_t total = sumOf(season.db, "SELECT point_id, count(*) FROM items GROUP BY point_id");
    total += sumOf(season.db, "SELECT point_id, count(*) FROM repairs GROUP BY point_id");
    // Lines carry a point name and no point id, hence the grouping by name. A group with
    // unfinished lines at two points counts once at each of them, as the distinct count is taken
    // within a point.
    total += sumOf(season.db,
                   "SELECT point_name, count(DISTINCT rental_key) FROM lines WHERE status <> 'closed' GROUP BY "
                   "point_name");
    return total;
}

// Adds the three counts of each point, to be set against the SQL total: 10000 items, 10000 repairs
// and 6668 rentals make 26668.
std::int64_t oursTotal(const std::vector<nurv::PointLoadCounts>& counts) {
    std::int64_t total = 0;
    for (const nurv::PointLoadCounts& point : counts)
        total += static_cast<std::int64_t>(point.inventory + point.activeRentals + point.repairs);
    return total;
}

// Runs each side once, so it also warms both up before either one is timed.
bool totalsDiffer(benchmark::State& state, PointLoadSeason& season) {
    return nurv::bench::sidesDiffer(
        state, "the points' counts summed",
        oursTotal(nurv::countPointLoads(season.points, season.items, season.lines, season.repairs)), rawTotal(season));
}

void pointLoadsRaw(benchmark::State& state) {
    PointLoadSeason& season = pointLoadSeason();
    if (totalsDiffer(state, season)) return;
    // Each pass prepares, runs and finalizes the three queries, so the time includes compiling the
    // SQL.
    for (auto _ : state) benchmark::DoNotOptimize(rawTotal(season));
}

void pointLoadsOurs(benchmark::State& state) {
    PointLoadSeason& season = pointLoadSeason();
    if (totalsDiffer(state, season)) return;
    for (auto _ : state) {
        // The result lives inside the loop, so allocating and freeing it is part of the measured
        // time.
        const std::vector<nurv::PointLoadCounts> counts =
            nurv::countPointLoads(season.points, season.items, season.lines, season.repairs);
        benchmark::DoNotOptimize(counts.data());
    }
}

}  // namespace

// A fixed iteration count spares the library's trial runs to find one, and with them repeats of
// the check.
BENCHMARK(pointLoadsRaw)->Name("PointLoads20/raw")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(pointLoadsOurs)->Name("PointLoads20/ours")->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
