// Rental creation, booking activation, administrative correction, update and
// close on a season-sized cache (50000
// rentals, 100000 items, 100000 cash rows, 100000 business operations),
// beside plain sqlite3 calls writing the same rows in one transaction.
// Both sides start from the same state: each round of either side first
// seeds the same rows (untimed) and then writes the round's rental, its
// items and bikes (a booking activation its booking too) by the ids ours
// writes. Before the timing one round of each side is checked to write as
// many rows of each type to the cache, the outbox and the meta table; the
// bench fails otherwise.

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/build_booking_activate_operation.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"
#include "rentals/operations/bodies/build_rental_create_operation.h"
#include "rentals/operations/close/build_rental_close_operation.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/update/build_rental_update_operation.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_entity_rows.h"
#include "raw_statement.h"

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

// One loop over kOperations seeds the items, the cash rows and the operations. Row i goes to
// rental i % kRentals, so rental 0 owns rows 0 and 50000 of each type, two per rental.
constexpr int kRentals = 50000;
constexpr int kOperations = 100000;
const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";
// The one client of the bench. It is seeded once, and the bookings, the seeded open rentals and
// the creation inputs refer to it.
const char* const kClient = "c1c1c1c1-0000-4000-8000-000000000001";
const char* const kAt = "2026-06-01T10:00:00.000Z";

std::string numbered(const char* head, int n) { return nurv::bench::numberedId(head, n); }

using nurv::bench::finished;

// Holds the database and, for each operation, a seeding method and an inputs method that must
// agree on ids, prices and revision 1. The directory is declared first so that it is removed last,
// after the store and the database are gone.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::string path;
    nurv::LoginRecord admin;
    nurv::EmployeeRecord employee;
    // One counter serves all the operations and both sides. As no number comes up twice, id heads
    // shared by several raw writers, such as "fbfbfbfb" for operations, still give a new row each
    // time.
    int next = 0;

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
        auto db = store->openPreparedDatabase();
        seed(*db, "clients", kClient, {{"id", kClient}});
        // Stores a category catalog built from an empty list under its metadata key, so the entry
        // is there before the first operation runs. OR REPLACE covers the case that the key
        // already exists.
        db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                    {nurv::kInventoryCategoryRegistryKeyV2,
                     nurv::inventoryCategoryCatalogToJson(nurv::makeInventoryCategoryCatalog({}, 1)).dump()});
        // Ten transactions of 10000 steps keep each commit to a bounded size: 40000 rows in each
        // of the first five and 30000 in the rest. The inner loop always runs a full batch, so
        // kOperations has to stay a multiple of 10000; with 105000 it would seed 110000 steps.
        for (int start = 0; start < kOperations; start += 10000) {
            db->transaction([&] {
                for (int i = start; i < start + 10000; ++i) {
                    const std::string rental = numbered("d0d0d0d0", i % kRentals);
                    seed(*db, "rental_items", numbered("10101010", i),
                         {{"id", numbered("10101010", i)}, {"rental_id", rental}, {"price", 500.0}});
                    seed(*db, "cash_operations", numbered("cacacaca", i),
                         {{"id", numbered("cacacaca", i)},
                          {"type", "income"},
                          {"amount", 500.0},
                          {"date", "2026-06-01"},
                          {"rental_id", rental}});
                    seed(*db, "business_operations", numbered("0b0b0b0b", i),
                         {{"id", numbered("0b0b0b0b", i)}, {"kind", "rental_update"}, {"rental_id", rental}});
                    // Rental numbers repeat from i = 50000 on, so the rental row is written in the
                    // first half only, once per rental.
                    if (i < kRentals) {
                        seed(*db, "rentals", rental, {{"id", rental}, {"status", "closed"}, {"point_id", kPoint}});
                    }
                }
            });
        }
        // Empties the write-ahead log into the database file, so that the first measured operation
        // does not start with the seed data still in the log.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    // Writes one cache row directly, without running an operation. Revision 1 is set in the write
    // options; the payloads repeat it where a row needs it in its body. The method opens no
    // transaction, so callers with several rows wrap them in one.
    void seed(nurv::SqliteDatabase& db, const std::string& type, const std::string& id, const nurv::Json& payload) {
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db, kAt, id, type, "upsert", payload, options);
    }

    // Bikes, and a booking of one bike, for round n.
    void seedRound(int n) {
        // Serves both creation and activation: creation takes bikes b1 and b2, activation takes
        // the booking and bike b3. A round uses one part and leaves the other as it is, so both
        // operations get the same seeding.
        auto db = store->openPreparedDatabase();
        db->transaction([&] {
            for (const char* head : {"b1b1b1b1", "b2b2b2b2", "b3b3b3b3"}) {
                seed(*db, "bikes", numbered(head, n),
                     {{"id", numbered(head, n)}, {"point_id", kPoint}, {"status", "available"}, {"revision", 1}});
            }
            // The total is 100 with nothing prepaid, so the activation has the full 100 to
            // collect, which is the cash entry in activate(n).
            seed(*db, "bookings", numbered("b0b0b0b0", n),
                 {{"id", numbered("b0b0b0b0", n)},
                  {"point_id", kPoint},
                  {"client_id", kClient},
                  {"status", "reserved"},
                  {"total_amount", 100.0},
                  {"prepayment_amount", 0.0}});
            seed(*db, "booking_items", numbered("22222222", n),
                 {{"id", numbered("22222222", n)},
                  {"booking_id", numbered("b0b0b0b0", n)},
                  {"bike_id", numbered("b3b3b3b3", n)}});
        });
    }

    // An active rental of one item paid 1000 in cash, for round n.
    void seedCorrectionRound(int n) {
        // The ids, the price of 1000 and revision 1 are repeated in correct(n), which describes
        // this state as the one to be corrected.
        auto db = store->openPreparedDatabase();
        const std::string rental = numbered("d2d2d2d2", n);
        db->transaction([&] {
            seed(*db, "bikes", numbered("b4b4b4b4", n),
                 {{"id", numbered("b4b4b4b4", n)}, {"point_id", kPoint}, {"status", "rented"}, {"revision", 1}});
            seed(*db, "rentals", rental,
                 {{"id", rental},
                  {"point_id", kPoint},
                  {"client_id", kClient},
                  {"status", "active"},
                  {"total_amount", 1000.0},
                  {"paid_amount", 1000.0},
                  {"revision", 1}});
            seed(*db, "rental_items", numbered("13131313", n),
                 {{"id", numbered("13131313", n)},
                  {"rental_id", rental},
                  {"bike_id", numbered("b4b4b4b4", n)},
                  {"price", 1000.0},
                  {"status", "active"}});
            // The payment to be replaced. The raw writer marks this same row as deleted, so its
            // "cbcbcbcb" head has to stay the same in both places.
            seed(*db, "cash_operations", numbered("cbcbcbcb", n),
                 {{"id", numbered("cbcbcbcb", n)},
                  {"type", "income"},
                  {"amount", 1000.0},
                  {"payment_method", "cash"},
                  {"entity_type", "rental"},
                  {"entity_id", rental}});
        });
    }

    // A running rental of two items on two rented bikes, 1000 paid in cash,
    // for round n of the update and close.
    void seedRunningRound(int n) {
        auto db = store->openPreparedDatabase();
        const std::string rental = numbered("d3d3d3d3", n);
        // The rental shows 1000 as paid, but no cash row is seeded for it; the update and the
        // close take in no new payment.
        db->transaction([&] {
            seed(*db, "rentals", rental,
                 {{"id", rental},
                  {"point_id", kPoint},
                  {"client_id", kClient},
                  {"status", "active"},
                  {"start_time", "2026-06-01T10:00:00.000Z"},
                  {"planned_end_time", "2026-06-01T11:00:00.000Z"},
                  {"total_amount", 1000.0},
                  {"paid_amount", 1000.0},
                  {"payment_method", "cash"},
                  {"revision", 1}});
            for (const char* head : {"14141414", "15151515"}) {
                // Pairs item 14… with bike b5… and item 15… with bike b6…. Making a std::string
                // compares the characters; two plain char pointers would compare addresses.
                // runningItems and writeRawChange use the same pairing.
                const std::string bike = numbered(head == std::string("14141414") ? "b5b5b5b5" : "b6b6b6b6", n);
                seed(*db, "bikes", bike, {{"id", bike}, {"point_id", kPoint}, {"status", "rented"}, {"revision", 1}});
                seed(*db, "rental_items", numbered(head, n),
                     {{"id", numbered(head, n)},
                      {"rental_id", rental},
                      {"bike_id", bike},
                      {"price", 500.0},
                      {"status", "active"}});
            }
        });
    }

    // The items exactly as seedRunningRound(n) left them, at 500 each. The sum stays at the paid
    // 1000, so neither the update nor the close changes any money.
    std::vector<nurv::RentalItemPriceLine> runningItems(int n) const {
        return {nurv::RentalItemPriceLine{
                    numbered("14141414", n), numbered("b5b5b5b5", n), nurv::Money::fromRoubles(500), {}, {}, {}},
                nurv::RentalItemPriceLine{
                    numbered("15151515", n), numbered("b6b6b6b6", n), nurv::Money::fromRoubles(500), {}, {}, {}}};
    }

    // A new comment and a later planned end.
    nurv::RentalUpdateInputs update(int n) {
        nurv::RentalUpdateInputs in;
        // The inputs point at the fixture's admin record rather than copying it, so they may be
        // used only while the fixture lives. The other input builders here do the same.
        in.login = &admin;
        in.administrator = true;
        in.employee = employee;
        in.point = nurv::RentalPoint{1, "Набережная", std::string(kPoint)};
        in.rentalId = numbered("d3d3d3d3", n);
        in.expectedRevision = 1;
        in.items = runningItems(n);
        in.comment = "Продлили";
        // Moves the planned end from the seeded 11:00 to 12:00. The operation happens at 10:30,
        // while the rental is still running.
        in.plannedEndTime = *nurv::Instant::parseIso8601("2026-06-01T12:00:00Z");
        in.occurredAt = *nurv::Instant::parseIso8601("2026-06-01T10:30:00Z");
        return in;
    }

    nurv::RentalCloseInputs close(int n) {
        nurv::RentalCloseInputs in;
        in.login = &admin;
        in.administrator = true;
        in.employee = employee;
        in.point = nurv::RentalPoint{1, "Набережная", std::string(kPoint)};
        in.rentalId = numbered("d3d3d3d3", n);
        in.expectedRevision = 1;
        in.items = runningItems(n);
        // Closes at 11:00, the seeded planned end, so the rental is neither early nor late.
        in.occurredAt = *nurv::Instant::parseIso8601("2026-06-01T11:00:00Z");
        return in;
    }

    // The rental's payment moved from cash to card.
    nurv::RentalAdminCorrectionInputs correct(int n) {
        nurv::RentalAdminCorrectionInputs in;
        in.actor = &admin;
        in.operationId = numbered("0c0c0c0c", n);
        in.rentalId = numbered("d2d2d2d2", n);
        in.expectedRevision = 1;
        in.operatorEmployee = employee;
        in.point = nurv::RentalPoint{1, "Набережная", std::string(kPoint)};
        in.reason = "Ошибка кассира";
        // The item is sent as it was seeded, still active at 1000, so the correction touches the
        // payment and not the price.
        in.items = {nurv::RentalItemState{
            numbered("13131313", n), numbered("b4b4b4b4", n), nurv::Money::fromRoubles(1000), "active", {}, {}}};
        in.totalAmount = nurv::Money::fromRoubles(1000);
        in.paidAmount = nurv::Money::fromRoubles(1000);
        // Both splits add up to the paid amount of 1000 and differ only in the method. The current
        // one has to describe the seeded cash row.
        in.currentComposition = {nurv::PaymentMethodAmount{"cash", nurv::Money::fromRoubles(1000)}};
        in.newComposition = {nurv::PaymentMethodAmount{"card", nurv::Money::fromRoubles(1000)}};
        in.operationTime = *nurv::Instant::parseIso8601("2026-06-01T12:00:00Z");
        return in;
    }

    nurv::RentalCreateInputs create(int n) {
        nurv::RentalCreateInputs in;
        in.login = &admin;
        // The fixture seeds no shift, so the inputs say that a rental without one is permitted.
        in.shiftlessPermitted = true;
        in.clientId = kClient;
        in.employee = employee;
        in.point = nurv::RentalPoint{1, "Набережная", std::string(kPoint)};
        in.rentalId = numbered("d1d1d1d1", n);
        in.tariffType = "hourly";
        in.start = *nurv::Instant::parseIso8601("2026-06-01T10:00:00Z");
        in.plannedEnd = *nurv::Instant::parseIso8601("2026-06-01T11:00:00Z");
        // Copies the start, so it has to come after the start is set. The rental thus begins at
        // the moment it is recorded.
        in.occurredAt = in.start;
        in.items = {nurv::RentalItemPriceLine{
                        numbered("11111111", n), numbered("b1b1b1b1", n), nurv::Money::fromRoubles(500), 1, {}, {}},
                    nurv::RentalItemPriceLine{
                        numbered("12121212", n), numbered("b2b2b2b2", n), nurv::Money::fromRoubles(500), 1, {}, {}}};
        // One cash payment covers both lines, 2 x 500 = 1000, so the rental is fully paid from the
        // beginning.
        in.cashEntries = {nurv::CashEntryDraft{std::nullopt, nurv::Money::fromRoubles(1000), "cash", "Rental", ""}};
        return in;
    }

    nurv::BookingActivateInputs activate(int n) {
        nurv::BookingActivateInputs in;
        in.operationId = numbered("0a0a0a0a", n);
        in.login = &admin;
        // The booking is named by its id alone; its other fields keep their defaults.
        in.booking.local_booking_id = numbered("b0b0b0b0", n);
        in.total = nurv::Money::fromRoubles(100);
        in.cashEntries = {nurv::CashEntryDraft{std::nullopt, nurv::Money::fromRoubles(100), "cash", "Прокат", ""}};
        in.employee = employee;
        in.occurredAt = *nurv::Instant::parseIso8601("2026-06-01T10:00:00Z");
        in.plannedEnd = *nurv::Instant::parseIso8601("2026-06-01T11:00:00Z");
        in.point = nurv::RentalPoint{1, "Набережная", std::string(kPoint)};
        in.selectedBikeIds = {numbered("b3b3b3b3", n)};
        // Keyed by the id of the selected bike. The value is the revision that seedRound gave it,
        // so both have to change together.
        in.expectedRevisions[numbered("b3b3b3b3", n)] = 1;
        return in;
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// One round of ours: its rows seeded (untimed), then the operation.
void createRound(Fixture& f, int n) { finished(nurv::buildRentalCreateOperation(f.store.get(), f.create(n))); }
// These wrappers build the inputs and run the operation, nothing more. The caller has to seed
// round n first, which lets it keep the seeding outside the clock while the building of the inputs
// is timed.
void activateRound(Fixture& f, int n) { finished(nurv::buildBookingActivateOperation(f.store.get(), f.activate(n))); }
void correctRound(Fixture& f, int n) {
    finished(nurv::buildRentalAdminCorrectionOperation(f.store.get(), f.correct(n)));
}
void updateRound(Fixture& f, int n) { finished(nurv::buildRentalUpdateOperation(f.store.get(), f.update(n))); }
void closeRound(Fixture& f, int n) { finished(nurv::buildRentalCloseOperation(f.store.get(), f.close(n))); }

using Seeding = void (Fixture::*)(int);
using Round = std::function<void(Fixture&, int)>;

// Times one of our operations. The seeding method and the round have to belong together, as the
// operation finds its rows by the ids of round n.
void oursRounds(benchmark::State& state, Seeding seed, const Round& round) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // A new number for each iteration, since an operation changes the rows it was given and
        // could not run on them again from the same state.
        const int n = ++f.next;
        (f.*seed)(n);
        state.ResumeTiming();
        round(f, n);
    }
}

// Fixes the point and the time for the raw rows. Pass the rental or booking id as parent for rows
// that hang under one, and null for rows without.
void upsertRow(sqlite3* db, const std::string& type, const std::string& id, const std::string& payload,
               const char* parent) {
    nurv::bench::upsertRawEntityRow(db, type, id, payload, parent, kPoint, kAt);
}

void outboxRow(sqlite3* db, const std::string& id, const std::string& payload) {
    nurv::bench::insertRawOutboxRow(db, id, payload, kAt);
}

// Joins the JSON by hand without escaping, so the id and the status must not contain quotes or
// backslashes. The raw writers use the text for the rental, the operation and the outbox row
// alike.
std::string rentalPayload(const std::string& rental, const char* status) {
    return R"({"id":")" + rental + R"(","status":")" + status + R"(","total_amount":1000.0})";
}

// The rows a creation (two items) or a booking activation (one item, the
// booking and its item) writes: rental, items, bikes, cash, operation and
// event, each
// written once with prepared statements and no checks.
void writeRawCreation(sqlite3* db, int n, bool activation) {
    // The activation inputs name no rental, so this side uses a head of its own here, while a
    // creation uses the id that create(n) sends.
    const std::string rental = numbered(activation ? "a2a2a2a2" : "d1d1d1d1", n);
    const std::string payload = rentalPayload(rental, "active");
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    upsertRow(db, "rentals", rental, payload, nullptr);
    // Both cases end at seven cache rows and one outbox row. A creation writes 1 rental, 2 items,
    // 2 bikes, 1 cash row and 1 operation; an activation writes 1 rental, 1 item, 1 bike, the
    // booking, its item, 1 cash row and 1 operation.
    const std::vector<std::pair<std::string, std::string>> items =
        activation
            ? std::vector<std::pair<std::string, std::string>>{{numbered("f1f1f1f1", n), numbered("b3b3b3b3", n)}}
            : std::vector<std::pair<std::string, std::string>>{{numbered("11111111", n), numbered("b1b1b1b1", n)},
                                                               {numbered("12121212", n), numbered("b2b2b2b2", n)}};
    for (const auto& [item, bike] : items) {
        upsertRow(db, "rental_items", item, R"({"rental_id":")" + rental + R"(","price":500.0})", rental.c_str());
        // The bike was seeded as available at revision 1, so this replaces an existing row, while
        // the item above is a new one.
        upsertRow(db, "bikes", bike, R"({"id":")" + bike + R"(","status":"rented","revision":2})", nullptr);
    }
    // Both ids come from seedRound(n), so these two upserts update rows and add none.
    if (activation) {
        const std::string booking = numbered("b0b0b0b0", n);
        upsertRow(db, "bookings", booking, R"({"id":")" + booking + R"(","status":"active","revision":2})", nullptr);
        upsertRow(db, "booking_items", numbered("22222222", n),
                  R"({"booking_id":")" + booking + R"(","status":"active","revision":2})", booking.c_str());
    }
    upsertRow(db, "cash_operations", numbered("fcfcfcfc", n), R"({"type":"income","amount":1000.0})", nullptr);
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload, nullptr);
    outboxRow(db, numbered("fbfbfbfb", n), payload);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The rows a correction writes: rental, item, the old cash row marked
// deleted, the new split row, operation and event.
void writeRawCorrection(sqlite3* db, int n) {
    const std::string rental = numbered("d2d2d2d2", n);
    const std::string payload = rentalPayload(rental, "active");
    // One transaction for the round means one commit; without it each upsert would commit on its
    // own and the raw time would mostly show that.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    upsertRow(db, "rentals", rental, payload, nullptr);
    upsertRow(db, "rental_items", numbered("13131313", n), R"({"rental_id":")" + rental + R"(","price":1000.0})",
              rental.c_str());
    // The old payment stays in the cache as a row with a deleted flag, so the correction updates
    // one cash row and adds another. The round comes to five cache rows, of which the new payment
    // and the operation are added.
    upsertRow(db, "cash_operations", numbered("cbcbcbcb", n), R"({"type":"income","amount":1000.0,"deleted":true})",
              rental.c_str());
    upsertRow(db, "cash_operations", numbered("fefefefe", n), R"({"type":"income","amount":1000.0})", rental.c_str());
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload, nullptr);
    outboxRow(db, numbered("fbfbfbfb", n), payload);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The rows an update or close of two items writes: rental, both items,
// the bikes (a close only), operation and event.
void writeRawChange(sqlite3* db, int n, bool close) {
    // An update writes four cache rows: two items, the rental and the operation. A close adds the
    // two bikes and writes six. In both cases the operation is the one row that did not exist
    // before.
    const std::string rental = numbered("d3d3d3d3", n);
    const std::string payload = rentalPayload(rental, close ? "completed" : "active");
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const char* head : {"14141414", "15151515"}) {
        upsertRow(db, "rental_items", numbered(head, n), R"({"rental_id":")" + rental + R"(","price":500.0})",
                  rental.c_str());
        if (close) {
            // The same item and bike pairing as in seedRunningRound, so the close frees the bikes
            // that were seeded as rented.
            const std::string bike = numbered(head == std::string("14141414") ? "b5b5b5b5" : "b6b6b6b6", n);
            upsertRow(db, "bikes", bike, R"({"id":")" + bike + R"(","status":"available","revision":2})", nullptr);
        }
    }
    upsertRow(db, "rentals", rental, payload, nullptr);
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload, nullptr);
    outboxRow(db, numbered("fbfbfbfb", n), payload);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

using RawRound = std::function<void(sqlite3*, int)>;

// One round of each side from the same seeded rows writes as many rows of
// each type, checked once per operation before the timing.
bool writesDiffer(benchmark::State& state, Seeding seed, const Round& ours, const RawRound& raw) {
    // Seeds and runs one round of each side and compares the counts. Our operation writes through
    // the store, yet its rows are counted over the raw connection, which sees them once they are
    // committed.
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    int n = ++f.next;
    (f.*seed)(n);
    const std::string oursRows = nurv::bench::rowsAWriteWrote(db, [&] { ours(f, n); });
    // The second side gets its own seeded round, because the first has already changed the rows of
    // the previous number.
    n = ++f.next;
    (f.*seed)(n);
    const std::string rawRows = nurv::bench::rowsAWriteWrote(db, [&] { raw(db, n); });
    // This connection serves the check alone and is closed on the way out; rawRounds opens another
    // for the timing.
    sqlite3_close(db);
    return nurv::bench::sidesDiffer(state, "rows written (cache by type | added to cache, outbox, meta)", oursRows,
                                    rawRows);
}

// Our round is passed in for the comparison only; the timed loop runs the raw writer alone.
void rawRounds(benchmark::State& state, Seeding seed, const Round& ours, const RawRound& raw) {
    // Returns before the timed loop when the counts differ, so no raw time is reported for unequal
    // work.
    if (writesDiffer(state, seed, ours, raw)) return;
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    // Seeding commits over the store's connection between the raw writes, so a lock still held
    // there is waited for, up to five seconds.
    sqlite3_busy_timeout(db, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        const int n = ++f.next;
        (f.*seed)(n);
        state.ResumeTiming();
        raw(db, n);
    }
    sqlite3_close(db);
}

// Each benchmark pairs an operation with the seeding that makes its rows. The raw benchmarks below
// have to name the same pairs, or the two sides would start from different states.
void rentalCreateOurs(benchmark::State& state) { oursRounds(state, &Fixture::seedRound, createRound); }
void bookingActivateOurs(benchmark::State& state) { oursRounds(state, &Fixture::seedRound, activateRound); }
void adminCorrectionOurs(benchmark::State& state) { oursRounds(state, &Fixture::seedCorrectionRound, correctRound); }
void rentalUpdateOurs(benchmark::State& state) { oursRounds(state, &Fixture::seedRunningRound, updateRound); }
void rentalCloseOurs(benchmark::State& state) { oursRounds(state, &Fixture::seedRunningRound, closeRound); }

void rentalCreateRaw(benchmark::State& state) {
    rawRounds(state, &Fixture::seedRound, createRound, [](sqlite3* db, int n) { writeRawCreation(db, n, false); });
}
void bookingActivateRaw(benchmark::State& state) {
    // The flag selects the activation rows in the shared writer; the creation above passes false.
    rawRounds(state, &Fixture::seedRound, activateRound, [](sqlite3* db, int n) { writeRawCreation(db, n, true); });
}
void adminCorrectionRaw(benchmark::State& state) {
    // Passed without a lambda, since this writer already takes just the connection and the round
    // number.
    rawRounds(state, &Fixture::seedCorrectionRound, correctRound, writeRawCorrection);
}
void rentalUpdateRaw(benchmark::State& state) {
    rawRounds(state, &Fixture::seedRunningRound, updateRound, [](sqlite3* db, int n) { writeRawChange(db, n, false); });
}
void rentalCloseRaw(benchmark::State& state) {
    rawRounds(state, &Fixture::seedRunningRound, closeRound, [](sqlite3* db, int n) { writeRawChange(db, n, true); });
}

}  // namespace

// The count is fixed because each iteration needs a freshly seeded round. A raw benchmark takes
// two more numbers for its check, so one pair uses 202 + 200 = 402 rounds when each benchmark runs
// once.
BENCHMARK(rentalCreateRaw)->Name("RentalCreate/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalCreateOurs)->Name("RentalCreate/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(bookingActivateRaw)->Name("BookingActivate/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(bookingActivateOurs)->Name("BookingActivate/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(adminCorrectionRaw)->Name("AdminCorrection/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(adminCorrectionOurs)->Name("AdminCorrection/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalUpdateRaw)->Name("RentalUpdate/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalUpdateOurs)->Name("RentalUpdate/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalCloseRaw)->Name("RentalClose/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rentalCloseOurs)->Name("RentalClose/ours")->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    // Comes before the benchmarks, so the fixture and the operations run with the application
    // object in place.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
