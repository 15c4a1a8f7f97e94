// Pulled pages of 1000 changes applied through the change pull into an
// entity cache of 200000 rows while 5000 outbox events wait, beside the same
// rows read and written with plain sqlite3 calls on the same database file.

#include "cache/store/entity_cache_store.h"
#include "cache/store/entity_row_projection.h"
#include "cache/store/outbox_event_record.h"
#include "core/database/main_database.h"
#include "sync/pull/change_pull.h"

#include "ratio_reporter.h"
#include "raw_statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

using nurv::bench::RawStatement;

// The loading loop works in steps of 20000, so this must stay a multiple of 20000. The last 5000
// rows are kept for waiting events, which leaves 195000 rows, or 195 different pages.
constexpr int kCachedRows = 200000;
constexpr int kPendingEvents = 5000;
constexpr int kPageChanges = 1000;
constexpr const char* kCachedAt = "2026-01-01T00:00:00.000Z";

// Zero padding gives every id the same width, so text order equals number order: 42 becomes
// c0000042. The rows of a page are therefore neighbours in id order.
std::string clientId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "c%07d", i);
    return id;
}

// For a given client only the revision differs between calls, so rewriting a row leaves its other
// values as they were. The queued events and the pages use the same builder.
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
    // Members are destroyed in reverse order, so the store goes before the database it was built
    // on, and the directory with the file goes last.
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;
    // Equals the revision of the loaded rows. `nextPage` raises it before use, so the first page
    // carries 2 and is newer than what is stored.
    std::int64_t revision = 1;
    std::int64_t cursor = 0;
    // Shared by all benchmarks that use this fixture: a later one goes on from where the earlier
    // one stopped.
    int nextPageStart = 0;
    int pendingEvents;

    explicit Fixture(int pending) : pendingEvents(pending) {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        // Ten transactions of 20000 rows each, instead of one commit per row or a single huge
        // transaction.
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
        // The outbox table must exist before the inserts below.
        nurv::ensureOutboxSchema(*db);
        db->transaction([&] {
            for (int n = 0; n < pendingEvents; ++n) {
                const int i = kCachedRows - 1 - n;  // the last rows; pages never reach them
                db->execute(
                    "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
                    "status, created_at, updated_at, local_sequence) VALUES (?, 'clients', ?, ?, 'h', 'Pending', ?, ?, "
                    "?)",
                    {"ev-" + std::to_string(n), clientId(i), clientPayload(i, 2).dump(), kCachedAt, kCachedAt, n + 1});
            }
        });
        // Moves what the load left in the write-ahead log into the database file and empties the
        // log, so the timed pages don't start with the load's backlog.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    // The next 1000 consecutive cached clients, wrapping before the
    // protected rows.
    nurv::Json nextPage() {
        // A fresh revision for every page keeps its changes newer than the stored rows, even after
        // the pages wrap round to clients already written.
        const std::int64_t pageRevision = ++revision;
        // The page starting at 194000 ends exactly at 195000 and is still allowed; the next would
        // end at 196000, so it starts again at 0. The limit uses the constant, not
        // `pendingEvents`, so both databases get the same range of pages.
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

// The database with 5000 pending events, or with one.
Fixture& fixture(int pending) {
    // Each database is built at its first use and kept until exit. Any argument other than 1
    // selects the one with 5000 events, so a new event count needs its own branch here.
    if (pending == 1) {
        static Fixture onePending(1);
        return onePending;
    }
    static Fixture manyPending(kPendingEvents);
    return manyPending;
}

void applyPageOurs(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    nurv::applyPulledPage(*f.store, f.nextPage(), "p1");  // warm-up, untimed
    for (auto _ : state) {
        // Building the page's JSON is kept out of the time; only applying it is measured.
        state.PauseTiming();
        const nurv::Json page = f.nextPage();
        state.ResumeTiming();
        // A page with skipped changes would be quicker than the plain side's full page, so the
        // number written is checked on every pass.
        if (nurv::applyPulledPage(*f.store, page, "p1").applied != kPageChanges) {
            state.SkipWithError("not every change was written");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPageChanges);
}

// The cast is needed because std::tolower is undefined for negative char values, which bytes
// outside ASCII can be.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The same work written plainly, in one transaction: the stored cursor
// read, the entities of the unresolved outbox events read and left alone,
// the stored revisions of the page's rows read and an older change skipped,
// then one prepared UPDATE per change of every column our cache row holds
// (the payload, revision, times and the columns derived from a client's
// payload), and the cursor.
bool applyRaw(sqlite3* db, const nurv::Json& page) {
    // IMMEDIATE takes the write lock at the start, so the revisions read below can't be changed by
    // another connection before the updates.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    {
        // The value is not used; the read is here for its cost.
        RawStatement cursor(db, "SELECT value FROM app_meta WHERE key = 'next_sync_cursor'");
        sqlite3_step(cursor.stmt);
    }
    std::set<std::string> pending;
    {
        // The query fetches the type and payload too, though only the id in column 1 is kept. The
        // id alone is enough as a key because the events and the changes are all for clients.
        RawStatement events(db,
                            "SELECT entity_type, entity_id, payload_json FROM next_outbox_events WHERE status IN "
                            "('Pending', 'Sending', 'Failed', 'DeadLetter', 'ReceiptProbeInFlight', "
                            "'ReceiptVerifiedAbsent', 'ReceiptIdentityMismatch')");
        while (sqlite3_step(events.stmt) == SQLITE_ROW) {
            pending.insert(reinterpret_cast<const char*>(sqlite3_column_text(events.stmt, 1)));
        }
    }
    RawStatement revision(db, "SELECT revision FROM next_entity_cache WHERE entity_type = 'clients' AND entity_id = ?");
    // Prepared once and run for each change. The projection versions come from the constants of
    // our layer, so they follow it when they are raised; the other fixed values are compared with
    // our row in the warm-up of `applyPageRaw`.
    RawStatement update(db,
                        "UPDATE next_entity_cache SET payload_json = ?, operation = 'upsert', revision = ?, "
                        "point_id = ?, changed_at = ?, cached_at = ?, business_date = NULL, cash_shift_id = NULL, "
                        "cache_projection_version = 0, timeline_at = ?, status_key = ?, lifecycle_key = '', "
                        "parent_id = NULL, timeline_projection_version = " +
                            std::to_string(nurv::kTimelineProjectionVersion) +
                            ", lifecycle_projection_version = " + std::to_string(nurv::kLifecycleProjectionVersion) +
                            ", rental_point_id = NULL WHERE entity_type = 'clients' AND entity_id = ?");
    for (const nurv::Json& change : page["changes"]) {
        const std::string id = change["entity_id"].get<std::string>();
        if (pending.count(id) > 0) continue;
        const std::int64_t changeRevision = change["revision"].get<std::int64_t>();
        revision.text(1, id);
        // Only a strictly newer stored revision skips the change: stored 8 against incoming 7 is
        // skipped, 7 against 7 is written. A row that isn't found doesn't count as newer.
        const bool older =
            sqlite3_step(revision.stmt) == SQLITE_ROW && sqlite3_column_int64(revision.stmt, 0) > changeRevision;
        // Comes after the column is read, since a reset ends access to the row, and before the
        // skip below, so the statement is ready for the next id either way.
        sqlite3_reset(revision.stmt);
        if (older) continue;
        const nurv::Json& payload = change["payload"];
        update.text(1, payload.dump());
        // Parameter numbers follow the question marks of the UPDATE from left to right, with the
        // id last as 8. A column added in the middle shifts all the later numbers.
        sqlite3_bind_int64(update.stmt, 2, changeRevision);
        update.text(3, payload["point_id"].get<std::string>());
        update.text(4, change["changed_at"].get<std::string>());
        // SQLITE_STATIC avoids a copy; the constant outlives the statement.
        sqlite3_bind_text(update.stmt, 5, kCachedAt, -1, SQLITE_STATIC);
        update.text(6, payload["updated_at"].get<std::string>());
        update.text(7, lowered(payload["status"].get<std::string>()));
        update.text(8, id);
        sqlite3_step(update.stmt);
        sqlite3_reset(update.stmt);
    }
    // Written in the same transaction as the rows, so the stored cursor can't move ahead of the
    // changes it stands for.
    RawStatement cursor(db, "INSERT OR REPLACE INTO app_meta (key, value) VALUES ('next_sync_cursor', ?)");
    cursor.text(1, std::to_string(page["cursor"].get<std::int64_t>()));
    sqlite3_step(cursor.stmt);
    sqlite3_reset(cursor.stmt);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A stored row's columns other than its revision, payload and times.
std::string storedRowText(sqlite3* db, const std::string& id) {
    // The revision is taken out of the payload because the two compared writes carry different
    // ones. The timeline is reduced to whether it equals the payload's update time, which gives 1
    // or 0.
    RawStatement read(db,
                      "SELECT operation, point_id, business_date, cash_shift_id, cache_projection_version, "
                      "status_key, lifecycle_key, parent_id, timeline_projection_version, "
                      "lifecycle_projection_version, rental_point_id, json_remove(payload_json, '$.revision'), "
                      "timeline_at = json_extract(payload_json, '$.updated_at') FROM next_entity_cache WHERE "
                      "entity_type = 'clients' AND entity_id = ?");
    read.text(1, id);
    std::string text;
    // A missing row gives an empty text, which no stored row can give because every column adds a
    // separator.
    if (sqlite3_step(read.stmt) != SQLITE_ROW) return text;
    for (int i = 0; i < sqlite3_column_count(read.stmt); ++i) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(read.stmt, i));
        // NULL gets a mark of its own, so it differs from an empty string; `lifecycle_key` is
        // written empty and `parent_id` NULL.
        text += value != nullptr ? value : "<null>";
        text += '|';
    }
    return text;
}

void applyPageRaw(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    // The plain side opens its own connection to the file the store uses. NOMUTEX drops SQLite's
    // locking inside the connection, which is used by this one thread.
    sqlite3_open_v2(f.path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Waits up to five seconds for a lock held by the store's connection instead of failing at
    // once.
    sqlite3_busy_timeout(db, 5000);
    // Warm-up, untimed: one page written by our layer and the same rows
    // again by the plain writer must leave equal rows (but for the times).
    const int warmStart = f.nextPageStart;
    nurv::applyPulledPage(*f.store, f.nextPage(), "p1");
    const std::string ourRow = storedRowText(db, clientId(warmStart));
    // Going back to the same start makes the plain writer rewrite the very rows our layer has just
    // written, under a higher revision. After one run of the ours side (21 pages), both warm-up
    // pages start at client 21000, with revisions 23 and 24, and the timed ones follow from 22000.
    f.nextPageStart = warmStart;
    applyRaw(db, f.nextPage());
    // The first client of the page stands for all its rows. If our layer starts to store another
    // value in a compared column, the UPDATE in `applyRaw` has to follow.
    if (nurv::bench::sidesDiffer(state, "the stored row", ourRow, storedRowText(db, clientId(warmStart)))) return;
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

BENCHMARK(applyPageOurs)->Name("PulledPage/ours")->Arg(kPendingEvents)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(applyPageRaw)->Name("PulledPage/raw")->Arg(kPendingEvents)->Unit(benchmark::kMillisecond)->Iterations(20);
// The same pages with a single waiting event; set beside the pair above, this shows how much of
// the time comes from reading the 5000 events.
BENCHMARK(applyPageOurs)->Name("PulledPageOnePending/ours")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(applyPageRaw)->Name("PulledPageOnePending/raw")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
