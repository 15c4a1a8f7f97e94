// Bike writes on a season's fleet (10000 cached bikes, every third with the
// partner keys the server owns): the card save through writeBikeEntity and
// the status change through writeNextBikeStatus, each beside a plain sqlite3
// caller that reads the stored payload back and writes the same row and
// outbox event in one transaction.

#include "cache/store/entity_cache_store.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_database.h"
#include "inventory/fleet/bike_entity_writes.h"
#include "sync/outbox/outbox_repository.h"

#include "ratio_reporter.h"
#include "raw_entity_rows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// Iterations take bike i % kBikes, so a run longer than the fleet starts again at b0.
constexpr int kBikes = 10000;
constexpr const char* kAt = "2026-06-01T10:00:00.000Z";

std::string bikeId(int i) { return "b" + std::to_string(i); }

// Bikes whose number divides by three get the partner keys: b3 belongs to pa-3 at point p3, while
// b4 has no partner keys at all.
nurv::Json bikePayload(int i) {
    nurv::Json payload = {{"id", bikeId(i)},     {"name", "Велосипед " + std::to_string(i)},
                          {"category", "adult"}, {"status", "available"},
                          {"size", "M"},         {"point_id", "p" + std::to_string(i % 4)}};
    if (i % 3 == 0) {
        payload["partner_id"] = "pa-" + std::to_string(i % 7);
        payload["partner_name"] = "Партнёр";
        payload["partner_share_bps"] = 2500;
        payload["partner_terms_version"] = 2;
        payload["minimum_duration_hours"] = 1;
    }
    return payload;
}

// Members are destroyed in reverse order, so the temporary folder goes last, after the database
// and the stores built over it.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> cache;
    std::unique_ptr<nurv::OutboxRepository> outbox;
    std::unique_ptr<nurv::BikeCardRepository> writes;
    std::string path;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        cache = std::make_unique<nurv::EntityCacheStore>(*database);
        outbox = std::make_unique<nurv::OutboxRepository>(*database, [] { return std::optional<std::string>("u-1"); });
        writes = std::make_unique<nurv::BikeCardRepository>(
            nurv::BikeCardRepository{*cache, *outbox, nurv::Clock::system(), [] { return nurv::generateUuidV4(); }});
        // One transaction holds all the seed rows, which spares a commit for each of the 10000
        // bikes.
        cache->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            nurv::EntityCacheWriteOptions options;
            options.analyticsUpdate = false;
            for (int i = 0; i < kBikes; ++i)
                cache->writeEntityCacheRecord(db, kAt, bikeId(i), "bikes", "upsert", bikePayload(i), options);
        });
        // Moves the seed rows from the write-ahead log into the file and empties the log, so the
        // timed writes do not start behind the seed's pages.
        database->open()->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so seeding is not
// measured. The benchmarks share this one database, so a later one starts from the rows the
// earlier ones left. It is destroyed after main returns, when the application object is already
// gone.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void cardSaveOurs(benchmark::State& state) {
    Fixture& f = fixture();
    int i = 0;
    // Incremented before use, so the first save carries 101. The count starts again whenever the
    // library calls this function anew.
    std::int64_t revision = 100;
    for (auto _ : state) {
        nurv::Json payload = bikePayload(i % kBikes);
        // Numbered by the iteration, not the bike, so a second pass still changes the name:
        // iteration 10000 saves b0 as number 10000.
        payload["name"] = "Велосипед " + std::to_string(i);
        payload["partner_share_bps"] = 9000;  // the stored value wins
        benchmark::DoNotOptimize(
            nurv::writeBikeEntity(*f.writes, kAt, bikeId(i % kBikes), std::move(payload), ++revision, false));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// Only local_ref is set on the record, and the other fields keep their defaults. Even iterations
// ask for repair and odd ones for free; as kBikes is even, a bike gets the same status on each
// pass.
void statusChangeOurs(benchmark::State& state) {
    Fixture& f = fixture();
    nurv::InventoryItemRecord item;
    int i = 0;
    for (auto _ : state) {
        item.local_ref = bikeId(i % kBikes);
        benchmark::DoNotOptimize(nurv::writeNextBikeStatus(*f.writes, item, i % 2 == 0 ? "repair" : "free"));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// One transaction: the stored payload read back, the row written, the
// event inserted; the JSON is built by text, the partner keys copied over.
void rawBikeWrite(benchmark::State& state) {
    // A connection of its own to the fixture's file; it waits up to five seconds for a lock
    // another connection holds. The three statements are prepared once, outside the timed loop,
    // and reused through resets.
    sqlite3* db = nullptr;
    sqlite3_open(fixture().path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    nurv::bench::RawStatement read(
        db,
        "SELECT revision, json_extract(payload_json, '$.partner_share_bps') FROM next_entity_cache WHERE "
        "entity_type = 'bikes' AND entity_id = ?");
    nurv::bench::RawStatement update(db,
                                     "UPDATE next_entity_cache SET payload_json = ?, revision = ?, changed_at = ?, "
                                     "cached_at = ? WHERE entity_type = 'bikes' AND entity_id = ?");
    // The sequence is one above the table's highest, so 41 gives 42 and an empty table gives 1.
    // The write lock taken at the start of the transaction keeps two writers from picking the same
    // number.
    nurv::bench::RawStatement event(
        db,
        "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, payload_hash, "
        "revision, status, created_at, updated_at, attempt_count, retry_count, local_sequence) VALUES (?, 'bikes', ?, "
        "'upsert', ?, '', ?, 'Pending', ?, ?, 0, 0, (SELECT COALESCE(MAX(local_sequence), 0) + 1 FROM "
        "next_outbox_events))");
    int i = 0;
    for (auto _ : state) {
        const std::string id = bikeId(i % kBikes);
        // IMMEDIATE takes the write lock before the read, so no other writer can change the
        // revision between reading it and writing its successor.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(read.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        std::int64_t revision = 1;
        // Goes into the JSON as bare text: b3 gives 2500, while b1, with no share stored, gives
        // the literal null. A stored JSON null is read back as SQL NULL, so it stays null on later
        // passes.
        std::string share = "null";
        if (sqlite3_step(read.stmt) == SQLITE_ROW) {
            revision = sqlite3_column_int64(read.stmt, 0) + 1;
            if (sqlite3_column_type(read.stmt, 1) != SQLITE_NULL)
                share = reinterpret_cast<const char*>(sqlite3_column_text(read.stmt, 1));
        }
        // The column's text pointer is no longer valid after the reset, so share must have its
        // copy by now.
        sqlite3_reset(read.stmt);
        // The object is left without its closing brace so that two texts can grow from it: the
        // cache row adds the partner share, the outbox event closes without it.
        const std::string body = "{\"id\":\"" + id + "\",\"name\":\"Велосипед " + std::to_string(i) +
                                 "\",\"category\":\"adult\",\"status\":\"maintenance\",\"updated_at\":\"" + kAt +
                                 "\",\"revision\":" + std::to_string(revision);
        const std::string row = body + ",\"partner_share_bps\":" + share + "}";
        const std::string sent = body + "}";
        const std::string eventId = nurv::generateUuidV4();
        // TRANSIENT makes SQLite copy the strings built in this iteration; kAt lasts for the whole
        // program, so STATIC can skip the copy.
        sqlite3_bind_text(update.stmt, 1, row.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update.stmt, 2, revision);
        sqlite3_bind_text(update.stmt, 3, kAt, -1, SQLITE_STATIC);
        sqlite3_bind_text(update.stmt, 4, kAt, -1, SQLITE_STATIC);
        sqlite3_bind_text(update.stmt, 5, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(update.stmt);
        sqlite3_reset(update.stmt);
        sqlite3_bind_text(event.stmt, 1, eventId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(event.stmt, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(event.stmt, 3, sent.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(event.stmt, 4, revision);
        sqlite3_bind_text(event.stmt, 5, kAt, -1, SQLITE_STATIC);
        sqlite3_bind_text(event.stmt, 6, kAt, -1, SQLITE_STATIC);
        // A failed insert turns the run into an error, so no figure is reported for a transaction
        // that lacks its event.
        if (sqlite3_step(event.stmt) != SQLITE_DONE) state.SkipWithError("event not written");
        sqlite3_reset(event.stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        ++i;
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(cardSaveOurs)->Name("BikeCardSave/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(rawBikeWrite)->Name("BikeCardSave/raw")->Unit(benchmark::kMicrosecond);
BENCHMARK(statusChangeOurs)->Name("BikeStatusChange/ours")->Unit(benchmark::kMicrosecond);
// The plain write sets both name and status, so the same function serves as the raw side of both
// pairs.
BENCHMARK(rawBikeWrite)->Name("BikeStatusChange/raw")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
