// What the outbox costs as it fills: storing one event in an outbox of 50000
// delivered rows beside the same call on an empty one, and the applied marks
// of one 5000-event answer beside the same guarded UPDATE run with plain
// sqlite3 calls in one transaction.

#include "core/database/main_database.h"
#include "sync/outbox/outbox_repository.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures two costs of the outbox on temporary databases. The first pair of benchmarks adds one
// event at a time to an outbox that began empty and to one already holding delivered rows. The
// second pair marks a claimed batch as applied, through the repository and through plain
// statements, and claims the batch again with the clock paused before the next round. That second
// pair shares one database and one list of claimed records, so each round must leave the rows
// claimed for the next.
constexpr int kDelivered = 50000;
constexpr int kAnswerEvents = 5000;
// Both sides of the marks store this same text with each row, so they write equal amounts.
const char* const kAnswer = R"({"applied":["evt"],"duplicates":[]})";

// The prefix keeps groups of ids apart within one outbox: old-0000005 and new-0000005 are
// different events. A prefix longer than 23 characters would have its digits cut off by the
// buffer, and ids could then repeat.
std::string eventId(const char* prefix, int i) {
    char id[32];
    std::snprintf(id, sizeof id, "%s-%07d", prefix, i);
    return id;
}

struct Outbox {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::OutboxRepository> outbox;
    // Never goes back, so each enqueued event has a new id and is a new booking, even across
    // several runs on the same outbox.
    int next = 0;

    Outbox() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        outbox = std::make_unique<nurv::OutboxRepository>(*database, [] { return std::optional<std::string>(); });
    }

    // `count` events of distinct clients, stored in pages of 10000.
    void store(const char* prefix, int count) {
        auto db = database->open();
        // The inner bound is clipped to count, so any count works: 5000 events make one short
        // page, 50000 make five full ones.
        for (int start = 0; start < count; start += 10000) {
            db->transaction([&] {
                for (int i = start; i < std::min(count, start + 10000); ++i) {
                    const std::string entity = std::string(prefix) + std::to_string(i);
                    outbox->storeOutboxEvent(*db, entity, "clients", eventId(prefix, i),
                                             {{"id", entity}, {"name", "Client " + std::to_string(i)}}, 1,
                                             {false, "upsert"});
                }
            });
        }
    }

    // One booking's write: the event in the feature's own transaction.
    void enqueueOne() {
        auto db = database->open();
        const std::string id = eventId("new", next++);
        // The event is written on the connection that opened the transaction, so the measured time
        // covers the opening, the insert and the commit.
        db->transaction([&] {
            outbox->enqueueOutboxEvent(*db, id, "bookings", id, {{"id", id}, {"status", "new"}}, 1);
        });
    }
};

// Empty only at the start: the warm-up call and 2000 iterations leave 2001 events in it, still few
// beside the other outbox's 50000.
Outbox& emptyOutbox() {
    static Outbox instance;
    return instance;
}

Outbox& deliveredOutbox() {
    // The initializer runs once, so filling and marking are not repeated on later calls. The
    // update has no WHERE clause and marks every row, which is right only here, before any new
    // booking has been added.
    static Outbox* instance = [] {
        static Outbox filled;
        filled.store("old", kDelivered);
        auto db = filled.database->open();
        db->execute(
            "UPDATE next_outbox_events SET status = 'Applied', first_sent_at = created_at, server_response_json = ?",
            {kAnswer});
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        return &filled;
    }();
    return *instance;
}

void enqueueOn(benchmark::State& state, Outbox& outbox) {
    outbox.enqueueOne();  // the first call of a connection runs the schema pass
    for (auto _ : state) outbox.enqueueOne();
}

void enqueueEmpty(benchmark::State& state) { enqueueOn(state, emptyOutbox()); }
void enqueueDelivered(benchmark::State& state) { enqueueOn(state, deliveredOutbox()); }

// 5000 events claimed for sending, and their records as the push holds them.
struct Answer {
    // Comes first because claim() works through it and claimed is filled from it; the constructor
    // must store the events before it claims them.
    Outbox outbox;
    std::vector<nurv::OutboxEventRecord> claimed;
    std::string path;

    Answer() {
        outbox.store("ans", kAnswerEvents);
        claim();
        path = outbox.database->filePath()->string();
    }

    // Returns all rows to Pending, whatever the last round left, and claims the whole batch
    // afresh. Without it the second round would find the rows Applied rather than Sending, and the
    // raw update would change none of them.
    void claim() {
        outbox.database->open()->execute(
            "UPDATE next_outbox_events SET status = 'Pending', lease_expires_at = NULL, first_sent_at = NULL, "
            "submit_transport = NULL, server_response_json = NULL");
        claimed = outbox.outbox->claimOutboxBatch(true, kAnswerEvents, "legacy_sync");
    }
};

Answer& answer() {
    static Answer instance;
    return instance;
}

void marksOurs(benchmark::State& state) {
    Answer& a = answer();
    const std::optional<std::string> answerText(kAnswer);
    for (auto _ : state) {
        int applied = 0;
        a.outbox.outbox->writeAnswerMarks([&] {
            for (const nurv::OutboxEventRecord& event : a.claimed)
                applied += a.outbox.outbox->markSendingApplied(event, answerText);
        });
        // Each of the 5000 events must be marked exactly once; a lower sum means that some rows no
        // longer matched their claimed record.
        if (applied != kAnswerEvents) state.SkipWithError("applied count");
        state.PauseTiming();
        a.claim();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAnswerEvents);
}

void marksRaw(benchmark::State& state) {
    Answer& a = answer();
    sqlite3* db = nullptr;
    sqlite3_open(a.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    // The last seven parameters are the guard: a row changes only if its identity, operation,
    // payload hash and revision still equal the claimed record and it is still Sending.
    const char* sql =
        "UPDATE next_outbox_events SET status = ?, updated_at = ?, last_error = ?, server_response_json = ?, "
        "lease_expires_at = NULL, next_attempt_at = NULL, failure_class = NULL WHERE event_id = ? AND entity_type = ? "
        "AND entity_id = ? AND operation = ? AND payload_hash = ? AND revision = ? AND status = ?";
    const std::string now = "2026-01-01T00:00:00.000Z";
    for (auto _ : state) {
        int applied = 0;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* update = nullptr;
        // Prepared once per answer inside the timing, then reused for all 5000 rows through the
        // reset at the end of each pass.
        sqlite3_prepare_v2(db, sql, -1, &update, nullptr);
        for (const nurv::OutboxEventRecord& event : a.claimed) {
            // Literals outlive the statement and are bound without a copy; for the strings bound
            // as transient SQLite makes its own copy.
            sqlite3_bind_text(update, 1, "Applied", -1, SQLITE_STATIC);
            sqlite3_bind_text(update, 2, now.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_null(update, 3);
            sqlite3_bind_text(update, 4, kAnswer, -1, SQLITE_STATIC);
            sqlite3_bind_text(update, 5, event.event_id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 6, event.entity_type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 7, event.entity_id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 8, event.operation.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 9, event.payload_hash.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 10, event.revision);
            sqlite3_bind_text(update, 11, "Sending", -1, SQLITE_STATIC);
            sqlite3_step(update);
            // Adds 1 for a row that passed the guard and 0 for one that did not, so the sum can be
            // checked against the batch size.
            applied += sqlite3_changes(db);
            sqlite3_reset(update);
        }
        sqlite3_finalize(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (applied != kAnswerEvents) state.SkipWithError("applied count");
        state.PauseTiming();
        // Has to follow the commit: claim() writes through another connection, which cannot get
        // the write lock while this transaction is open.
        a.claim();
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kAnswerEvents);
}

}  // namespace

// The fixed count limits how far both outboxes grow while measured, so the full one goes from
// 50000 rows to 52001 and the gap between the two stays wide.
BENCHMARK(enqueueEmpty)->Name("EnqueueOutboxEvent/empty")->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(enqueueDelivered)->Name("EnqueueOutboxEvent/full")->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(marksRaw)->Name("AnswerMarks5000/raw")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(marksOurs)->Name("AnswerMarks5000/ours")->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
