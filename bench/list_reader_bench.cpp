// The entity cache list reader over 50000 cached clients (the full client
// list: projection, one record per person, debts, order) and the shared read
// of 10000 cached rentals, each beside a plain sqlite3 read that decodes the
// same rows' payloads.

#include "cache/lists/cached_client_lists.h"
#include "cache/lists/entity_query_memo.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"

#include "plain_entity_read.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

constexpr int kClients = 50000;
constexpr int kRentals = 10000;

struct SeededCache {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;

    SeededCache() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            for (int i = 0; i < kClients; ++i) {
                const std::string n = std::to_string(i);
                store->upsertEntityCacheRow(db, std::nullopt, "cl-" + n, "clients",
                                            nurv::Json{{"full_name", "Клиентов Клиент " + n},
                                                       {"phone", "+7916" + std::string(7 - n.size(), '0') + n},
                                                       {"balance", i % 500},
                                                       {"bonus_balance", i % 70},
                                                       {"club_card", i % 3 == 0},
                                                       {"email", "client" + n + "@example.org"},
                                                       {"address", "ул. Береговая, д. " + std::to_string(i % 90)},
                                                       {"document_number", "45 0" + n},
                                                       {"registration_point_id", "p" + std::to_string(i % 4)},
                                                       {"referral_source", "знакомые"},
                                                       {"created_at", "2025-04-01T09:00:00Z"},
                                                       {"updated_at", "2026-04-01T09:00:00Z"}},
                                            std::nullopt);
            }
            for (int i = 0; i < kRentals; ++i) {
                const std::string n = std::to_string(i);
                store->upsertEntityCacheRow(db, std::nullopt, "rn-" + n, "rentals",
                                            nurv::Json{{"client_id", "cl-" + std::to_string(i % kClients)},
                                                       {"status", "closed"},
                                                       {"point_id", "p" + std::to_string(i % 4)},
                                                       {"bike_id", "b" + std::to_string(i % 800)},
                                                       {"employee_id", "e" + std::to_string(i % 30)},
                                                       {"tariff_id", "t" + std::to_string(i % 12)},
                                                       {"start_time", "2026-05-01T10:00:00Z"},
                                                       {"planned_end_time", "2026-05-01T18:00:00Z"},
                                                       {"deposit", 3000},
                                                       {"total_amount", 700 + i % 300},
                                                       {"created_at", "2026-05-01T09:55:00Z"},
                                                       {"updated_at", "2026-05-01T18:05:00Z"}},
                                            std::nullopt);
            }
        });
    }

    std::string databaseFile() const { return database->open()->path().string(); }
};

SeededCache& cache() {
    static SeededCache seeded;
    return seeded;
}

void clientListOurs(benchmark::State& state) {
    SeededCache& seeded = cache();
    for (auto _ : state) {
        auto clients = nurv::listCachedClients(*seeded.store, nurv::Clock::system(), kClients);
        benchmark::DoNotOptimize(clients);
    }
    state.SetItemsProcessed(state.iterations() * kClients);
}

void clientListRaw(benchmark::State& state) {
    const std::string file = cache().databaseFile();
    for (auto _ : state) benchmark::DoNotOptimize(nurv::bench::plainEntityRead(file, "clients"));
    state.SetItemsProcessed(state.iterations() * kClients);
}

void rentalRowsOurs(benchmark::State& state) {
    SeededCache& seeded = cache();
    for (auto _ : state) {
        nurv::EntityQueryMemo memo(*seeded.store);
        benchmark::DoNotOptimize(memo.memoizedEntityQuery("rentals", std::nullopt));
    }
    state.SetItemsProcessed(state.iterations() * kRentals);
}

void rentalRowsRaw(benchmark::State& state) {
    const std::string file = cache().databaseFile();
    for (auto _ : state) benchmark::DoNotOptimize(nurv::bench::plainEntityRead(file, "rentals"));
    state.SetItemsProcessed(state.iterations() * kRentals);
}

}  // namespace

// Five runs of each side, compared by their medians: a side slower than
// benchmark's minimum time is otherwise timed by its first run alone, on
// fresh memory that faults in page by page, while the faster side is timed
// on repeats; and the machine the benchmarks run on is shared.
BENCHMARK(clientListOurs)->Name("ClientList50000/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(clientListRaw)->Name("ClientList50000/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rentalRowsOurs)->Name("RentalRows10000/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rentalRowsRaw)->Name("RentalRows10000/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
