// A first bootstrap of 200000 rows over eight tables into an empty entity
// cache, beside the same rows inserted with plain sqlite3 calls into an
// empty database of the same schema (indexes and triggers included).

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "sync/bootstrap/bootstrap_import.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The row counts in kTables must add up to this number. Both benchmarks also multiply it by their
// iterations for the items count, and bootstrapOurs expects it back from the import.
constexpr int kRows = 200000;
constexpr const char* kCachedAt = "2026-01-01T00:00:00.000Z";

// One table of the document: type is both its key there and the prefix of its row ids, and rows is
// how many payloads are made for it.
struct TableShare {
    const char* type;
    int rows;
};

// A season's shape: mostly clients and rentals, a fleet, a catalogue.
constexpr TableShare kTables[] = {{"clients", 120000}, {"rentals", 60000},  {"rental_items", 12000},
                                  {"bikes", 2000},     {"parts", 4500},     {"services", 1300},
                                  {"employees", 192},  {"rental_points", 8}};

// Pads the index to seven digits: ("clients", 12) gives clients-0000012. The longest type used
// here, rental_points, makes 21 characters, well within the buffer.
std::string rowId(const char* type, int i) {
    char id[48];
    std::snprintf(id, sizeof id, "%s-%07d", type, i);
    return id;
}

// Twelve members, as the server sends them.
nurv::Json rowPayload(const char* type, int i) {
    // Every value follows from type and index, which makes the document the same on each run.
    // Index 14, for example, gives point p6, status closed (14 is a multiple of 7), price 114 and
    // revision 3.
    return {{"id", rowId(type, i)},
            {"name", std::string("Запись ") + type + " " + std::to_string(i)},
            {"point_id", "p" + std::to_string(i % 8)},
            {"status", i % 7 == 0 ? "closed" : "active"},
            {"phone", "+7900" + std::to_string(1000000 + i)},
            {"client_id", "clients-" + std::to_string(i % 120000)},
            {"rental_id", "rentals-" + std::to_string(i % 60000)},
            {"price", 100 + i % 900},
            {"comment", "обычная запись для загрузки"},
            {"created_at", "2025-05-01T10:00:00Z"},
            {"updated_at", "2026-01-01T00:00:00Z"},
            {"revision", 1 + i % 3}};
}

const nurv::Json& bootstrapDocument() {
    // Built on the first call and kept for the whole process. Both benchmarks call it before their
    // loop, which keeps the making of the rows out of the timing and gives both sides the same
    // object.
    static const nurv::Json document = [] {
        nurv::Json tables = nurv::Json::object();
        int total = 0;
        for (const TableShare& table : kTables) {
            nurv::Json rows = nurv::Json::array();
            for (int i = 0; i < table.rows; ++i) rows.push_back(rowPayload(table.type, i));
            tables[table.type] = std::move(rows);
            total += table.rows;
        }
        // A change to kTables that breaks the total stops the run here, before a throughput can be
        // reported for a wrong number of rows.
        if (total != kRows) std::abort();
        return tables;
    }();
    return document;
}

// A fresh data folder whose main database has its full schema.
struct EmptyCache {
    // Members are destroyed in reverse order, so the order here matters: the store goes before the
    // database it was built on, and the folder is removed last, after both.
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;

    EmptyCache() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        // An empty transaction gets the schema in place while the clock is stopped. insertRaw
        // depends on it, as it creates no tables itself.
        store->runEntityCacheTransaction([](nurv::SqliteDatabase&) {});
    }
};

void bootstrapOurs(benchmark::State& state) {
    const nurv::Json& document = bootstrapDocument();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a new cache: in a used one the rows would already be there, and the
        // import would no longer be a first bootstrap.
        auto cache = std::make_unique<EmptyCache>();
        state.ResumeTiming();
        if (nurv::importBootstrapTables(*cache->store, document) != kRows) state.SkipWithError("rows missing");
        state.PauseTiming();
        // Tearing down the database and deleting its folder happen while the timing is paused.
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// One prepared INSERT per row of its payload, revision, point and time in
// one transaction: no comparison, protection or projection work.
bool insertRaw(sqlite3* db, const nurv::Json& document) {
    // Takes the write lock at once instead of at the first INSERT, and keeps all rows in one
    // transaction, which saves a commit per row.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
                       "point_id, cached_at) VALUES (?, ?, ?, 'upsert', ?, ?, ?)",
                       -1, &stmt, nullptr);
    for (const auto& [type, rows] : document.items()) {
        for (const nurv::Json& row : rows) {
            // Serialising the payload is part of the measured work, since a row has to become text
            // before it can be stored.
            const std::string text = row.dump();
            const std::string& id = row["id"].get_ref<const std::string&>();
            const std::string& point = row["point_id"].get_ref<const std::string&>();
            sqlite3_bind_text(stmt, 1, type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 4, row["revision"].get<std::int64_t>());
            sqlite3_bind_text(stmt, 5, point.c_str(), -1, SQLITE_TRANSIENT);
            // The constant lives as long as the program, so SQLite may keep the pointer; the texts
            // above are bound as transient, and SQLite copies them.
            sqlite3_bind_text(stmt, 6, kCachedAt, -1, SQLITE_STATIC);
            if (sqlite3_step(stmt) != SQLITE_DONE) return false;
            // A statement that has been stepped must be reset before new values can be bound to it
            // for the next row.
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void bootstrapRaw(benchmark::State& state) {
    const nurv::Json& document = bootstrapDocument();
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<EmptyCache>();
        // The plain side opens its own connection to the file that EmptyCache has just prepared,
        // while the cache's objects stay alive. The busy timeout makes it wait up to five seconds
        // for a lock instead of failing at once.
        const std::string path = cache->database->filePath()->string();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        state.ResumeTiming();
        if (!insertRaw(db, document)) state.SkipWithError("insert");
        state.PauseTiming();
        // The connection closes before the folder is deleted, because an open file can block its
        // removal on Windows.
        sqlite3_close(db);
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// Three fixed iterations for each side, as every one needs a new database; that makes 600000 rows
// a side.
BENCHMARK(bootstrapOurs)->Name("Bootstrap200000/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bootstrapRaw)->Name("Bootstrap200000/raw")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
