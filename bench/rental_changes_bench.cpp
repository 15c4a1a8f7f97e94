// The changes of a rental from the rentals list on the season's cache
// (200000 cached entities, 40000 cash rows among them): the close of a
// running rental of three items, the refund of one returned item (beside an
// earlier refund), the partial close of one item and the reopen of a closed
// rental of two items, beside plain sqlite3 calls writing the same rows in
// one transaction.
// Both sides start from the same state: each round of either side first
// seeds the same rental (untimed) and then writes its rows by the ids ours
// writes. Before the timing one round of each side is checked to write as
// many rows of each type to the cache, the outbox and the meta table; the
// bench fails otherwise.

#include "core/database/main_database.h"
#include "rentals/changes/partial/build_rental_partial_close_operation.h"
#include "rentals/changes/refund/build_rental_refund_operation.h"
#include "rentals/changes/reopen/build_rental_reopen_operation.h"
#include "rentals/operations/close/build_rental_close_operation.h"
#include "rentals/operations/store/business_operation_store.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_entity_rows.h"
#include "raw_statement.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Times four rental changes through the operation builders and through bare sqlite3 writes to the
// same database file. One Fixture serves the whole process, and its counter hands each iteration a
// new round n. seedRound writes that round's rental with the timer paused, then either a Change
// runs the builder on it or writeRawChange writes the rows a RawChange describes. Row ids are made
// from a fixed head and n, which is how seeding, inputs and raw writes meet on the same rows. The
// raw benchmarks also compare the row counts of both sides before their loop.
const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kClient = "c1c1c1c1-0000-4000-8000-000000000001";
const char* const kAt = "2026-06-01T10:00:00.000Z";

// The head tells the kind of row and n the round, so equal arguments always name the same row.
std::string numbered(const char* head, int n) { return nurv::bench::numberedId(head, n); }

using nurv::bench::finished;

// Member order matters for destruction: the store refers to the database and goes first, then the
// database, and the temporary directory goes last.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::string path;
    nurv::LoginRecord admin;
    nurv::EmployeeRecord employee;
    nurv::RentalPoint point{1, "Набережная", std::string(kPoint)};
    // The last round handed out, shared by all benchmarks of both sides. It is incremented before
    // use, so the first round is 1 and no rental is seeded twice.
    int next = 0;

    // Fills the cache through the store, so the store comes first. The client is seeded once here
    // because the rentals of all rounds belong to it.
    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        admin.role = "super_admin";
        admin.login = "anna";
        employee.id = 7;
        employee.local_ref = "eeeeeeee-0000-4000-8000-000000000001";
        nurv::bench::seedSeasonCache(store->entityCache());
        auto db = store->openPreparedDatabase();
        seed(*db, "clients", kClient, {{"id", kClient}, {"balance", 0}});
        // Moves the write-ahead log into the database file and empties it, so the timed writes do
        // not start behind the log left by the bulk seeding.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        // The raw side opens its own connection by this path.
        path = database->filePath()->string();
    }

    // Writes on the caller's connection, so seedRound can put many calls in one transaction.
    // Revision 1 is what the inputs below name as the expected revision.
    void seed(nurv::SqliteDatabase& db, const std::string& type, const std::string& id, const nurv::Json& payload) {
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db, kAt, id, type, "upsert", payload, options);
    }

    // A rental of round n with its items on their bikes and its income row;
    // a running one is paid 1500 with an earlier refund of 100, a closed one
    // was closed at 11:00.
    void seedRound(int n, int items, bool running) {
        auto db = store->openPreparedDatabase();
        const std::string rental = numbered("d3d3d3d3", n);
        // One commit for the whole round: nine rows for a running rental of three items (the
        // rental, three bikes, three items, the income and the earlier refund), six for a closed
        // rental of two.
        db->transaction([&] {
            // Each item costs 500, so three items make 1500 and two make 1000, paid in full.
            nurv::Json payload = {{"id", rental},
                                  {"point_id", kPoint},
                                  {"client_id", kClient},
                                  {"status", running ? "active" : "completed"},
                                  {"start_time", "2026-06-01T10:00:00.000Z"},
                                  {"planned_end_time", "2026-06-01T11:00:00.000Z"},
                                  {"total_amount", 500.0 * items},
                                  {"paid_amount", 500.0 * items},
                                  {"payment_method", "cash"},
                                  {"payment_status", "paid"},
                                  {"revision", 1}};
            // Only a closed rental has an actual end; for a running one the field is absent rather
            // than null.
            if (!running) payload["actual_end_time"] = "2026-06-01T11:00:00.000Z";
            seed(*db, "rentals", rental, payload);
            for (int i = 0; i < items; ++i) {
                const std::string bike = numbered(itemBikeHead(i), n);
                seed(*db, "bikes", bike,
                     {{"id", bike},
                      {"point_id", kPoint},
                      {"status", running ? "rented" : "available"},
                      {"revision", 1}});
                seed(*db, "rental_items", numbered(itemHead(i), n),
                     {{"id", numbered(itemHead(i), n)},
                      {"rental_id", rental},
                      {"bike_id", bike},
                      {"price", 500.0},
                      {"status", running ? "active" : "completed"}});
            }
            seed(*db, "cash_operations", numbered("cbcbcbcb", n),
                 {{"id", numbered("cbcbcbcb", n)},
                  {"type", "income"},
                  {"amount", 500.0 * items},
                  {"payment_method", "cash"},
                  {"entity_type", "rental"},
                  {"entity_id", rental},
                  {"occurred_at", "2026-06-01T10:00:00.000Z"}});
            // With 1500 paid and 100 already returned, 1400 is left when the measured refund of
            // 200 comes.
            if (running) {
                seed(*db, "cash_operations", numbered("cececece", n),
                     {{"id", numbered("cececece", n)},
                      {"type", "expense"},
                      {"amount", 100.0},
                      {"payment_method", "cash"},
                      {"entity_type", "rental_refund"},
                      {"entity_id", rental}});
            }
        });
    }
    // There are three heads and no range check, so i must be 0, 1 or 2 and a round can have at
    // most three items. A head of its own for each position keeps the items of one round apart.
    static const char* itemHead(int i) {
        static const char* const kHeads[] = {"14141414", "15151515", "16161616"};
        return kHeads[i];
    }
    // Follows the same positions as itemHead: item i of a round is always on bike i, and the same
    // limit of three applies.
    static const char* itemBikeHead(int i) {
        static const char* const kHeads[] = {"b5b5b5b5", "b6b6b6b6", "b7b7b7b7"};
        return kHeads[i];
    }
    // Describes the seeded items again for the inputs, so the count and the price of 500 have to
    // match seedRound. With revisions set each line carries revision 1, otherwise none; close
    // passes false and reopen true.
    std::vector<nurv::RentalItemPriceLine> lines(int n, int items, bool revisions) const {
        std::vector<nurv::RentalItemPriceLine> out;
        for (int i = 0; i < items; ++i) {
            out.push_back(nurv::RentalItemPriceLine{numbered(itemHead(i), n),
                                                    numbered(itemBikeHead(i), n),
                                                    nurv::Money::fromRoubles(500),
                                                    revisions ? std::optional<std::int64_t>(1) : std::nullopt,
                                                    {},
                                                    {}});
        }
        return out;
    }

    // Needs a running round of three items. The inputs keep a pointer to admin, which lives as
    // long as the fixture. The closing time of 11:00 equals the planned end, so the rental is
    // neither short nor overdue.
    nurv::RentalCloseInputs close(int n) {
        nurv::RentalCloseInputs in;
        in.login = &admin;
        in.administrator = true;
        in.employee = employee;
        in.point = point;
        in.rentalId = numbered("d3d3d3d3", n);
        in.expectedRevision = 1;
        in.items = lines(n, 3, false);
        in.occurredAt = *nurv::Instant::parseIso8601("2026-06-01T11:00:00Z");
        return in;
    }
    // Returns 200 of the 500 paid for item 0, at 10:40 while the rental is still running; the
    // other two items are not named.
    nurv::RentalRefundInputs refund(int n) {
        nurv::RentalRefundInputs in;
        in.login = &admin;
        in.clientId = kClient;
        in.employee = employee;
        in.occurredAt = *nurv::Instant::parseIso8601("2026-06-01T10:40:00Z");
        in.refundAmount = nurv::Money::fromRoubles(200);
        in.point = point;
        in.refundMethod = "cash";
        in.rentalId = numbered("d3d3d3d3", n);
        in.itemIds = {numbered(itemHead(0), n)};
        in.rentalRevision = 1;
        return in;
    }
    // Closes item 0 of the three, twenty minutes before the planned end. Here the caller supplies
    // the operation id, and numbering it by round makes it new each time.
    nurv::RentalPartialCloseInputs partial(int n) {
        nurv::RentalPartialCloseInputs in;
        in.login = &admin;
        in.administrator = true;
        in.employee = employee;
        in.expectedRevision = 1;
        in.itemIds = {numbered(itemHead(0), n)};
        in.now = *nurv::Instant::parseIso8601("2026-06-01T10:40:00Z");
        in.operationId = numbered("9a9a9a9a", n);
        in.point = point;
        in.rentalId = numbered("d3d3d3d3", n);
        return in;
    }
    // Needs a closed round of two items, which is what reopenChange asks seedRound for. Both lines
    // carry their revisions.
    nurv::RentalReopenInputs reopen(int n) {
        nurv::RentalReopenInputs in;
        in.login = &admin;
        in.mayReopen = true;
        in.administrator = true;
        in.employee = employee;
        in.expectedRevision = 1;
        in.items = lines(n, 2, true);
        in.point = point;
        in.reason = "Клиент вернулся";
        in.rentalId = numbered("d3d3d3d3", n);
        return in;
    }
};

// Built on first use. The benchmarks call it before their loops, so the long seeding of the cache
// is never timed.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// A change of ours on round n's rental, and the round it starts from.
struct Change {
    // These two go to seedRound and must agree with the inputs that run builds: close lists three
    // items and reopen two, on a rental that is already closed.
    int items = 3;
    bool running = true;
    std::function<void(Fixture&, int)> run;
};

// Kept as a static so that the ours and raw benchmarks of a change share one description and start
// from the same kind of round.
const Change& closeChange() {
    static const Change change{
        3, true, [](Fixture& f, int n) { finished(nurv::buildRentalCloseOperation(f.store.get(), f.close(n))); }};
    return change;
}
const Change& refundChange() {
    static const Change change{
        3, true, [](Fixture& f, int n) { finished(nurv::buildRentalRefundOperation(f.store.get(), f.refund(n))); }};
    return change;
}
const Change& partialCloseChange() {
    static const Change change{3, true, [](Fixture& f, int n) {
                                   finished(nurv::buildRentalPartialCloseOperation(f.store.get(), f.partial(n)));
                               }};
    return change;
}
const Change& reopenChange() {
    static const Change change{
        2, false, [](Fixture& f, int n) { finished(nurv::buildRentalReopenOperation(f.store.get(), f.reopen(n))); }};
    return change;
}

// Round n's rental seeded, untimed.
int seededRound(benchmark::State& state, Fixture& f, const Change& change) {
    state.PauseTiming();
    // Each iteration takes a rental of its own, since a change uses up the state it starts from: a
    // closed rental could not be closed again.
    const int n = ++f.next;
    f.seedRound(n, change.items, change.running);
    state.ResumeTiming();
    return n;
}

void ours(benchmark::State& state, const Change& change) {
    Fixture& f = fixture();
    // The round is an argument of run, so it is fully seeded and the timer is running again before
    // the change begins.
    for (auto _ : state) change.run(f, seededRound(state, f, change));
}

void rentalCloseOurs(benchmark::State& state) { ours(state, closeChange()); }
void rentalRefundOurs(benchmark::State& state) { ours(state, refundChange()); }
void rentalPartialCloseOurs(benchmark::State& state) { ours(state, partialCloseChange()); }
void rentalReopenOurs(benchmark::State& state) { ours(state, reopenChange()); }

// Each raw row gets the same point and time; parent stays null for rows written without an owning
// rental.
void upsertRow(sqlite3* db, const std::string& type, const std::string& id, const std::string& payload,
               const char* parent = nullptr) {
    nurv::bench::upsertRawEntityRow(db, type, id, payload, parent, kPoint, kAt);
}

// The rows a change writes, each once with prepared statements and no
// checks: the items and their bikes, the rental when it changes, a refund
// row, the operation and its event.
struct RawChange {
    // The defaults describe one item handed back. The benchmarks fill these fields by position, so
    // their order matters.
    int items = 1;
    const char* itemStatus = "completed";
    const char* bikeStatus = "available";
    const char* rentalStatus = nullptr;  // none: the rental row is not written
    bool refundRow = false;
};

// Uses the ids seedRound used, so the item, bike and rental writes replace seeded rows, while the
// refund and operation rows are new. All of it is one transaction, so the raw side pays for a
// single commit.
void writeRawChange(sqlite3* db, int n, const RawChange& change) {
    const std::string rental = numbered("d3d3d3d3", n);
    // One payload serves both the operation's cache row and its outbox row.
    const std::string payload = R"({"id":")" + rental + R"(","status":"active","total_amount":1500.0})";
    // Takes the write lock at the start, so any waiting for another writer happens here and not in
    // the middle of the rows.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Starts from item 0, the item that refund() and partial() name, so a change of one item
    // touches the same item on both sides.
    for (int i = 0; i < change.items; ++i) {
        const std::string bike = numbered(Fixture::itemBikeHead(i), n);
        upsertRow(db, "rental_items", numbered(Fixture::itemHead(i), n),
                  R"({"rental_id":")" + rental + R"(","price":500.0,"status":")" + change.itemStatus + R"("})",
                  rental.c_str());
        upsertRow(db, "bikes", bike,
                  R"({"id":")" + bike + R"(","status":")" + change.bikeStatus + R"(","revision":2})");
    }
    if (change.rentalStatus != nullptr) {
        upsertRow(db, "rentals", rental,
                  R"({"id":")" + rental + R"(","status":")" + change.rentalStatus + R"(","total_amount":1500.0})");
    }
    if (change.refundRow) {
        // Has another head than the earlier refund from seedRound, so it adds a row instead of
        // replacing that one.
        upsertRow(db, "cash_operations", numbered("fcfcfcfc", n),
                  R"({"type":"expense","amount":200.0,"entity_type":"rental_refund","entity_id":")" + rental + R"("})",
                  rental.c_str());
    }
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload);
    nurv::bench::insertRawOutboxRow(db, numbered("fbfbfbfb", n), payload, kAt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// One round of each side from the same seeded rental writes as many rows of
// each type, checked once per change before the timing.
bool writesDiffer(benchmark::State& state, sqlite3* db, const Change& change, const RawChange& rawChange) {
    Fixture& f = fixture();
    int n = ++f.next;
    f.seedRound(n, change.items, change.running);
    const std::string oursRows = nurv::bench::rowsAWriteWrote(db, [&] { change.run(f, n); });
    n = ++f.next;
    f.seedRound(n, change.items, change.running);
    const std::string rawRows = nurv::bench::rowsAWriteWrote(db, [&] { writeRawChange(db, n, rawChange); });
    return nurv::bench::sidesDiffer(state, "rows written (cache by type | added to cache, outbox, meta)", oursRows,
                                    rawRows);
}

void raw(benchmark::State& state, const Change& change, const RawChange& rawChange) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    // The store works on the same file, so a locked database is waited for up to five seconds
    // instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // A difference skips the loop but does not return, so the connection is closed on either path.
    if (!writesDiffer(state, db, change, rawChange))
        for (auto _ : state) writeRawChange(db, seededRound(state, f, change), rawChange);
    sqlite3_close(db);
}

void rentalCloseRaw(benchmark::State& state) {
    // Three items, three bikes, the rental and the operation make eight cache rows, plus one
    // outbox row.
    raw(state, closeChange(), RawChange{3, "completed", "available", "completed"});
}
void rentalRefundRaw(benchmark::State& state) {
    // The rental row is written but stays active, since two items are still out. With the refund
    // row this makes five cache rows.
    raw(state, refundChange(), RawChange{1, "completed", "available", "active", true});
}
void rentalPartialCloseRaw(benchmark::State& state) {
    // The same rows as a refund without the refund row: item, bike, rental and operation, four in
    // the cache.
    raw(state, partialCloseChange(), RawChange{1, "completed", "available", "active"});
}
void rentalReopenRaw(benchmark::State& state) {
    // The statuses go the other way: both items active and both bikes rented again, six cache rows
    // with the rental and the operation.
    raw(state, reopenChange(), RawChange{2, "active", "rented", "active"});
}

}  // namespace

// The count is fixed because each iteration leaves a new rental in the database; both sides of
// each pair thus add 200 timed rounds, whatever their speed. In each pair the raw side, which runs
// writesDiffer, is registered first, so in registration order the check comes before both timings.
BENCHMARK(rentalCloseRaw)->Name("RentalClose/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalCloseOurs)->Name("RentalClose/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalRefundRaw)->Name("RentalRefund/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalRefundOurs)->Name("RentalRefund/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalPartialCloseRaw)->Name("RentalPartialClose/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalPartialCloseOurs)->Name("RentalPartialClose/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalReopenRaw)->Name("RentalReopen/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalReopenOurs)->Name("RentalReopen/ours")->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    // Created before the benchmarks first call fixture() and kept until they have all run.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
