// The fleet's category options and the active units of one category over
// 10000 cached bikes: both read every bike row of the entity cache. Each
// beside a plain sqlite3 SELECT over the same file that leaves the JSON
// work to SQLite.

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "rentals/tariffs/fleet_category_options.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBikes = 10000;
constexpr const char* kCachedAt = "2026-01-01T00:00:00.000Z";
// Bike i gets entry i % 5, so each category holds 2000 of the 10000 bikes. The modulus in
// bikePayload and the checks for five options repeat the length of this list and have to change
// with it.
const char* const kCategories[] = {"adult", "child", "sup", "ic_0123456789abcdef0123456789abcdef", "electro"};

// The number is not padded, so as text b10 sorts before b2. The comparison of ids in
// activeBikesRaw sorts both lists the same way, so this does not matter there.
std::string bikeId(int i) {
    std::string id = "b";
    id += std::to_string(i);
    return id;
}

// The remainders mix the cases that matter to the queries. Bike 10 is an available adult bike with
// number 9990, bike 45 an available adult one without a number, and bike 85 an adult one that is
// written off. Of the 2000 adult bikes 118 are written off, which leaves 1882 active units.
nurv::Json bikePayload(int i) {
    const char* category = kCategories[i % 5];
    nurv::Json payload = {{"id", bikeId(i)},
                          {"name", "Велосипед " + std::to_string(i)},
                          {"category", category},
                          {"category_name", std::string("Категория ") + category},
                          {"status", i % 17 == 0 ? "written_off" : "available"},
                          {"point_id", "p" + std::to_string(i % 4)}};
    // Numbers fall as the index rises, so ordering by number reverses the order in which the bikes
    // were written and the sort has real work to do. Every ninth bike has no such field at all.
    if (i % 9 != 0) payload["inventory_number"] = kBikes - i;
    return payload;
}

struct Fixture {
    // Declared first and so destroyed last, after the store and the database that keep files in
    // it.
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        // All the bikes go into one transaction, which saves a commit for each row.
        store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            nurv::EntityCacheWriteOptions options;
            options.analyticsUpdate = false;
            for (int i = 0; i < kBikes; ++i)
                store->writeEntityCacheRecord(db, kCachedAt, bikeId(i), "bikes", "upsert", bikePayload(i), options);
        });
        // Moves the seeded rows from the write-ahead log into the database file and empties the
        // log, so the reads of both sides start from the same state.
        database->open()->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

// Built by whichever benchmark runs first and then shared. The benchmarks only read from it, so
// their order does not change the results.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void fleetOptionsOurs(benchmark::State& state) {
    Fixture& f = fixture();
    nurv::SqliteDatabase& db = *f.database->open();
    for (auto _ : state) {
        const std::vector<nurv::IdTitleOption> options = nurv::loadFleetCategoryOptions(db);
        if (options.size() != 5) state.SkipWithError("not five categories");
        benchmark::DoNotOptimize(options);
    }
    // Items are the bikes held in the cache, not the five options returned, so the rate tells how
    // fast rows are gone through.
    state.SetItemsProcessed(state.iterations() * kBikes);
}

// Counts per category code and name with SQLite's JSON functions.
void fleetOptionsRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(fixture().path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT json_extract(payload_json, '$.category') AS code, "
                       "json_extract(payload_json, '$.category_name') AS name, COUNT(*) FROM next_entity_cache "
                       "WHERE entity_type = 'bikes' AND operation <> 'delete' GROUP BY code, name ORDER BY name",
                       -1, &stmt, nullptr);
    for (auto _ : state) {
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
            ++rows;
        }
        // Puts the statement back to its start, so the next iteration runs the whole query again
        // without preparing it anew.
        sqlite3_reset(stmt);
        if (rows != 5) state.SkipWithError("not five categories");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kBikes);
}

void activeBikesOurs(benchmark::State& state) {
    Fixture& f = fixture();
    nurv::SqliteDatabase& db = *f.database->open();
    for (auto _ : state) {
        const std::vector<nurv::ActiveCategoryBike> bikes = nurv::listActiveBikesInCategory(db, "adult");
        if (bikes.empty()) state.SkipWithError("no bikes");
        benchmark::DoNotOptimize(bikes);
    }
    state.SetItemsProcessed(state.iterations() * kBikes);
}

// The category's units that are not deleted, sold or written off, ordered
// by number; the run first checks that it reads the same units as ours.
void activeBikesRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(fixture().path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    // A missing deleted_at is extracted as NULL and keeps the unit. A missing status would drop
    // it, since NULL NOT IN (...) is not true, but each seeded bike has a status. The first sort
    // key is 0 for units with a number and 1 for those without, which puts the latter last.
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, json_extract(payload_json, '$.name'), "
                       "json_extract(payload_json, '$.inventory_number') AS number FROM next_entity_cache "
                       "WHERE entity_type = 'bikes' AND operation <> 'delete' "
                       "AND json_extract(payload_json, '$.category') = 'adult' "
                       "AND json_extract(payload_json, '$.deleted_at') IS NULL "
                       "AND json_extract(payload_json, '$.status') NOT IN ('sold', 'written_off') "
                       "ORDER BY number IS NULL, number",
                       -1, &stmt, nullptr);
    // The comparison runs once, before the timed loop. It uses the same prepared statement that is
    // timed later, so the query checked is the query measured.
    std::vector<std::string> peerIds;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        peerIds.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // The statement has been read to its end and must go back to its start before the timed loop.
    sqlite3_reset(stmt);
    std::vector<std::string> ourIds;
    for (const nurv::ActiveCategoryBike& bike : nurv::listActiveBikesInCategory(*fixture().database->open(), "adult"))
        ourIds.push_back(bike.id);
    // Both lists are sorted by id first, so the check covers which units are read and not the
    // order in which each side returns them.
    std::sort(peerIds.begin(), peerIds.end());
    std::sort(ourIds.begin(), ourIds.end());
    if (peerIds != ourIds) state.SkipWithError("the peer reads other units than ours");
    for (auto _ : state) {
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
            ++rows;
        }
        sqlite3_reset(stmt);
        if (rows == 0) state.SkipWithError("no bikes");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kBikes);
}

}  // namespace

BENCHMARK(fleetOptionsOurs)->Name("FleetCategoryOptions/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(fleetOptionsRaw)->Name("FleetCategoryOptions/raw")->Unit(benchmark::kMillisecond);
// Both sides of this pair read the adult category, whose name is written into the SQL on the raw
// side and passed as an argument on the other.
BENCHMARK(activeBikesOurs)->Name("ActiveBikesInCategory/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(activeBikesRaw)->Name("ActiveBikesInCategory/raw")->Unit(benchmark::kMillisecond);

// The Qt application object is created before the benchmarks start, so it is there when the shared
// fixture is first built.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
