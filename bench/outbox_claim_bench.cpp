// Claiming a batch of 100 events from an outbox of 200000 rows, of which
// 2000 wait (some held back behind dead letters of their entity), beside the
// same statements run with plain sqlite3 calls on the same database file.

#include "core/database/main_database.h"
#include "sync/outbox/outbox_repository.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Compares the repository's claim with the same work done by hand on one shared database file. The
// fixture stores the events, marks the old ones applied and turns 50 of them into dead letters
// that block a later event of the same entity. Each iteration claims a full batch, then puts the
// claimed rows back with the clock paused, so the next iteration meets the same state. Both
// benchmarks therefore depend on release() undoing whatever a claim writes.
constexpr int kRows = 200000;
constexpr int kWaiting = 2000;
constexpr int kHeldEntities = 50;  // entities with a dead letter before their pending events
constexpr int kBatch = 100;

// Pads the number to seven digits, so eventId(178040) gives evt-0178040. The fixture uses it both
// to store an event and to find it again, so the two always agree.
std::string eventId(int i) {
    char id[24];
    std::snprintf(id, sizeof id, "evt-%07d", i);
    return id;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::OutboxRepository> outbox;
    std::string path;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        outbox = std::make_unique<nurv::OutboxRepository>(*database, [] { return std::optional<std::string>(); });
        auto db = database->open();
        // Stores pages of 10000 events, one transaction each. The inner bound is not clipped, so
        // kRows has to stay a multiple of 10000: 205000 would store 210000 rows. With i % 20000 as
        // the entity number, events 20000 apart belong to the same entity.
        for (int start = 0; start < kRows; start += 10000) {
            db->transaction([&] {
                for (int i = start; i < start + 10000; ++i) {
                    const std::string entity = "c" + std::to_string(i % 20000);
                    outbox->storeOutboxEvent(*db, entity, "clients", eventId(i),
                                             {{"id", entity}, {"name", "Client " + std::to_string(i)}}, 1,
                                             {false, "upsert"});
                }
            });
        }
        // The last 2000 rows wait; the rest were applied long ago. The first
        // event of a few entities is a dead letter, which holds their later
        // events back.
        db->execute(
            "UPDATE next_outbox_events SET status = 'Applied', first_sent_at = created_at WHERE "
            "local_sequence <= ?",
            {kRows - kWaiting});
        // The waiting events are 198000 to 199999, one for each of the entities c18000 to c19999.
        // The dead letters are 178000, 178040 and so on to 179960, each exactly 20000 before a
        // waiting event and so of the same entity. This holds back every fortieth waiting event
        // and leaves 1950 that can be claimed.
        for (int n = 0; n < kHeldEntities; ++n) {
            db->execute("UPDATE next_outbox_events SET status = 'DeadLetter' WHERE event_id = ?",
                        {eventId(kRows - kWaiting - 20000 + n * 40)});
        }
        // Moves what the write-ahead log holds into the database file and empties the log, so the
        // timed claims do not start on top of the seeding's log.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    // Puts the claimed events back, so that every iteration claims the same.
    void release() {
        // Only claimed rows are in Sending, so the applied rows and the dead letters stay as they
        // are. Status and submit_transport both matter to the raw side: its update only takes rows
        // that are Pending with no transport.
        database->open()->execute(
            "UPDATE next_outbox_events SET status = 'Pending', lease_expires_at = NULL, attempt_count = 0, "
            "retry_count = 0, first_sent_at = NULL, submit_transport = NULL WHERE status = 'Sending'");
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void claimOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto claimed = f.outbox->claimOutboxBatch(false, kBatch, "legacy_sync");
        if (claimed.size() != static_cast<std::size_t>(kBatch)) state.SkipWithError("batch size");
        state.PauseTiming();
        f.release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Finalizes the statement when the scope ends, on whichever path claimRaw leaves.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
};

// The claim's statements: lease recovery, the candidate and in-flight reads,
// two hold reads per candidate and the guarded update, in one transaction.
// Rows are read column by column; nothing is decoded into records.
int claimRaw(sqlite3* db, const std::string& now, const std::string& leaseEnd) {
    // Takes the write lock at once, so no other connection can change the rows between the reads
    // and the updates that depend on them.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    Statement recover(db,
                      "UPDATE next_outbox_events SET status = 'DeadLetter' WHERE status = 'Sending' AND "
                      "recovery_cycle_count > 0 AND lease_expires_at IS NOT NULL AND lease_expires_at <= ?");
    sqlite3_bind_text(recover.stmt, 1, now.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(recover.stmt);
    // Has no LIMIT, since the number of held rows is not known beforehand; the loop stops at
    // kBatch instead. Here 103 candidates are read for 100 claims, because the 1st, 41st and 81st
    // are held.
    Statement candidates(db,
                         "SELECT event_id, entity_type, entity_id, local_sequence, next_attempt_at, payload_hash, "
                         "revision, operation, status FROM next_outbox_events WHERE status IN ('Pending', "
                         "'ReceiptVerifiedAbsent') ORDER BY local_sequence ASC");
    // Has no filter on the entity, so each candidate reads all 50 dead letters and the match is
    // made in the loop below.
    Statement holds(db,
                    "SELECT event_id, entity_type, entity_id, status, local_sequence, recovery_cycle_count FROM "
                    "next_outbox_events WHERE local_sequence < ? AND (status IN ('DeadLetter', "
                    "'ReceiptProbeInFlight', 'RejectedPendingReconcile', 'ReceiptVerifiedAbsent', "
                    "'ReceiptIdentityMismatch') OR (status = 'Sending' AND recovery_cycle_count > 0)) ORDER BY "
                    "local_sequence ASC");
    Statement tasks(db,
                    "SELECT t.event_id, t.entity_type, t.entity_id, o.local_sequence FROM next_reconciliation_tasks t "
                    "JOIN next_outbox_events o ON o.event_id = t.event_id WHERE t.state IN ('PendingSnapshot', "
                    "'SnapshotInFlight', 'Blocked') AND o.local_sequence < ? ORDER BY o.local_sequence ASC");
    Statement claim(db,
                    "UPDATE next_outbox_events SET status = 'Sending', updated_at = ?, attempt_count = 1, "
                    "retry_count = 1, first_sent_at = ?, lease_expires_at = ?, submit_transport = 'legacy_sync' "
                    "WHERE event_id = ? AND status = 'Pending' AND submit_transport IS NULL");
    // Once one event of an entity is held, its later events are held too, which keeps the entity's
    // events in order.
    std::set<std::string> waitingEntities;
    int claimed = 0;
    while (claimed < kBatch && sqlite3_step(candidates.stmt) == SQLITE_ROW) {
        const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(candidates.stmt, 0));
        const std::string entity = reinterpret_cast<const char*>(sqlite3_column_text(candidates.stmt, 2));
        const sqlite3_int64 sequence = sqlite3_column_int64(candidates.stmt, 3);
        bool held = waitingEntities.count(entity) != 0;
        sqlite3_bind_int64(holds.stmt, 1, sequence);
        while (sqlite3_step(holds.stmt) == SQLITE_ROW) {
            if (entity == reinterpret_cast<const char*>(sqlite3_column_text(holds.stmt, 2))) held = true;
        }
        // A statement that has been stepped must be reset before it takes new bindings for the
        // next candidate.
        sqlite3_reset(holds.stmt);
        sqlite3_bind_int64(tasks.stmt, 1, sequence);
        // The rows are stepped through for their cost alone and do not affect held.
        while (sqlite3_step(tasks.stmt) == SQLITE_ROW) {
        }
        sqlite3_reset(tasks.stmt);
        if (held) {
            waitingEntities.insert(entity);
            continue;
        }
        sqlite3_bind_text(claim.stmt, 1, now.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(claim.stmt, 2, now.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(claim.stmt, 3, leaseEnd.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(claim.stmt, 4, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(claim.stmt);
        // The update changes no row when its guard fails, so such a candidate does not use up a
        // place in the batch.
        if (sqlite3_changes(db) == 1) ++claimed;
        sqlite3_reset(claim.stmt);
    }
    // The loop usually stops with this scan still on a row; the reset ends the read before the
    // commit.
    sqlite3_reset(candidates.stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return claimed;
}

void claimRawSqlite(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    // release() writes through the repository's own connection, so this one waits up to five
    // seconds for a lock instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    for (auto _ : state) {
        if (claimRaw(db, "2026-01-01T00:00:00.000Z", "2026-01-01T00:02:00.000Z") != kBatch) {
            state.SkipWithError("batch size");
        }
        state.PauseTiming();
        f.release();
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(claimRawSqlite)->Name("Claim100of200k/raw")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(claimOurs)->Name("Claim100of200k/ours")->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
