// The reads of the rental screens at three season sizes (60000, 160000 and
// 400000 rentals with an item each, 40000 + rentals / 24 clients, 40
// running rentals, four points and 800 bikes), each beside the plain
// statements that give the same rows, so that a cost that follows the
// season where the rows shown do not shows as a slope (the reporter prints
// each side's growth per 1 000 rentals).
//
// ClosedRentalsPage: a page of the closed rentals of all points as the next
// history page reads it (a fresh pass: loadTerminalRentalTimelinePage), the
// 50 rentals with their items and clients; the plain side reads the 50
// newest closed rentals on the timeline index, their items by parent and
// their clients by id.
// RunningRentals: the running rentals with their items and clients
// (loadAllOpenRentalsWithTheirItems); the plain side reads the open ones on
// the same index.
// PointSwitch: the rentals section shown at one point switched to another
// before the scope pass (KeptPointRentals reads the point it is switched
// to), each round to the other of two points; the plain side reads the
// point's running rentals and its 50 newest closed ones on the same index,
// their items by parent and their clients by id.
// Before the timing each pair is checked to give the same rentals with the
// same client names.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/kept_point_rentals.h"
#include "cache/lists/rental_timelines.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"
#include "raw_statement.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kGrowthRunning = 40;
constexpr int kGrowthBikes = 800;
constexpr int kGrowthPoints = 4;

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The i-th rental's start: one after another over the season's minutes.
std::string growthInstant(int i) {
    const int minutes = i / 4;
    return "2026-" + twoDigits(4 + minutes / (60 * 24 * 30) % 6) + "-" + twoDigits(1 + minutes / (60 * 24) % 28) + "T" +
           twoDigits(minutes / 60 % 24) + ":" + twoDigits(minutes % 60) + ":00Z";
}

struct GrowthSeason {
    int rentals = 0;
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    sqlite3* raw = nullptr;

    explicit GrowthSeason(int rentalCount) : rentals(rentalCount) {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        const int clients = 40000 + rentals / 24;
        store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, const std::string& changedAt,
                                 nurv::Json payload) {
                payload["id"] = id;
                store->upsertEntityCacheRow(db, changedAt, id, type, payload, std::nullopt);
            };
            for (int p = 0; p < kGrowthPoints; ++p)
                put("rental_points", "p" + std::to_string(p), "2026-04-01T09:00:00Z",
                    {{"name", "Точка " + std::to_string(p)}});
            for (int b = 0; b < kGrowthBikes; ++b) {
                put("bikes", "b" + std::to_string(b), "2026-04-01T09:00:00Z",
                    {{"name", "Велосипед " + std::to_string(b)},
                     {"category", "adult"},
                     {"status", "Available"},
                     {"point_id", "p" + std::to_string(b % kGrowthPoints)},
                     {"price", 350}});
            }
            for (int c = 0; c < clients; ++c) {
                const std::string n = std::to_string(c);
                put("clients", "cl-" + n, "2026-04-01T09:00:00Z",
                    {{"full_name", "Клиентов Клиент " + n},
                     {"phone", "+7916" + std::string(7 - n.size(), '0') + n},
                     {"document_number", "45 0" + n}});
            }
            for (int i = 0; i < rentals; ++i) {
                const std::string id = "rn-" + std::to_string(i);
                const bool running = i >= rentals - kGrowthRunning;
                const std::string start = growthInstant(i);
                put("rentals", id, start,
                    {{"client_id", "cl-" + std::to_string(i * 7 % clients)},
                     {"status", running ? "active" : "closed"},
                     {"point_id", "p" + std::to_string(i % kGrowthPoints)},
                     {"tariff_type", "hourly"},
                     {"start_time", start},
                     {"planned_end_time", start},
                     {"deposit", 3000},
                     {"total_amount", 700 + i % 300},
                     {"created_at", start}});
                put("rental_items", id + "-0", start,
                    {{"rental_id", id},
                     {"bike_id", "b" + std::to_string(i % kGrowthBikes)},
                     {"price", 700 + i % 300},
                     {"status", running ? "active" : "returned"}});
            }
        });
        // The projections the timeline reads fill once, as at the first open.
        nurv::EntityCacheListReader reader(*store);
        static_cast<void>(nurv::loadTerminalRentalTimelinePage(reader, std::nullopt, nullptr));
        sqlite3_open_v2(database->filePath()->string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    }
    ~GrowthSeason() { sqlite3_close(raw); }
};

// One season at a time: the next size's replaces the last one's file.
GrowthSeason& seasonOf(int rentals) {
    static std::unique_ptr<GrowthSeason> season;
    if (!season || season->rentals != rentals) {
        season.reset();
        season = std::make_unique<GrowthSeason>(rentals);
    }
    return *season;
}

// Each rental's id with its client's name, in id order: what both sides
// must give.
using NamedRentals = std::map<std::string, std::string>;

NamedRentals namedRentals(const std::vector<nurv::RentalRecord>& records) {
    NamedRentals named;
    for (const nurv::RentalRecord& record : records) named[record.group_id.value_or("")] = record.client_name;
    return named;
}

std::string describe(const NamedRentals& named) {
    std::string text = std::to_string(named.size()) + " rentals";
    for (const auto& [rental, client] : named) text += "; " + rental + " " + client;
    return text;
}

// The plain statements: the rentals of the lifecycle on the timeline index
// (the newest `limit`), their items by parent, their clients by id.
struct PlainRentals {
    std::vector<std::string> rentals;
    std::vector<std::string> clientIds;
    std::vector<std::string> items;
    NamedRentals named;
};

// With a point id, only that point's rentals.
PlainRentals plainRentalsOf(sqlite3* db, const char* lifecycle, int limit, const char* pointId = nullptr) {
    PlainRentals read;
    {
        nurv::bench::RawStatement rows(
            db, std::string("SELECT entity_id, json_extract(payload_json, '$.client_id') FROM "
                            "next_entity_cache WHERE entity_type = 'rentals' AND operation <> 'delete' AND "
                            "lifecycle_key = ? ") +
                    (pointId != nullptr ? "AND json_extract(payload_json, '$.point_id') = ? " : "") +
                    "ORDER BY timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC "
                    "LIMIT ?");
        rows.text(1, lifecycle);
        if (pointId != nullptr) rows.text(2, pointId);
        sqlite3_bind_int(rows.stmt, pointId != nullptr ? 3 : 2, limit);
        while (sqlite3_step(rows.stmt) == SQLITE_ROW) {
            read.rentals.push_back(rows.column(0));
            read.clientIds.push_back(rows.column(1));
        }
    }
    {
        nurv::bench::RawStatement items(db,
                                        "SELECT entity_id FROM next_entity_cache WHERE entity_type = 'rental_items' "
                                        "AND parent_id = ? AND operation <> 'delete'");
        for (const std::string& rental : read.rentals) {
            items.text(1, rental);
            while (sqlite3_step(items.stmt) == SQLITE_ROW) read.items.push_back(items.column(0));
            sqlite3_reset(items.stmt);
        }
    }
    nurv::bench::RawStatement client(db,
                                     "SELECT json_extract(payload_json, '$.full_name') FROM next_entity_cache WHERE "
                                     "entity_type = 'clients' AND entity_id = ? AND operation <> 'delete'");
    for (std::size_t i = 0; i < read.rentals.size(); ++i) {
        client.text(1, read.clientIds[i]);
        std::string name;
        if (sqlite3_step(client.stmt) == SQLITE_ROW) name = client.column(0);
        sqlite3_reset(client.stmt);
        read.named[read.rentals[i]] = name;
    }
    return read;
}

std::vector<nurv::RentalRecord> closedPageOurs(GrowthSeason& season) {
    nurv::EntityCacheListReader reader(*season.store);
    nurv::EntityQueryMemo memo = reader.newMemo();
    return nurv::loadTerminalRentalTimelinePage(reader, std::nullopt, &memo).items;
}

std::vector<nurv::RentalRecord> runningOurs(GrowthSeason& season) {
    nurv::EntityCacheListReader reader(*season.store);
    nurv::EntityQueryMemo memo = reader.newMemo();
    return nurv::loadAllOpenRentalsWithTheirItems(reader, &memo);
}

// The two points a switch goes between, one after the other.
const char* const kSwitchPointIds[] = {"p0", "p1"};

// The list the switch hands the screen, shared with the kept reader.
nurv::KeptPointRentals::Rentals switchOurs(GrowthSeason& season, int round) {
    static nurv::KeptPointRentals kept;
    nurv::EntityCacheListReader reader(*season.store);
    const int at = round % 2;
    const nurv::RentalPoint point{0, "Точка " + std::to_string(at), std::string(kSwitchPointIds[at])};
    return kept.rentalsOf(reader, point);
}

NamedRentals switchPlain(sqlite3* db, int round) {
    const char* point = kSwitchPointIds[round % 2];
    NamedRentals named = plainRentalsOf(db, "open", 1000, point).named;
    named.merge(plainRentalsOf(db, "terminal", 50, point).named);
    return named;
}

using OursRead = std::vector<nurv::RentalRecord> (*)(GrowthSeason&, int round);
using OursList = nurv::KeptPointRentals::Rentals (*)(GrowthSeason&, int round);
using PlainRead = NamedRentals (*)(sqlite3*, int round);

// Ours gives a list of its own (`ours`) or one shared with a kept reader
// (`oursList`, timed without a copy).
struct GrowthPair {
    OursRead ours;
    PlainRead plain;
    OursList oursList = nullptr;
};

const GrowthPair kClosedPage{[](GrowthSeason& season, int) { return closedPageOurs(season); },
                             [](sqlite3* db, int) { return plainRentalsOf(db, "terminal", 50).named; }};
const GrowthPair kRunning{[](GrowthSeason& season, int) { return runningOurs(season); },
                          [](sqlite3* db, int) { return plainRentalsOf(db, "open", 1000).named; }};
const GrowthPair kPointSwitch{nullptr, &switchPlain, &switchOurs};

bool pairDiffers(benchmark::State& state, GrowthSeason& season, const GrowthPair& pair) {
    for (int round = 0; round < 2; ++round) {
        const std::vector<nurv::RentalRecord> ours =
            pair.oursList != nullptr ? pair.oursList(season, round)->copied() : pair.ours(season, round);
        if (nurv::bench::sidesDiffer(state, "rentals and their clients", describe(namedRentals(ours)),
                                     describe(pair.plain(season.raw, round)))) {
            return true;
        }
    }
    return false;
}

void growthOurs(benchmark::State& state, const GrowthPair* pair) {
    GrowthSeason& season = seasonOf(static_cast<int>(state.range(0)));
    if (pairDiffers(state, season, *pair)) return;
    int round = 0;
    for (auto _ : state) {
        if (pair->oursList != nullptr) {
            benchmark::DoNotOptimize(pair->oursList(season, round++));
        } else {
            benchmark::DoNotOptimize(pair->ours(season, round++));
        }
    }
}

void growthRaw(benchmark::State& state, const GrowthPair* pair) {
    GrowthSeason& season = seasonOf(static_cast<int>(state.range(0)));
    if (pairDiffers(state, season, *pair)) return;
    int round = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pair->plain(season.raw, round++));
}

}  // namespace

int main(int argc, char** argv) {
    // By season size, so that each season is written once: the pairs are
    // named "<work>@<rentals>/<side>" for the reporter's slopes.
    for (const int rentals : {60000, 160000, 400000}) {
        const std::string size = "@" + std::to_string(rentals);
        for (const auto& [work, pair] :
             {std::pair{"ClosedRentalsPage", &kClosedPage}, std::pair{"RunningRentals", &kRunning},
              std::pair{"PointSwitch", &kPointSwitch}}) {
            benchmark::RegisterBenchmark((work + size + "/ours").c_str(), growthOurs, pair)
                ->Arg(rentals)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5);
            benchmark::RegisterBenchmark((work + size + "/raw").c_str(), growthRaw, pair)
                ->Arg(rentals)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5);
        }
    }
    return nurv::bench::runWithRatios(argc, argv);
}
