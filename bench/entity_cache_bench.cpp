// The entity cache over 100000 cached rentals: applying a pulled page of 1000
// changes and reading one timeline page, each beside the same rows written
// or read with plain sqlite3 calls on the same database file.

#include "cache/store/entity_cache_store.h"
#include "cache/store/pulled_changes.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"
#include "raw_statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using nurv::bench::RawStatement;

// The row count has to stay a multiple of 10000, because the seeding loop writes full batches of
// that size, and a multiple of kPageChanges, because pageRow spreads one page over the whole cache
// by integer division.
constexpr int kCachedRows = 100000;
constexpr int kPageChanges = 1000;
constexpr int kTimelinePage = 50;
constexpr const char* kCachedAt = "2026-01-01T00:00:00.000Z";

// Six padded digits cover the indexes 0 to 99999, so the text order of the ids is the same as
// their numeric order: 42 becomes r000042 and sorts before r000100. An index of a million or more
// would get a longer id and break that order.
std::string rentalId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "r%06d", i);
    return id;
}

// The payload depends only on the index and the revision, so a pulled change differs from the
// seeded row in its revision alone. Row 100, for example, is closed (100 % 3 is 1), belongs to
// client c100 and starts at 2025-05-17T04:40:00Z.
nurv::Json rentalPayload(int i, std::int64_t revision) {
    char start[32];
    // The day stays within 1 to 28, so the date is valid in each month. The four remainders repeat
    // together after 840 rows, so about 119 of the 100000 rentals share each start time, and an
    // order by start time needs further columns to be unique.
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
    // The folder is declared before the database and the store, so it is destroyed after them and
    // the files are not removed while the database is still open. The store in turn is built on
    // the database and goes first.
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;
    // Equal to the revision the rows are seeded with. nextPage raises it before use, so the first
    // page carries revision 2 and is newer than what is stored. Pages for both sides draw on this
    // one counter, since both write to the same rows.
    std::int64_t revision = 1;
    // Raised by nextPage for each page, whichever side applies it. A counter per side would fall
    // behind the cursor stored by the other, and applyRaw refuses a page whose cursor is lower
    // than the stored one.
    std::int64_t cursor = 0;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        // Ten transactions of 10000 rows each, so that seeding neither commits row by row nor
        // holds all 100000 rows in one transaction.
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
        // The raw benchmarks open their own connections on this path, which is how both sides work
        // on one file.
        path = database->filePath()->string();
    }

    // The ids of one page: every 100th cached rental.
    static int pageRow(int n) { return n * (kCachedRows / kPageChanges); }
};

// The first caller pays for the seeding and later callers get the same instance. The benchmarks
// call this, directly or through a helper, before their timed loop, so the seeding is not
// measured.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Each call uses up one revision and one cursor value, and its 1000 changes share that revision. A
// page is meant to be applied once, in the order the pages are made, so that it is newer than the
// rows and the cursor already stored.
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

// The rows are applied inside a single transaction of the store, and the lambda's result is passed
// out through it, so the count can be read after the transaction call has returned.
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
        // Building a page formats and allocates 1000 JSON payloads. The clock is stopped for that,
        // so only the applying is measured, as on the raw side.
        state.PauseTiming();
        const nurv::PulledPageContext page = nextPage(f);
        state.ResumeTiming();
        // Each change is newer than its cached row, so anything below 1000 means that work was
        // left out and the time would not be comparable.
        if (applyOurs(f, page) != kPageChanges) state.SkipWithError("not every change was written");
    }
    state.SetItemsProcessed(state.iterations() * kPageChanges);
}

// The same work with plain sqlite3 calls, in one transaction: the stored
// cursor read and checked, the unresolved outbox events read (their entities
// skipped; a pending business operation's payload parsed and the page's
// rows read for the ones it protects: an optimistic row of it, a child of
// its rental or the rental itself), the stored revisions of the page's ids
// read in chunks of 400 as ours does (an older change skipped), then one
// prepared UPDATE per change and the cursor write; derived columns are
// written as fixed values (no projection).

std::string placeholders(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ",?";
    return list;
}

// The number of rows written; -1 when the page is refused or not committed.
int applyRaw(sqlite3* db, const nurv::PulledPageContext& page) {
    // IMMEDIATE takes the write lock at once, so the cursor and revisions read below cannot be
    // changed by another connection before the rows are written.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    {
        RawStatement cursor(db, "SELECT value FROM app_meta WHERE key = 'next_sync_cursor' LIMIT 1");
        // With no stored cursor the page goes ahead. An equal cursor is accepted too: with 7
        // stored, a page at 7 or 8 is applied and a page at 6 is rolled back and refused.
        if (sqlite3_step(cursor.stmt) == SQLITE_ROW && std::stoll(cursor.column(0)) > *page.cursor) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return -1;
        }
    }
    // Four sets with different uses: skipped holds ids whose changes are not written,
    // pendingRentals the rentals named by waiting operations, protectingParents the ids a row's
    // parent_id is compared with, and operationIds the operations an optimistic row may belong to.
    std::set<std::string> skipped;
    std::set<std::string> protectingParents;
    std::set<std::string> pendingRentals;
    std::set<std::string> operationIds;
    {
        RawStatement events(db,
                            "SELECT entity_type, entity_id, payload_json FROM next_outbox_events WHERE status IN "
                            "('Pending', 'Sending', 'Failed', 'DeadLetter', 'ReceiptProbeInFlight', "
                            "'ReceiptVerifiedAbsent', 'ReceiptIdentityMismatch')");
        while (sqlite3_step(events.stmt) == SQLITE_ROW) {
            const std::string id = events.column(1);
            // Only business operations add to the sets; an event of another entity type is read
            // and passed over.
            if (events.column(0) != "business_operations") continue;
            operationIds.insert(id);
            protectingParents.insert(id);
            // Parsing runs without exceptions, so a malformed payload gives a value that is not an
            // object. Such an operation still counts by its own id, but names no rental.
            const nurv::Json payload = nurv::Json::parse(events.column(2), nullptr, false);
            if (!payload.is_object()) continue;
            if (const auto rental = payload.find("rental_id"); rental != payload.end() && rental->is_string()) {
                skipped.insert(rental->get<std::string>());
                pendingRentals.insert(rental->get<std::string>());
                protectingParents.insert(rental->get<std::string>());
            }
        }
    }
    std::vector<std::string> ids;
    ids.reserve(page.changes.size());
    for (const nurv::Json& change : page.changes) ids.push_back(change["entity_id"].get<std::string>());
    std::map<std::string, std::int64_t> revisions;
    // A page of 1000 ids is read in three chunks of 400, 400 and 200. Each chunk has its own
    // statement, because the number of placeholders is part of the SQL text.
    for (std::size_t start = 0; start < ids.size(); start += 400) {
        const std::size_t end = std::min(ids.size(), start + 400);
        // With no operation waiting there is nothing to protect, and this extra read of the
        // payloads is left out. That is the difference in work between the plain and the Pending
        // benchmarks.
        if (!operationIds.empty()) {
            // The page's own rows, read for the ones a pending operation protects.
            RawStatement rows(db,
                              "SELECT entity_id, payload_json, parent_id FROM next_entity_cache WHERE entity_type = "
                              "'rentals' AND entity_id IN (" +
                                  placeholders(end - start) + ")");
            // SQLite numbers its parameters from 1 and each chunk starts again there: in the
            // second chunk, id 400 is bound to parameter 1.
            for (std::size_t i = start; i < end; ++i) rows.text(static_cast<int>(i - start + 1), ids[i]);
            while (sqlite3_step(rows.stmt) == SQLITE_ROW) {
                const std::string id = rows.column(0);
                const std::string text = rows.column(1);
                // A plain text search is cheaper than parsing the payload. It only picks out
                // candidates; the parsed field is what decides below.
                const bool optimistic = text.find("optimistic_operation_id") != std::string::npos;
                // A row that meets none of the three conditions is left here, before the cost of
                // parsing its payload.
                if (!optimistic && protectingParents.count(rows.column(2)) == 0 && pendingRentals.count(id) == 0) {
                    continue;
                }
                const nurv::Json payload = nurv::Json::parse(text, nullptr, false);
                const auto by = payload.is_object() ? payload.find("optimistic_operation_id") : payload.end();
                // A rental named by a waiting operation is skipped whatever its payload holds.
                // Otherwise the row must carry the id of an operation that is still waiting; an
                // optimistic mark left by any other operation does not hold back the change.
                if (pendingRentals.count(id) > 0 ||
                    (by != payload.end() && by->is_string() && operationIds.count(by->get<std::string>()) > 0)) {
                    skipped.insert(id);
                }
            }
        }
        // Rows missing from the cache get no entry in the map, so the later lookup can tell an
        // unknown id from one stored at a low revision.
        RawStatement read(db,
                          "SELECT entity_id, revision FROM next_entity_cache WHERE entity_type = 'rentals' AND "
                          "entity_id IN (" +
                              placeholders(end - start) + ")");
        for (std::size_t i = start; i < end; ++i) read.text(static_cast<int>(i - start + 1), ids[i]);
        while (sqlite3_step(read.stmt) == SQLITE_ROW) revisions[read.column(0)] = sqlite3_column_int64(read.stmt, 1);
    }
    const char* update =
        "UPDATE next_entity_cache SET payload_json = ?, operation = 'upsert', revision = ?, point_id = ?, "
        "changed_at = ?, cached_at = ?, business_date = NULL, cash_shift_id = NULL, cache_projection_version = 0, "
        "timeline_at = ?, status_key = ?, lifecycle_key = ?, parent_id = ?, timeline_projection_version = 1, "
        "lifecycle_projection_version = 2 WHERE entity_type = 'rentals' AND entity_id = ?";
    // Prepared once and run again for each change, so the SQL is not compiled 1000 times.
    RawStatement stmt(db, update);
    int written = 0;
    for (const nurv::Json& change : page.changes) {
        const std::string id = change["entity_id"].get<std::string>();
        if (skipped.count(id) > 0) continue;
        const std::int64_t revision = change["revision"].get<std::int64_t>();
        // Only a strictly older change is dropped. With revision 5 stored, a change at 4 is
        // skipped while 5 and 6 are written.
        if (const auto stored = revisions.find(id); stored != revisions.end() && revision < stored->second) continue;
        const nurv::Json& payload = change["payload"];
        // The texts are kept in named locals because they have to stay alive until the statement
        // has been stepped.
        const std::string text = payload.dump();
        const std::string point = payload["point_id"].get<std::string>();
        const std::string start = payload["start_time"].get<std::string>();
        const std::string status = payload["status"].get<std::string>();
        const std::string changedAt = change["changed_at"].get<std::string>();
        stmt.text(1, text);
        sqlite3_bind_int64(stmt.stmt, 2, revision);
        stmt.text(3, point);
        stmt.text(4, changedAt);
        stmt.text(5, page.cachedAt);
        stmt.text(6, start);
        stmt.text(7, status);
        // Both texts are string literals that live as long as the program, so SQLite may use them
        // without a copy.
        sqlite3_bind_text(stmt.stmt, 8, status == "active" ? "open" : "terminal", -1, SQLITE_STATIC);
        sqlite3_bind_null(stmt.stmt, 9);
        stmt.text(10, id);
        // An UPDATE that matches no row still ends with SQLITE_DONE but changes 0 rows, so the
        // count covers only rentals that were already cached. Nothing is inserted here.
        if (sqlite3_step(stmt.stmt) == SQLITE_DONE) written += sqlite3_changes(db);
        // The statement must be reset before it can take new values. A reset keeps the old
        // bindings, but all ten parameters are bound again for the next change.
        sqlite3_reset(stmt.stmt);
    }
    // Written in the same transaction as the rows, so a stored cursor cannot run ahead of changes
    // that were not committed.
    RawStatement cursor(db, "INSERT OR REPLACE INTO app_meta (key, value) VALUES ('next_sync_cursor', ?)");
    cursor.text(1, std::to_string(*page.cursor));
    sqlite3_step(cursor.stmt);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? written : -1;
}

// Uses a connection of its own while the application's database object stays open on the same
// file. The 5000 ms busy timeout lets it wait for a lock held by the other connection instead of
// failing at once.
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
        if (applyRaw(db, page) != kPageChanges) state.SkipWithError("not every change was written");
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kPageChanges);
}

// One business operation waits in the outbox: the page is read for the
// entities it protects. It names a rental outside the pages, so every
// change is still written and the raw side's work stays the same.
void addPendingOperation(Fixture& f) {
    // Both Pending benchmarks call this, and a benchmark function may be started more than once in
    // a run, so the flag keeps ev-1 from being inserted again.
    static bool added = false;
    if (added) return;
    added = true;
    // The event stays in the outbox for the rest of the process. Its rental is r000001, while the
    // pages hold only multiples of 100, so applyRaw parses the operation and reads the page's
    // payloads but still writes 1000 rows.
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
    // The five sort columns and their directions match those of the keyset query in
    // timelinePageRaw. The entity id comes last and settles ties among rentals with the same time
    // and revision.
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
        // The cursor is not moved on, so each iteration reads the same page of 50 rows.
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
    // The condition spells out "comes after the cursor" column by column: an earlier time, or the
    // same time and a lower revision, and so on down to the entity id. Each alternative repeats
    // the columns before it as equalities, which makes 1 + 2 + 3 + 4 + 5 cursor values, and with
    // the type and the limit 17 parameters.
    const char* sql =
        "SELECT * FROM next_entity_cache WHERE entity_type IN (?) AND operation <> 'delete' AND (timeline_at < ? OR "
        "(timeline_at = ? AND revision < ?) OR (timeline_at = ? AND revision = ? AND cached_at < ?) OR (timeline_at "
        "= ? AND revision = ? AND cached_at = ? AND entity_type < ?) OR (timeline_at = ? AND revision = ? AND "
        "cached_at = ? AND entity_type = ? AND entity_id < ?)) ORDER BY timeline_at DESC, revision DESC, cached_at "
        "DESC, entity_type DESC, entity_id DESC LIMIT ?";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (auto _ : state) {
        // The two lambdas share this index and raise it with each call, so the order of the calls
        // below is the parameter order of the SQL. Moving one call would shift the values after it
        // without an error from the compiler.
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
        // Asks for 51 rows, one past the page, and the check after the loop expects that number.
        // The items processed are still counted as 50.
        integer(kTimelinePage + 1);
        std::vector<nurv::CachedEntityRecord> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            nurv::CachedEntityRecord record;
            const int columns = sqlite3_column_count(stmt);
            for (int col = 0; col < columns; ++col) {
                // Columns are matched by name because SELECT * leaves their positions to the
                // table. Columns without a matching field are still read as text and then dropped.
                const std::string name = sqlite3_column_name(stmt, col);
                const char* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                // A NULL column gives a null pointer, which cannot be assigned to a string; the
                // field keeps its initial value.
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
        // Reset makes the statement ready for the next iteration and clearing drops the bound
        // values. Both are inside the timed loop, as is the binding.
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
// Registered after the plain pair, since the event added for these two is not removed again. In
// the usual order of registration the plain pair therefore runs with an empty outbox.
BENCHMARK(applyPendingPageRaw)->Name("PulledPage1000of100kPending/raw")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(applyPendingPageOurs)
    ->Name("PulledPage1000of100kPending/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
// Here the library chooses the number of iterations, as reading a page changes nothing in the
// database and one read is short.
BENCHMARK(timelinePageOurs)->Name("TimelinePage50of100k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(timelinePageRaw)->Name("TimelinePage50of100k/raw")->Unit(benchmark::kMillisecond)->UseRealTime();

// The application object exists before any benchmark runs, and so before the fixture is built on
// its first use.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
