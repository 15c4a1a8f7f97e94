// The entity cache list reader over 50000 cached clients (the full client
// list: projection, one record per person, debts, order) beside a plain
// sqlite3 and JSON build of the same list, and the shared read of 10000
// cached rentals beside a plain sqlite3 read that decodes the same rows'
// payloads.

#include "cache/lists/cached_client_lists.h"
#include "cache/lists/entity_query_memo.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"

#include "plain_entity_read.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times two reads of one seeded cache, each beside a hand-written counterpart. The first benchmark
// to ask for the cache fills a temporary database, and the later ones reuse it. The ours sides
// read through the store object, while the raw sides take only the path of the database file and
// work from that. Seeding comes before the timed loops, so it is not part of the results. The two
// sides of a pair share their name up to the slash, and main hands all of them to runWithRatios.
constexpr int kClients = 50000;
// Fewer rentals than clients, so i % kClients in the seed is simply i, and rentals 0 to 9999 each
// point at a client of their own. With more rentals than clients the numbers would wrap round to
// client 0.
constexpr int kRentals = 10000;

// The order of the members matters: the store is built on the database, and the database on a
// place under dir. They are destroyed in reverse, so the store and the database are gone before
// QTemporaryDir removes the directory.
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
        // All 60000 upserts run inside this one call and through the db it passes in, so seeding
        // does not pay for a transaction per row.
        store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            for (int i = 0; i < kClients; ++i) {
                // The number also fills the phone: client 42 gets five zeros and so +79160000042.
                // Each client thus has eleven digits of its own, which the raw side's size check
                // relies on, since equal phones merge into one record. Numbers of more than seven
                // digits would make the unsigned 7 - n.size() wrap round to a huge length.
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
                // The remainders spread the rentals over small sets of ids: rental 801 gets point
                // p1, bike b1, employee e21, tariff t9 and an amount of 700 + 201 = 901.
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

    // Gives the raw sides the file that the store was seeded through, so that both sides meet the
    // same rows.
    std::string databaseFile() const { return database->open()->path().string(); }
};

// The static is built on the first call and lives until the program ends. The benchmark functions
// are entered many times, once for each trial and repetition, and without it each entry would seed
// again.
SeededCache& cache() {
    static SeededCache seeded;
    return seeded;
}

void clientListOurs(benchmark::State& state) {
    SeededCache& seeded = cache();
    for (auto _ : state) {
        auto clients = nurv::listCachedClients(*seeded.store, nurv::Clock::system(), kClients);
        // Nothing else reads the list, so this keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(clients);
    }
    // Counts clients rather than lists: 3 iterations give 150000 items, and the rate comes out as
    // clients per second.
    state.SetItemsProcessed(state.iterations() * kClients);
}

// The plain client list: the open debts' rows read, the clients' rows read
// and each payload parsed into a record, one record per phone (the later
// update, then the higher revision), sorted by name.
struct PlainClient {
    std::string id, name, phone, email, address, document, point, source, created, updated;
    std::int64_t balance = 0, bonus = 0, revision = 0;
    bool card = false;
};

// Reduces a phone to its digits, so that spelling does not split a person in two: "8 (916)
// 000-00-42" and "+79160000042" both give "phone:79160000042". A leading 8 becomes 7 only in a
// number of exactly eleven digits. A phone without digits gives an empty key, and the caller then
// has to find another.
std::string phoneKey(const std::string& phone) {
    std::string digits;
    for (char c : phone) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (digits.size() == 11 && digits[0] == '8') digits[0] = '7';
    return digits.empty() ? std::string() : "phone:" + digits;
}

std::vector<PlainClient> plainClientList(sqlite3* db) {
    // The seed writes no client_debts rows, so this costs the query itself and counts 0.
    std::size_t debts = 0;
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'client_debts' AND "
                           "operation <> 'delete'",
                           -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) ++debts;
        sqlite3_finalize(stmt);
    }
    benchmark::DoNotOptimize(debts);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, payload_json, revision FROM next_entity_cache WHERE entity_type = "
                       "'clients' AND operation <> 'delete' ORDER BY changed_at DESC, revision DESC, cached_at DESC",
                       -1, &stmt, nullptr);
    std::vector<PlainClient> clients;
    // Holds positions in clients, not pointers, because push_back may move the records.
    std::unordered_map<std::string, std::size_t> slotOfKey;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const nurv::Json payload =
            nurv::Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), nullptr, false);
        PlainClient client;
        // SQLite owns the column text and may free it at the next step, so the record keeps a
        // copy.
        client.id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        client.revision = sqlite3_column_int64(stmt, 2);
        // value() uses its second argument only when the key is missing; a key holding null
        // throws. The seed fills all the fields read here.
        client.name = payload.value("full_name", "");
        client.phone = payload.value("phone", "");
        client.email = payload.value("email", "");
        client.address = payload.value("address", "");
        client.document = payload.value("document_number", "");
        client.point = payload.value("registration_point_id", "");
        client.source = payload.value("referral_source", "");
        client.created = payload.value("created_at", "");
        client.updated = payload.value("updated_at", "");
        client.balance = payload.value("balance", std::int64_t{0});
        client.bonus = payload.value("bonus_balance", std::int64_t{0});
        client.card = payload.value("club_card", false);
        std::string key = phoneKey(client.phone);
        // Clients without a usable phone are keyed by id, so they stay separate instead of merging
        // under one empty key. The prefixes keep the two kinds of key apart.
        if (key.empty()) key = "id:" + client.id;
        // The size is taken before the push_back below, so it is the very position the new record
        // will get. If the key is already there, the map stays as it was and placed.first leads to
        // the earlier record.
        const auto placed = slotOfKey.try_emplace(std::move(key), clients.size());
        if (placed.second) {
            clients.push_back(std::move(client));
            continue;
        }
        PlainClient& chosen = clients[placed.first->second];
        // The times are compared as text, which follows time order only while they share one
        // format and zone, as the seeded ones do. The winner takes over the same slot, so the
        // positions in slotOfKey stay right.
        if (client.updated > chosen.updated ||
            (client.updated == chosen.updated && client.revision > chosen.revision)) {
            chosen = std::move(client);
        }
    }
    sqlite3_finalize(stmt);
    // Names are compared as bytes, so a name ending in 10 comes before one ending in 2. Equal
    // names keep the order in which the query first met them.
    std::stable_sort(clients.begin(), clients.end(),
                     [](const PlainClient& a, const PlainClient& b) { return a.name < b.name; });
    return clients;
}

void clientListRaw(benchmark::State& state) {
    const std::string file = cache().databaseFile();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        // Each iteration opens its own connection, so the time includes opening the file and
        // reading the schema, and SQLite's page cache starts empty.
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        const std::vector<PlainClient> clients = plainClientList(db);
        sqlite3_close(db);
        // The seeded phones all differ, so a full read merges nothing and must give 50000 records.
        // A shorter list would look fast, so it marks the run as failed.
        if (clients.size() != static_cast<std::size_t>(kClients)) state.SkipWithError("not every client was listed");
        benchmark::DoNotOptimize(clients.data());
    }
    state.SetItemsProcessed(state.iterations() * kClients);
}

void rentalRowsOurs(benchmark::State& state) {
    SeededCache& seeded = cache();
    for (auto _ : state) {
        // Built inside the loop, so that what this memo holds cannot answer the next iteration.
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
// Uses the same unit and number of repetitions as its partner, so the medians can be set side by
// side.
BENCHMARK(clientListRaw)->Name("ClientList50000/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rentalRowsOurs)->Name("RentalRows10000/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rentalRowsRaw)->Name("RentalRows10000/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
