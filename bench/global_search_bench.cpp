// Search as you type over 50000 clients: the clients list's search index and
// the workspace search field, one keystroke at a time ("и", "ив", "иван",
// "+7 999"), each beside plain SQLite LIKE over the same rows. A keystroke
// must fit in one 16 ms frame; the reporter prints the ratios. The workspace
// search prepares the clients' texts once per change of the data: the
// keystroke right after a write pays that read, measured on its own.
// The same keystrokes over the current backend's entity cache: 50000 client
// entities and a few thousand bikes, parts, services and repairs, the legacy
// tables empty, beside plain SQLite LIKE over the payloads of the same rows;
// after a write of an old row's payload, and after an edit that makes a row
// the newest.
// The top bar end to end, as the shell calls it: 40000 client entities and
// the shell's list of running rentals, beside the local search alone; the
// keystroke must fit in one 16 ms frame. Its first keystroke, on a service
// that has not searched yet (as after a sign-in), is timed on its own.
// The two sides' results are not compared: the searches match each word of
// the query in any order among a row's search fields (digits against the
// normalised phone) and rank what they find, while LIKE keeps the rows
// holding the query as one string; the plain side is the floor of one scan
// of the same rows, not the same result.

#include "cache/records/client_record.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "core/search/list_search_index.h"
#include "shell/frame/top_bar_search.h"
#include "shell/search/client_search_filter.h"
#include "shell/search/local_search_service.h"
#include "shell/search/workspace_search.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kClients = 50000;
const std::array<const char*, 4> kKeystrokes = {"и", "ив", "иван", "+7 999"};
const std::array<const char*, 8> kLastNames = {"Иванов",   "Петров",    "Сидоров", "Смирнова",
                                               "Кузнецов", "Иванченко", "Орлова",  "Белов"};
const std::array<const char*, 6> kFirstNames = {"Иван", "Анна", "Пётр", "Мария", "Олег", "Дарья"};

std::string phoneOf(int i) {
    const std::string n = std::to_string(i);
    return "+7 " + std::string(i % 2 == 0 ? "999" : "916") + " " + std::string(7 - n.size(), '0') + n;
}

struct SeededClients {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::UiPreferenceStore> preferences;
    std::unique_ptr<nurv::LocalSearchService> service;
    std::vector<nurv::ClientRecord> clients;
    std::unique_ptr<nurv::ListSearchIndex<nurv::ClientRecord>> index;

    SeededClients() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        auto db = database->open();
        db->transaction([&] {
            for (int i = 0; i < kClients; ++i) {
                nurv::ClientRecord client;
                client.id = i + 1;
                client.last_name = kLastNames[static_cast<std::size_t>(i) % kLastNames.size()];
                client.first_name = kFirstNames[static_cast<std::size_t>(i / 8) % kFirstNames.size()];
                client.phone = phoneOf(i);
                client.phone_normalized = "+7" + client.phone.substr(3, 3) + client.phone.substr(7);
                client.address = "ул. Береговая, д. " + std::to_string(i % 90);
                db->execute(
                    "INSERT INTO clients (id, last_name, first_name, middle_name, phone, phone_normalized, address, "
                    "cached_at) VALUES (?, ?, ?, '', ?, ?, ?, 'now')",
                    {client.id, client.last_name, client.first_name, client.phone, client.phone_normalized,
                     *client.address});
                clients.push_back(std::move(client));
            }
        });
        preferences = std::make_unique<nurv::UiPreferenceStore>(*database);
        service =
            std::make_unique<nurv::LocalSearchService>(std::make_unique<nurv::MainDatabase>(location), *preferences);
        index = std::make_unique<nurv::ListSearchIndex<nurv::ClientRecord>>(clients, &nurv::clientSearchFields);
    }

    std::string databaseFile() const { return database->open()->path().string(); }
};

SeededClients& seeded() {
    static SeededClients clients;
    return clients;
}

constexpr int kBikes = 3000;
constexpr int kParts = 3000;
constexpr int kServices = 400;
constexpr int kRepairs = 3000;
const std::array<const char*, 5> kEntityTypes = {"clients", "bikes", "parts", "services", "repairs"};

std::string changedAtOf(int i) {
    // Distinct times, newest last: the search reads the newest first.
    return "2026-05-" + std::to_string(1 + i / 86400 % 28) + "T" + std::to_string(10 + i / 3600 % 24) + ":" +
           std::to_string(10 + i / 60 % 60) + ":" + std::to_string(10 + i % 60) + "Z";
}

nurv::Json clientPayload(int i) {
    const std::string n = std::to_string(i);
    return nurv::Json{{"id", "cl-" + n},
                      {"full_name", std::string(kLastNames[static_cast<std::size_t>(i) % kLastNames.size()]) + " " +
                                        kFirstNames[static_cast<std::size_t>(i / 8) % kFirstNames.size()]},
                      {"phone", phoneOf(i)},
                      {"balance", i % 500},
                      {"bonus_balance", i % 70},
                      {"club_card", i % 3 == 0},
                      {"email", "client" + n + "@example.org"},
                      {"address", "ул. Береговая, д. " + std::to_string(i % 90)},
                      {"document_number", "45 0" + n},
                      {"comment", i % 5 == 0 ? nurv::Json(nullptr) : nurv::Json("постоянный")},
                      {"referral_source", "знакомые"},
                      {"created_at", "2025-04-01T09:00:00Z"},
                      {"updated_at", "2026-04-01T09:00:00Z"}};
}

nurv::Json entityPayload(const std::string& type, int i) {
    const std::string n = std::to_string(i);
    if (type == "bikes") {
        return nurv::Json{{"id", "b-" + n},
                          {"name", "Forward Sporting " + n},
                          {"category", "city"},
                          {"category_name", "Городские"},
                          {"serial_number", "SN" + n},
                          {"inventory_number", "INV-" + n},
                          {"qr_code", "QR" + n},
                          {"size", i % 2 == 0 ? "M" : "L"},
                          {"point_name", "Набережная"},
                          {"status", i % 3 == 0 ? "rented" : "free"}};
    }
    if (type == "parts") {
        return nurv::Json{{"id", "p-" + n},        {"name", "Камера 26x" + n},           {"sku", "TB-" + n},
                          {"category", "шины"},    {"description", "бутил, ниппель AV"}, {"qty", i % 40},
                          {"price", 450 + i % 300}};
    }
    if (type == "services") {
        return nurv::Json{{"id", "s-" + n},
                          {"name", "Настройка переключателя " + n},
                          {"category", "Трансмиссия"},
                          {"description", "задний и передний"},
                          {"price", 600 + i % 10 * 100}};
    }
    return nurv::Json{{"id", "r-" + n},
                      {"client_name", "Клиентов " + n},
                      {"client_phone", "+7 916 555" + n},
                      {"bike_description", "Stels Navigator"},
                      {"problem_description", "скрипит каретка"},
                      {"work_description", "замена каретки"},
                      {"status", i % 2 == 0 ? "in_progress" : "ready"}};
}

struct SeededEntities {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::UiPreferenceStore> preferences;
    std::unique_ptr<nurv::LocalSearchService> service;

    SeededEntities() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        auto db = database->open();
        const auto insert = [&db](const std::string& type, int i, const nurv::Json& payload) {
            db->execute(
                "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, changed_at, cached_at) VALUES "
                "(?, ?, ?, ?, 'now')",
                {type, payload["id"], payload.dump(), changedAtOf(i)});
        };
        db->transaction([&] {
            for (int i = 0; i < kClients; ++i) insert("clients", i, clientPayload(i));
            for (const auto& [type, count] : std::array<std::pair<const char*, int>, 4>{
                     {{"bikes", kBikes}, {"parts", kParts}, {"services", kServices}, {"repairs", kRepairs}}}) {
                for (int i = 0; i < count; ++i) insert(type, i, entityPayload(type, i));
            }
        });
        preferences = std::make_unique<nurv::UiPreferenceStore>(*database);
        service =
            std::make_unique<nurv::LocalSearchService>(std::make_unique<nurv::MainDatabase>(location), *preferences);
    }

    std::string databaseFile() const { return database->open()->path().string(); }
};

SeededEntities& seededEntities() {
    static SeededEntities entities;
    return entities;
}

constexpr int kTopBarClients = 40000;
constexpr int kTopBarRunningItems = 400;

// The workspace the top bar searches: client entities and bikes in the
// entity cache, and the shell's list of running rentals (one record per
// item, two items a rental).
struct SeededTopBar {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::UiPreferenceStore> preferences;
    std::unique_ptr<nurv::LocalSearchService> service;
    std::vector<nurv::RentalRecord> running;

    SeededTopBar() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        auto db = database->open();
        const auto insert = [&db](const std::string& type, int i, const nurv::Json& payload) {
            db->execute(
                "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, changed_at, cached_at) VALUES "
                "(?, ?, ?, ?, 'now')",
                {type, payload["id"], payload.dump(), changedAtOf(i)});
        };
        db->transaction([&] {
            for (int i = 0; i < kTopBarClients; ++i) insert("clients", i, clientPayload(i));
            for (int i = 0; i < kBikes; ++i) insert("bikes", i, entityPayload("bikes", i));
        });
        for (int i = 0; i < kTopBarRunningItems; ++i) {
            nurv::RentalRecord item;
            item.group_id = "rental-" + std::to_string(i / 2);
            item.client_name = std::string(kLastNames[static_cast<std::size_t>(i / 2) % kLastNames.size()]) + " " +
                               kFirstNames[static_cast<std::size_t>(i / 16) % kFirstNames.size()];
            item.client_phone = phoneOf(i / 2);
            item.inventory_name = "Forward Sporting " + std::to_string(i);
            running.push_back(std::move(item));
        }
        preferences = std::make_unique<nurv::UiPreferenceStore>(*database);
        service = freshService();
    }

    // A search service that has not searched yet, as after a sign-in.
    std::unique_ptr<nurv::LocalSearchService> freshService() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        return std::make_unique<nurv::LocalSearchService>(std::make_unique<nurv::MainDatabase>(location), *preferences);
    }
};

SeededTopBar& seededTopBar() {
    static SeededTopBar topBar;
    return topBar;
}

// Plain SQLite over the entity cache: per kind, the newest rows whose payload
// text holds the query, at most 4.
std::size_t rawEntityLike(const std::string& file, const std::string& query) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = ?1 AND operation <> "
                       "'delete' AND payload_json LIKE ?2 ORDER BY changed_at DESC, cached_at DESC LIMIT 4",
                       -1, &stmt, nullptr);
    const std::string pattern = "%" + query + "%";
    std::size_t count = 0;
    for (const char* type : kEntityTypes) {
        sqlite3_bind_text(stmt, 1, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, pattern.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) ++count;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// Plain SQLite: the same rows through LIKE on names and phones, with an
// optional row limit (the workspace search stops at 4 clients).
std::size_t rawLike(const std::string& file, const std::string& query, int limit) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql =
        "SELECT id, last_name, first_name, phone FROM clients WHERE last_name LIKE ?1 OR first_name LIKE ?1 OR "
        "middle_name LIKE ?1 OR phone LIKE ?1 ORDER BY last_name, first_name, id LIMIT " +
        std::to_string(limit);
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    const std::string pattern = "%" + query + "%";
    sqlite3_bind_text(stmt, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    std::size_t count = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) ++count;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

template <typename T>
T runToEnd(QCoro::Task<T> task) {
    std::optional<T> result;
    auto driver = [](QCoro::Task<T> inner, std::optional<T>* out) -> QCoro::Task<void> {
        out->emplace(co_await std::move(inner));
    }(std::move(task), &result);
    while (!result) QCoreApplication::processEvents();
    return std::move(*result);
}

void listIndexOurs(benchmark::State& state, std::string query) {
    SeededClients& clients = seeded();
    for (auto _ : state) benchmark::DoNotOptimize(nurv::searchListIndex(*clients.index, query));
}

void listIndexRaw(benchmark::State& state, std::string query) {
    const std::string file = seeded().databaseFile();
    for (auto _ : state) benchmark::DoNotOptimize(rawLike(file, query, kClients));
}

// The workspace search per keystroke; `write`, when given, runs untimed
// before every keystroke, so that the search reads its rows again.
void typeKeystrokes(benchmark::State& state, nurv::LocalSearchService& service, const std::string& query,
                    const std::function<void(int)>& write = {}) {
    const std::vector<nurv::RentalRecord> rentals;
    int writes = 0;
    for (auto _ : state) {
        if (write) {
            state.PauseTiming();
            write(++writes);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(runToEnd(nurv::searchWorkspace(rentals, nurv::rentalGroupIdentifier, service, query)));
    }
}

void workspaceOurs(benchmark::State& state, std::string query) { typeKeystrokes(state, *seeded().service, query); }

void workspaceAfterWriteOurs(benchmark::State& state, std::string query) {
    const std::shared_ptr<nurv::SqliteDatabase> db = seeded().database->open();
    typeKeystrokes(state, *seeded().service, query, [&db](int write) {
        db->execute("UPDATE clients SET address = ? WHERE id = 1", {"ул. Береговая, д. " + std::to_string(write)});
    });
}

void workspaceRaw(benchmark::State& state, std::string query) {
    const std::string file = seeded().databaseFile();
    for (auto _ : state) benchmark::DoNotOptimize(rawLike(file, query, 4));
}

void entitiesOurs(benchmark::State& state, std::string query) {
    typeKeystrokes(state, *seededEntities().service, query);
}

// A client entity written before every keystroke.
void entitiesAfterWriteOurs(benchmark::State& state, std::string query) {
    const std::shared_ptr<nurv::SqliteDatabase> db = seededEntities().database->open();
    typeKeystrokes(state, *seededEntities().service, query, [&db](int write) {
        nurv::Json payload = clientPayload(0);
        payload["address"] = "ул. Береговая, д. " + std::to_string(write);
        db->execute("UPDATE next_entity_cache SET payload_json = ? WHERE entity_type = 'clients' AND entity_id = ?",
                    {payload.dump(), payload["id"]});
    });
}

// A client entity changed before every keystroke, as an edit changes one:
// a new payload and time, so that the row becomes the kind's newest.
void entitiesAfterNewestWriteOurs(benchmark::State& state, std::string query) {
    const std::shared_ptr<nurv::SqliteDatabase> db = seededEntities().database->open();
    typeKeystrokes(state, *seededEntities().service, query, [&db](int write) {
        const int client = write * 7 % kClients;
        nurv::Json payload = clientPayload(client);
        payload["comment"] = "правка " + std::to_string(write);
        const std::string number = std::to_string(write);
        db->execute(
            "UPDATE next_entity_cache SET payload_json = ?, changed_at = ? WHERE entity_type = 'clients' AND "
            "entity_id = ?",
            {payload.dump(), "2026-07-01T" + std::string(9 - number.size(), '0') + number, payload["id"]});
    });
}

// The top bar per keystroke, end to end: the shell's rentals handed over,
// the local search, the results as the search field shows them.
void topBarOurs(benchmark::State& state, std::string query) {
    SeededTopBar& topBar = seededTopBar();
    for (auto _ : state) {
        benchmark::DoNotOptimize(runToEnd(nurv::searchTopBar(topBar.running, topBar.service.get(), query)));
    }
}

// The first keystroke of a service that has not searched yet: it prepares
// the clients' texts before it searches.
void topBarFirstOurs(benchmark::State& state, std::string query) {
    SeededTopBar& topBar = seededTopBar();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<nurv::LocalSearchService> fresh = topBar.freshService();
        state.ResumeTiming();
        benchmark::DoNotOptimize(runToEnd(nurv::searchTopBar(topBar.running, fresh.get(), query)));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

// The local search alone over the same data.
void topBarSearchAlone(benchmark::State& state, std::string query) {
    SeededTopBar& topBar = seededTopBar();
    for (auto _ : state) benchmark::DoNotOptimize(runToEnd(topBar.service->searchLocalCaches(query)));
}

void entitiesRaw(benchmark::State& state, std::string query) {
    const std::string file = seededEntities().databaseFile();
    for (auto _ : state) benchmark::DoNotOptimize(rawEntityLike(file, query));
}

// "<work> '<keystroke>'/ours|raw": the reporter pairs the two sides of each
// keystroke; times are milliseconds per keystroke.
void registerKeystrokes() {
    for (const char* keystroke : kKeystrokes) {
        const std::string typed = std::string(" '") + keystroke + "'";
        benchmark::RegisterBenchmark(("SearchListIndex50000" + typed + "/ours").c_str(), listIndexOurs, keystroke)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SearchListIndex50000" + typed + "/raw").c_str(), listIndexRaw, keystroke)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SearchWorkspace50000" + typed + "/ours").c_str(), workspaceOurs, keystroke)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SearchWorkspace50000" + typed + "/raw").c_str(), workspaceRaw, keystroke)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SearchWorkspaceEntities50000" + typed + "/ours").c_str(), entitiesOurs,
                                     keystroke)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SearchWorkspaceEntities50000" + typed + "/raw").c_str(), entitiesRaw, keystroke)
            ->Unit(benchmark::kMillisecond);
        // "raw" here is the local search alone: the ratio is what the shell adds.
        benchmark::RegisterBenchmark(("SearchTopBar40000" + typed + "/ours").c_str(), topBarOurs, keystroke)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SearchTopBar40000" + typed + "/raw").c_str(), topBarSearchAlone, keystroke)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((std::string("SearchTopBar40000FirstKeystroke '") + kKeystrokes[1] + "'").c_str(),
                                 topBarFirstOurs, kKeystrokes[1])
        ->Unit(benchmark::kMillisecond);
    const std::string afterWrite = std::string("SearchWorkspace50000AfterWrite '") + kKeystrokes[2] + "'";
    benchmark::RegisterBenchmark((afterWrite + "/ours").c_str(), workspaceAfterWriteOurs, kKeystrokes[2])
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((afterWrite + "/raw").c_str(), workspaceRaw, kKeystrokes[2])
        ->Unit(benchmark::kMillisecond);
    const std::string entitiesAfterWrite =
        std::string("SearchWorkspaceEntities50000AfterWrite '") + kKeystrokes[2] + "'";
    benchmark::RegisterBenchmark((entitiesAfterWrite + "/ours").c_str(), entitiesAfterWriteOurs, kKeystrokes[2])
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((entitiesAfterWrite + "/raw").c_str(), entitiesRaw, kKeystrokes[2])
        ->Unit(benchmark::kMillisecond);
    const std::string entitiesAfterNewestWrite =
        std::string("SearchWorkspaceEntities50000AfterNewestWrite '") + kKeystrokes[2] + "'";
    benchmark::RegisterBenchmark((entitiesAfterNewestWrite + "/ours").c_str(), entitiesAfterNewestWriteOurs,
                                 kKeystrokes[2])
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((entitiesAfterNewestWrite + "/raw").c_str(), entitiesRaw, kKeystrokes[2])
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerKeystrokes();
    return nurv::bench::runWithRatios(argc, argv);
}
