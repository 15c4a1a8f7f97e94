// The employee and part lists of the entity cache over 10000 rows each (the
// point map, the account links, candidates, deduplication and the name
// order; the part merge per point, category and sku), beside a plain sqlite3
// read that decodes the same rows' payloads. The payloads hold what the
// server's texts hold: quotes in part names (26"), line breaks in notes, so
// that the JSON reader meets backslash escapes as it does on a real cache.
// The parts are checked to be as many on both sides before the timing. The
// employees are not compared: ours merges the fixture's duplicate employees
// (10000 rows, 9500 employees), which the plain read, the floor of the
// same rows decoded, leaves as they are.

#include "cache/lists/entity_cache_list_reader.h"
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

constexpr int kReferenceRows = 10000;
constexpr int kReferencePoints = 4;

// "p" + std::to_string(n) trips GCC 12's -Wrestrict false alarm here.
std::string prefixed(const char* prefix, int n) {
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

struct SeededReferenceCache {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;

    SeededReferenceCache() {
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
            for (int p = 0; p < kReferencePoints; ++p)
                put("rental_points", prefixed("p", p), {{"name", prefixed("Точка ", p)}});
            for (int i = 0; i < kReferenceRows; ++i) {
                const std::string n = std::to_string(i);
                const std::string point = prefixed("p", i % kReferencePoints);
                // One name in twenty repeats an earlier one: the list merges them.
                const std::string person = std::to_string(i % 20 == 19 ? i - 1 : i);
                put("employees", "e-" + n,
                    {{"name", "Сотрудников Иван " + person},
                     {"phone", "+7916" + std::string(7 - n.size(), '0') + n},
                     {"point_id", point},
                     {"point_ids", nurv::Json::array({point})},
                     {"address", "ул. Береговая, д. " + std::to_string(i % 90)},
                     {"notes", i % 3 == 0 ? "мастер\nстаж \"5 лет\"" : "кассир"},
                     {"salary_per_shift", 2500},
                     {"repair_percent", 10},
                     {"parts_percent", 5},
                     {"created_at", "2025-04-01T09:00:00Z"}});
                put("parts", "pa-" + n,
                    {{"name", "Камера 26\" x 1.95 №" + n},
                     {"sku", "TB-" + n},
                     {"category", i % 2 == 0 ? "шины" : "камеры"},
                     {"description", "бутил\nниппель AV"},
                     {"point_id", point},
                     {"qty", i % 40},
                     {"price", 450 + i % 300},
                     {"purchase_price", 300},
                     {"created_at", "2025-04-01T09:00:00Z"}});
            }
        });
    }

    std::string databaseFile() const { return database->open()->path().string(); }
};

SeededReferenceCache& referenceCache() {
    static SeededReferenceCache seeded;
    return seeded;
}

// Both sides give a record for each part row: the fixture's parts are
// distinct.
bool partsDiffer(benchmark::State& state) {
    SeededReferenceCache& seeded = referenceCache();
    const nurv::EntityCacheListReader reader(*seeded.store);
    nurv::EntityQueryMemo memo(*seeded.store);
    return nurv::bench::sidesDiffer(
        state, "parts listed", static_cast<long long>(reader.listCachedParts(std::nullopt, &memo).size()),
        static_cast<long long>(nurv::bench::plainEntityRead(seeded.databaseFile(), "parts")));
}

void employeeListOurs(benchmark::State& state) {
    SeededReferenceCache& seeded = referenceCache();
    const nurv::EntityCacheListReader reader(*seeded.store);
    for (auto _ : state) {
        nurv::EntityQueryMemo memo(*seeded.store);
        benchmark::DoNotOptimize(reader.listCachedEmployees(memo));
    }
    state.SetItemsProcessed(state.iterations() * kReferenceRows);
}

void employeeListRaw(benchmark::State& state) {
    const std::string file = referenceCache().databaseFile();
    for (auto _ : state) benchmark::DoNotOptimize(nurv::bench::plainEntityRead(file, "employees"));
    state.SetItemsProcessed(state.iterations() * kReferenceRows);
}

void partListOurs(benchmark::State& state) {
    if (partsDiffer(state)) return;
    SeededReferenceCache& seeded = referenceCache();
    const nurv::EntityCacheListReader reader(*seeded.store);
    for (auto _ : state) {
        nurv::EntityQueryMemo memo(*seeded.store);
        benchmark::DoNotOptimize(reader.listCachedParts(std::nullopt, &memo));
    }
    state.SetItemsProcessed(state.iterations() * kReferenceRows);
}

void partListRaw(benchmark::State& state) {
    if (partsDiffer(state)) return;
    const std::string file = referenceCache().databaseFile();
    for (auto _ : state) benchmark::DoNotOptimize(nurv::bench::plainEntityRead(file, "parts"));
    state.SetItemsProcessed(state.iterations() * kReferenceRows);
}

}  // namespace

// Five runs of each side, compared by their medians (see list_reader_bench).
BENCHMARK(employeeListOurs)->Name("EmployeeList10000/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(employeeListRaw)->Name("EmployeeList10000/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(partListOurs)->Name("PartList10000/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(partListRaw)->Name("PartList10000/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
