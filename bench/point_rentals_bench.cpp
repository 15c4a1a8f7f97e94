// One point's rentals beside the same number of rentals without a point
// filter. The season: 20000 rentals (1 to 3 items each) at 13 points, with
// 3000 clients and 800 bikes; one point's list is 1539 rentals.
//
// PointRentals1538 puts it beside the unscoped read of a file written the
// same way, row for row, in which the other points' rentals and items were
// then retyped as repairs and repair lines (names of the same length, so no
// row moves): the same 1539 rentals with the same items, payloads and pages
// of the file, the same clients, bikes and points, read with no point
// filter. The ratio is what the point filter costs, and it must not exceed 1.
//
// PointRentals1538ContiguousFile puts the same point read beside the
// unscoped read of a file that holds only the point's 1539 rentals: their rows fill
// neighbouring pages, where a season's point has a row on a page of its own
// among the other points' rows. It shows how much of a point read goes to
// that spread.
//
// Before the timing each pair is checked to read as many records on both
// sides.

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPointRentalsSeason = 20000;
constexpr int kPointRentalsPoints = 13;
constexpr int kPointRentalsClients = 3000;
constexpr int kPointRentalsBikes = 800;

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string seasonInstant(int i) {
    return "2026-" + twoDigits(5 + i % 5) + "-" + twoDigits(1 + i % 28) + "T" + twoDigits(8 + i / 28 % 12) + ":" +
           twoDigits(i / 336 % 60) + ":00Z";
}

struct SeededRentals {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;

    // `rentals` rentals; the i-th at point i % `points`. With
    // `retypeOtherPoints` the rentals at points other than p0 and their items
    // are then retyped in place (repairs and repair lines).
    SeededRentals(int rentals, int points, bool retypeOtherPoints = false) {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, nurv::Json payload) {
                payload["id"] = id;
                store->upsertEntityCacheRow(db, std::nullopt, id, type, payload, std::nullopt);
            };
            for (int p = 0; p < kPointRentalsPoints; ++p)
                put("rental_points", "p" + std::to_string(p), {{"name", "Точка " + std::to_string(p)}});
            for (int c = 0; c < kPointRentalsClients; ++c) {
                const std::string n = std::to_string(c);
                put("clients", "cl-" + n,
                    {{"full_name", "Клиентов Клиент " + n}, {"phone", "+7916" + std::string(7 - n.size(), '0') + n}});
            }
            for (int b = 0; b < kPointRentalsBikes; ++b) {
                put("bikes", "b" + std::to_string(b),
                    {{"name", "Велосипед " + std::to_string(b)},
                     {"category", "adult"},
                     {"status", "free"},
                     {"point_id", "p" + std::to_string(b % kPointRentalsPoints)},
                     {"price", 350}});
            }
            for (int i = 0; i < rentals; ++i) {
                const std::string id = "rn-" + std::to_string(i);
                put("rentals", id,
                    {{"client_id", "cl-" + std::to_string(i % kPointRentalsClients)},
                     {"status", i % 10 == 0 ? "active" : "closed"},
                     {"point_id", "p" + std::to_string(i % points)},
                     {"employee_id", "e" + std::to_string(i % 30)},
                     {"tariff_type", "hourly"},
                     {"start_time", seasonInstant(i)},
                     {"planned_end_time", seasonInstant(i)},
                     {"deposit", 3000},
                     {"total_amount", 700 + i % 300},
                     {"created_at", seasonInstant(i)}});
                for (int k = 0; k < 1 + i % 3; ++k) {
                    put("rental_items", id + "-" + std::to_string(k),
                        {{"rental_id", id},
                         {"bike_id", "b" + std::to_string((i + k * 97) % kPointRentalsBikes)},
                         {"price", 250},
                         {"status", "active"}});
                }
            }
        });
        if (retypeOtherPoints) {
            const std::shared_ptr<nurv::SqliteDatabase> db = store->openPrepared();
            db->transaction([&] {
                db->execute(
                    "UPDATE next_entity_cache SET entity_type = 'repair_lines' WHERE entity_type = 'rental_items' AND "
                    "parent_id IN (SELECT entity_id FROM next_entity_cache WHERE entity_type = 'rentals' AND "
                    "point_id <> ?)",
                    {"p0"});
                db->execute(
                    "UPDATE next_entity_cache SET entity_type = 'repairs' WHERE entity_type = 'rentals' AND point_id "
                    "<> ?",
                    {"p0"});
            });
        }
    }
};

SeededRentals& seasonRentals() {
    static SeededRentals seeded(kPointRentalsSeason, kPointRentalsPoints);
    return seeded;
}

SeededRentals& seasonWithOnePointsRentals() {
    static SeededRentals seeded(kPointRentalsSeason, kPointRentalsPoints, true);
    return seeded;
}

SeededRentals& onePointsWorth() {
    // As many rentals as the season's point has (every 13th of 20000).
    static SeededRentals seeded((kPointRentalsSeason + kPointRentalsPoints - 1) / kPointRentalsPoints, 1);
    return seeded;
}

nurv::RentalPoint benchPoint() {
    nurv::RentalPoint point;
    point.id = 1;
    point.external_id = "p0";
    point.name = "Точка 0";
    return point;
}

// The point's records and the unscoped read's, before the timing: the same
// rentals with the same items give as many records.
bool recordsDiffer(benchmark::State& state, SeededRentals& unscoped) {
    nurv::EntityCacheListReader ours(*seasonRentals().store);
    nurv::EntityCacheListReader plain(*unscoped.store);
    return nurv::bench::sidesDiffer(state, "records read",
                                    static_cast<long long>(nurv::listCachedRentalsWithItems(ours, benchPoint()).size()),
                                    static_cast<long long>(nurv::listCachedRentalsWithItems(plain).size()));
}

void pointRentalsOurs(benchmark::State& state, SeededRentals& (*unscoped)()) {
    if (recordsDiffer(state, unscoped())) return;
    nurv::EntityCacheListReader reader(*seasonRentals().store);
    const nurv::RentalPoint point = benchPoint();
    std::size_t records = 0;
    for (auto _ : state) {
        const auto list = nurv::listCachedRentalsWithItems(reader, point);
        records = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["records"] = static_cast<double>(records);
}

void readUnscoped(benchmark::State& state, SeededRentals& seeded) {
    if (recordsDiffer(state, seeded)) return;
    nurv::EntityCacheListReader reader(*seeded.store);
    std::size_t records = 0;
    for (auto _ : state) {
        const auto list = nurv::listCachedRentalsWithItems(reader);
        records = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["records"] = static_cast<double>(records);
}

void pointRentalsUnscoped(benchmark::State& state) { readUnscoped(state, seasonWithOnePointsRentals()); }

void pointRentalsContiguousFile(benchmark::State& state) { readUnscoped(state, onePointsWorth()); }

void pointRentalsBesideSeason(benchmark::State& state) { pointRentalsOurs(state, seasonWithOnePointsRentals); }

void pointRentalsBesideContiguous(benchmark::State& state) { pointRentalsOurs(state, onePointsWorth); }

}  // namespace

// The two sides of the target pair differ by less than this machine drifts
// over a run, so they take more repetitions, run in a random interleaving.
BENCHMARK(pointRentalsBesideSeason)->Name("PointRentals1538/ours")->Unit(benchmark::kMillisecond)->Repetitions(15);
BENCHMARK(pointRentalsUnscoped)->Name("PointRentals1538/raw")->Unit(benchmark::kMillisecond)->Repetitions(15);
BENCHMARK(pointRentalsBesideContiguous)
    ->Name("PointRentals1538ContiguousFile/ours")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(pointRentalsContiguousFile)
    ->Name("PointRentals1538ContiguousFile/raw")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleaved);
    int count = static_cast<int>(args.size());
    return nurv::bench::runWithRatios(count, args.data());
}
