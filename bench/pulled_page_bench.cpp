// Pulled pages of 1000 changes applied through the change pull into an
// entity cache of 200000 rows while 5000 outbox events wait, beside the same
// rows written with plain sqlite3 calls on the same database file.

#include "cache/store/entity_cache_store.h"
#include "cache/store/outbox_event_record.h"
#include "core/database/main_database.h"
#include "sync/pull/change_pull.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kCachedRows = 200000;
constexpr int kPendingEvents = 5000;
constexpr int kPageChanges = 1000;
constexpr const char* kCachedAt = "2026-01-01T00:00:00.000Z";

std::string clientId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "c%07d", i);
    return id;
}

nurv::Json clientPayload(int i, std::int64_t revision) {
    return {{"id", clientId(i)},
            {"full_name", "Клиент " + std::to_string(i)},
            {"phone", "+7900" + std::to_string(1000000 + i)},
            {"point_id", "p" + std::to_string(i % 4)},
            {"status", i % 5 == 0 ? "blocked" : "active"},
            {"updated_at", "2026-01-01T00:00:00Z"},
            {"revision", revision}};
}

// The database with 200000 cached clients and 5000 pending client events
// for rows outside the pages, so every change of a page is written.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;
    std::int64_t revision = 1;
    std::int64_t cursor = 0;
    int nextPageStart = 0;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        for (int start = 0; start < kCachedRows; start += 20000) {
            store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
                nurv::EntityCacheWriteOptions options;
                options.analyticsUpdate = false;
                for (int i = start; i < start + 20000; ++i) {
                    store->writeEntityCacheRecord(db, kCachedAt, clientId(i), "clients", "upsert", clientPayload(i, 1),
                                                  options);
                }
            });
        }
        auto db = database->open();
        nurv::ensureOutboxSchema(*db);
        db->transaction([&] {
            for (int n = 0; n < kPendingEvents; ++n) {
                const int i = kCachedRows - 1 - n;  // the last rows; pages never reach them
                db->execute(
                    "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
                    "status, created_at, updated_at, local_sequence) VALUES (?, 'clients', ?, ?, 'h', 'Pending', ?, ?, "
                    "?)",
                    {"ev-" + std::to_string(n), clientId(i), clientPayload(i, 2).dump(), kCachedAt, kCachedAt, n + 1});
            }
        });
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    // The next 1000 consecutive cached clients, wrapping before the
    // protected rows.
    nurv::Json nextPage() {
        const std::int64_t pageRevision = ++revision;
        if (nextPageStart + kPageChanges > kCachedRows - kPendingEvents) nextPageStart = 0;
        nurv::Json changes = nurv::Json::array();
        for (int i = nextPageStart; i < nextPageStart + kPageChanges; ++i) {
            changes.push_back({{"entity_type", "clients"},
                               {"entity_id", clientId(i)},
                               {"revision", pageRevision},
                               {"changed_at", "2026-01-02T00:00:00Z"},
                               {"payload", clientPayload(i, pageRevision)}});
        }
        nextPageStart += kPageChanges;
        return {{"cursor", ++cursor}, {"changes", std::move(changes)}};
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void applyPageOurs(benchmark::State& state) {
    Fixture& f = fixture();
    nurv::applyPulledPage(*f.store, f.nextPage(), "p1");  // warm-up, untimed
    for (auto _ : state) {
        state.PauseTiming();
        const nurv::Json page = f.nextPage();
        state.ResumeTiming();
        if (nurv::applyPulledPage(*f.store, page, "p1").applied != kPageChanges) {
            state.SkipWithError("not every change was written");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPageChanges);
}

// One prepared UPDATE per change of the payload, revision and times, and
// the cursor, in one transaction: no protection, revision or projection work.
bool applyRaw(sqlite3* db, const nurv::Json& page) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE next_entity_cache SET payload_json = ?, operation = 'upsert', revision = ?, "
                       "changed_at = ?, cached_at = ? WHERE entity_type = 'clients' AND entity_id = ?",
                       -1, &stmt, nullptr);
    for (const nurv::Json& change : page["changes"]) {
        const std::string text = change["payload"].dump();
        const std::string id = change["entity_id"].get<std::string>();
        const std::string changedAt = change["changed_at"].get<std::string>();
        sqlite3_bind_text(stmt, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, change["revision"].get<std::int64_t>());
        sqlite3_bind_text(stmt, 3, changedAt.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, kCachedAt, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 5, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    const std::string cursor = std::to_string(page["cursor"].get<std::int64_t>());
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO app_meta (key, value) VALUES ('next_sync_cursor', ?)", -1, &stmt,
                       nullptr);
    sqlite3_bind_text(stmt, 1, cursor.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void applyPageRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    applyRaw(db, f.nextPage());  // warm-up, untimed
    for (auto _ : state) {
        state.PauseTiming();
        const nurv::Json page = f.nextPage();
        state.ResumeTiming();
        if (!applyRaw(db, page)) state.SkipWithError("commit");
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kPageChanges);
}

}  // namespace

BENCHMARK(applyPageOurs)->Name("PulledPage/ours")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(applyPageRaw)->Name("PulledPage/raw")->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
