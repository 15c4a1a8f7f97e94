// The shell's one-pass read of the open rentals, the bikes and the open
// repairs over a season's cache with its repairs (about 300000 rows), beside
// the three readers run one after another without a shared memo, as each
// screen would call them. One pass may not cost more than the three. Both
// give as many records, checked before the timing.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/rental_timelines.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/lists/repair_timelines.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "shell/state/cached_operational_entities.h"

#include "ratio_reporter.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times two ways of reading the same seeded cache and counts the records each one returns. A
// fixture built on first use fills a temporary database once, and both benchmarks then read it
// through readers of their own. Each benchmark first runs both ways untimed and returns early if
// their counts differ, then repeats its own way in the timed loop. main() adds a flag that mixes
// the repetitions of the two, so a drift in machine speed falls on both.
constexpr int kSnapshotRepairs = 50000;

// Members are destroyed in reverse order: the store, then the database it was built on, then the
// temporary directory with the file. dir has to stay first, or the directory would go while the
// database is still open.
struct SeasonWithRepairs {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;

    SeasonWithRepairs() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        nurv::bench::seedSeasonCache(*store);
        // One transaction holds all 100000 upserts, two per repair, so they are committed
        // together. Every twentieth repair (i = 0, 20, 40 and so on) is in progress, which makes
        // 2500 open ones among 50000.
        store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            for (int i = 0; i < kSnapshotRepairs; ++i) {
                const std::string id = "rp-" + std::to_string(i);
                store->upsertEntityCacheRow(
                    db, "2026-04-01T09:00:00Z", id, "repairs",
                    nurv::Json{{"point_id", "p" + std::to_string(i % nurv::bench::kSeasonPoints)},
                               {"status", i % 20 == 0 ? "in_progress" : "completed"},
                               {"client_id", "cl-" + std::to_string(i % 1000)},
                               {"bike_name", "Велосипед клиента " + std::to_string(i)},
                               {"created_at", "2026-05-01T10:00:00Z"}},
                    std::nullopt);
                // The suffix keeps the line's id apart from its repair's, and repair_id ties the
                // two: rp-7-l belongs to rp-7.
                store->upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", id + "-l", "repair_lines",
                                            nurv::Json{{"repair_id", id}, {"name", "Настройка"}, {"price", 500}},
                                            std::nullopt);
            }
        });
    }
};

SeasonWithRepairs& season() {
    static SeasonWithRepairs seeded;
    return seeded;
}

std::size_t oursRecords(const nurv::EntityCacheListReader& reader) {
    const nurv::CachedOperationalEntities entities = nurv::loadCachedOperationalEntities(reader);
    return entities.openRentals.size() + entities.bikes.size() + entities.openRepairs.size();
}

std::size_t threeReadsRecords(const nurv::EntityCacheListReader& reader) {
    const std::vector<nurv::InventoryItemRecord> bikes = reader.listCachedBikes(std::nullopt, nullptr);
    const std::vector<nurv::RentalRecord> rentals = nurv::loadAllOpenRentals(reader, nullptr);
    const std::vector<nurv::RepairRecord> repairs = nurv::loadAllOpenRepairs(reader, nullptr);
    // Takes both lists, so it can only follow the two reads; the bikes it returns are the ones
    // counted.
    const std::vector<nurv::InventoryItemRecord> released = nurv::releaseBikesWithoutOpenRental(bikes, rentals);
    return rentals.size() + released.size() + repairs.size();
}

bool recordsDiffer(benchmark::State& state, const nurv::EntityCacheListReader& reader) {
    return nurv::bench::sidesDiffer(state, "records read", static_cast<long long>(oursRecords(reader)),
                                    static_cast<long long>(threeReadsRecords(reader)));
}

void snapshotOurs(benchmark::State& state) {
    // The first call to season() seeds the cache here, ahead of the loop, so seeding stays out of
    // the timing.
    nurv::EntityCacheListReader reader(*season().store);
    if (recordsDiffer(state, reader)) return;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = oursRecords(reader);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["records"] = static_cast<double>(rows);
}

void snapshotThreeReads(benchmark::State& state) {
    nurv::EntityCacheListReader reader(*season().store);
    if (recordsDiffer(state, reader)) return;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = threeReadsRecords(reader);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["records"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(snapshotOurs)->Name("OperationalSnapshot/ours")->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(snapshotThreeReads)->Name("OperationalSnapshot/raw")->Unit(benchmark::kMillisecond)->Repetitions(7);

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    // Goes right after the program name, ahead of the caller's own flags, so the same flag given
    // on the command line is parsed later and wins.
    args.insert(args.begin() + 1, interleaved);
    int count = static_cast<int>(args.size());
    return nurv::bench::runWithRatios(count, args.data());
}
