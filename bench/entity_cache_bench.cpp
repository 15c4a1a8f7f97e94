// The entity cache over 100000 cached rentals: applying a pulled page of 1000
// changes and reading one timeline page, each beside the same rows written
// or read with plain sqlite3 calls on the same database file.

#include "cache/store/entity_cache_store.h"
#include "cache/store/pulled_changes.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kCachedRows = 100000;
constexpr int kPageChanges = 1000;
constexpr int kTimelinePage = 50;
constexpr const char* kCachedAt = "2026-01-01T00:00:00.000Z";

std::string rentalId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "r%06d", i);
    return id;
}

nurv::Json rentalPayload(int i, std::int64_t revision) {
    char start[32];
    std::snprintf(start, sizeof start, "2025-%02d-%02dT%02d:%02d:00Z", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    return {{"id", rentalId(i)},
            {"client_id", "c" + std::to_string(i % 5000)},
            {"point_id", "p" + std::to_string(i % 4)},
            {"status", i % 3 == 0 ? "active" : "closed"},
            {"start_time", start},
            {"total", 1250.5 + i % 100},
            {"bike_id", "b" + std::to_string(i % 800)},
            {"tariff_id", "t" + std::to_string(i % 12)},
            {"employee_id", "e" + std::to_string(i % 30)},
            {"deposit", 3000},
            {"comment", "Прокат на день, шлем и замок"},
            {"created_at", start},
            {"updated_at", start},
            {"revision", revision}};
}

// One main database with the whole schema and 100000 cached rentals, shared
// by every benchmark; the changes and the cursor only ever move forward.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;
    std::int64_t revision = 1;
    std::int64_t cursor = 0;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        for (int start = 0; start < kCachedRows; start += 10000) {
            store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
                nurv::EntityCacheWriteOptions options;
                options.analyticsUpdate = false;
                for (int i = start; i < start + 10000; ++i) {
                    store->writeEntityCacheRecord(db, kCachedAt, rentalId(i), "rentals", "upsert", rentalPayload(i, 1),
                                                  options);
                }
            });
        }
        // Both sides start from a checkpointed file with an empty log.
        database->open()->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    // The ids of one page: every 100th cached rental.
    static int pageRow(int n) { return n * (kCachedRows / kPageChanges); }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

nurv::PulledPageContext nextPage(Fixture& f) {
    const std::int64_t revision = ++f.revision;
    nurv::PulledPageContext page;
    page.pointScope = "p1";
    page.cachedAt = kCachedAt;
    page.cursor = ++f.cursor;
    for (int n = 0; n < kPageChanges; ++n) {
        const int i = Fixture::pageRow(n);
        page.changes.push_back({{"entity_type", "rentals"},
                                {"entity_id", rentalId(i)},
                                {"revision", revision},
                                {"changed_at", "2026-01-02T00:00:00Z"},
                                {"payload", rentalPayload(i, revision)}});
    }
    return page;
}

int applyOurs(Fixture& f, const nurv::PulledPageContext& page) {
    return f.store
        ->runEntityCacheTransaction(
            [&](nurv::SqliteDatabase& db) { return nurv::applyPulledChangesToEntityCache(*f.store, db, page); })
        .written;
}

void applyPageOurs(benchmark::State& state) {
    Fixture& f = fixture();
    applyOurs(f, nextPage(f));  // warm-up, untimed
    for (auto _ : state) {
        state.PauseTiming();
        const nurv::PulledPageContext page = nextPage(f);
        state.ResumeTiming();
        if (applyOurs(f, page) != kPageChanges) state.SkipWithError("not every change was written");
    }
    state.SetItemsProcessed(state.iterations() * kPageChanges);
}

// The same rows written with one prepared UPDATE per change and the cursor
// write, in one transaction; derived columns are written as fixed values
// (no projection, no protection or revision checks).
bool applyRaw(sqlite3* db, const nurv::PulledPageContext& page) {
    const char* update =
        "UPDATE next_entity_cache SET payload_json = ?, operation = 'upsert', revision = ?, point_id = ?, "
        "changed_at = ?, cached_at = ?, business_date = NULL, cash_shift_id = NULL, cache_projection_version = 0, "
        "timeline_at = ?, status_key = ?, lifecycle_key = ?, parent_id = ?, timeline_projection_version = 1, "
        "lifecycle_projection_version = 2 WHERE entity_type = 'rentals' AND entity_id = ?";
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, update, -1, &stmt, nullptr);
    for (const nurv::Json& change : page.changes) {
        const nurv::Json& payload = change["payload"];
        const std::string text = payload.dump();
        const std::string id = change["entity_id"].get<std::string>();
        const std::string point = payload["point_id"].get<std::string>();
        const std::string start = payload["start_time"].get<std::string>();
        const std::string status = payload["status"].get<std::string>();
        const std::string changedAt = change["changed_at"].get<std::string>();
        sqlite3_bind_text(stmt, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, change["revision"].get<std::int64_t>());
        sqlite3_bind_text(stmt, 3, point.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, changedAt.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 5, page.cachedAt.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 6, start.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 7, status.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 8, status == "active" ? "open" : "terminal", -1, SQLITE_STATIC);
        sqlite3_bind_null(stmt, 9);
        sqlite3_bind_text(stmt, 10, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    const std::string cursor = std::to_string(*page.cursor);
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
    applyRaw(db, nextPage(f));  // warm-up, untimed
    for (auto _ : state) {
        state.PauseTiming();
        const nurv::PulledPageContext page = nextPage(f);
        state.ResumeTiming();
        if (!applyRaw(db, page)) state.SkipWithError("commit");
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kPageChanges);
}

// One business operation waits in the outbox: the page is read for the
// entities it protects. It names a rental outside the pages, so every
// change is still written and the raw side's work stays the same.
void addPendingOperation(Fixture& f) {
    static bool added = false;
    if (added) return;
    added = true;
    auto db = f.database->open();
    db->execute(
        "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
        "created_at, updated_at, local_sequence) VALUES ('ev-1', 'business_operations', 'op-1', ?, 'h', 'Pending', "
        "?, ?, 1)",
        {nurv::Json{{"kind", "rental_return"}, {"rental_id", rentalId(1)}, {"client_id", "c1"}}.dump(), kCachedAt,
         kCachedAt});
}

void applyPendingPageOurs(benchmark::State& state) {
    addPendingOperation(fixture());
    applyPageOurs(state);
}

void applyPendingPageRaw(benchmark::State& state) {
    addPendingOperation(fixture());
    applyPageRaw(state);
}

// The cursor after the middle row of the timeline order.
nurv::TimelineCursor middleCursor() {
    Fixture& f = fixture();
    auto db = f.database->open();
    const nurv::Json row = *db->queryOne(
        "SELECT * FROM next_entity_cache WHERE entity_type = 'rentals' AND operation <> 'delete' ORDER BY "
        "timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC LIMIT 1 OFFSET ?",
        {kCachedRows / 2});
    return nurv::timelineCursorFromRow(row);
}

void timelinePageOurs(benchmark::State& state) {
    Fixture& f = fixture();
    const nurv::TimelineCursor cursor = middleCursor();
    for (auto _ : state) {
        nurv::EntityTimelineSlice slice = f.store->queryEntityTimelineSlice("rentals", cursor, "", kTimelinePage);
        benchmark::DoNotOptimize(slice.rows.data());
        if (slice.rows.size() != static_cast<std::size_t>(kTimelinePage)) state.SkipWithError("page size");
    }
    state.SetItemsProcessed(state.iterations() * kTimelinePage);
}

// The same keyset query on a plain connection, each row decoded into the
// same record (payload parsed, texts and numbers read).
void timelinePageRaw(benchmark::State& state) {
    Fixture& f = fixture();
    const nurv::TimelineCursor c = middleCursor();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    const char* sql =
        "SELECT * FROM next_entity_cache WHERE entity_type IN (?) AND operation <> 'delete' AND (timeline_at < ? OR "
        "(timeline_at = ? AND revision < ?) OR (timeline_at = ? AND revision = ? AND cached_at < ?) OR (timeline_at "
        "= ? AND revision = ? AND cached_at = ? AND entity_type < ?) OR (timeline_at = ? AND revision = ? AND "
        "cached_at = ? AND entity_type = ? AND entity_id < ?)) ORDER BY timeline_at DESC, revision DESC, cached_at "
        "DESC, entity_type DESC, entity_id DESC LIMIT ?";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (auto _ : state) {
        int index = 1;
        auto text = [&](const std::string& value) {
            sqlite3_bind_text(stmt, index++, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        };
        auto integer = [&](std::int64_t value) { sqlite3_bind_int64(stmt, index++, value); };
        text("rentals");
        text(c.timeline_at);
        text(c.timeline_at);
        integer(c.revision);
        text(c.timeline_at);
        integer(c.revision);
        text(c.cached_at);
        text(c.timeline_at);
        integer(c.revision);
        text(c.cached_at);
        text(c.entity_type);
        text(c.timeline_at);
        integer(c.revision);
        text(c.cached_at);
        text(c.entity_type);
        text(c.entity_id);
        integer(kTimelinePage + 1);
        std::vector<nurv::CachedEntityRecord> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            nurv::CachedEntityRecord record;
            const int columns = sqlite3_column_count(stmt);
            for (int col = 0; col < columns; ++col) {
                const std::string name = sqlite3_column_name(stmt, col);
                const char* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                if (value == nullptr) continue;
                if (name == "entity_type")
                    record.entity_type = value;
                else if (name == "entity_id")
                    record.entity_id = value;
                else if (name == "payload_json")
                    record.payload = nurv::Json::parse(value);
                else if (name == "operation")
                    record.operation = value;
                else if (name == "revision")
                    record.revision = sqlite3_column_int64(stmt, col);
                else if (name == "point_id")
                    record.point_id = value;
                else if (name == "changed_at")
                    record.changed_at = value;
                else if (name == "timeline_at")
                    record.timeline_at = value;
                else if (name == "cached_at")
                    record.cached_at_text = value;
            }
            rows.push_back(std::move(record));
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != static_cast<std::size_t>(kTimelinePage + 1)) state.SkipWithError("page size");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kTimelinePage);
}

}  // namespace

// Raw first, so that neither side pays alone for warming the page cache.
// Fixed iterations: one page takes about a second, and the log checkpoints
// of SQLite fall on some pages only. Real time is what the reporter
// compares either way.
BENCHMARK(applyPageRaw)->Name("PulledPage1000of100k/raw")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(applyPageOurs)->Name("PulledPage1000of100k/ours")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(applyPendingPageRaw)->Name("PulledPage1000of100kPending/raw")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(applyPendingPageOurs)
    ->Name("PulledPage1000of100kPending/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(timelinePageOurs)->Name("TimelinePage50of100k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(timelinePageRaw)->Name("TimelinePage50of100k/raw")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
