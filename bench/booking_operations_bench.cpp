// The bookings section's writes on a season's bookings (20000 bookings with
// 30000 items, each item on a bike of its own): a payment, a cancellation and a deletion of
// a booking of two bikes, and the creation of one over two free bikes,
// beside plain sqlite3 calls writing the same rows in one transaction.
// Both sides start from the same state: each round takes the season's next
// booking of two bikes (a creation the next two free bikes), so the plain
// side changes the rows ours changes (no other booking holds its bikes, so
// a cancellation or deletion frees both on either side). Before the timing one round of each
// side is checked to write as many rows of each type to the cache, the
// outbox and the meta table; the bench fails otherwise.

#include "bookings/operations/booking_operation_store.h"
#include "core/database/main_database.h"
#include "rentals/operations/store/business_operation_store.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_entity_rows.h"
#include "raw_statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kClient = "c1c1c1c1-0000-4000-8000-000000000001";
const char* const kAt = "2026-06-01T10:00:00.000Z";
constexpr int kBookings = 20000;
constexpr int kBikes = 2 * kBookings;
// Free bikes outside the season's bookings, two for each creation of either
// side (a run of three repetitions makes about 1 800).
constexpr int kFreeBikes = 8000;

std::string numbered(const char* head, int n) { return nurv::bench::numberedId(head, n); }
std::string bookingId(int n) { return numbered("b0b0b0b0", n); }
std::string bikeId(int n) { return numbered("b1b1b1b1", n % kBikes); }
std::string freeBikeId(int n) { return numbered("b4b4b4b4", n % kFreeBikes); }

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::unique_ptr<nurv::BookingOperationStore> bookings;
    std::string path;
    nurv::RentalPoint point{1, "Набережная", std::string(kPoint)};
    nurv::ClientRecord client;
    // The next booking of the season each round takes; one of two bikes
    // below kBookings / 2 has a second item.
    int next = 0;
    // The next pair of free bikes a creation reserves.
    int nextCreation = 0;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        bookings = std::make_unique<nurv::BookingOperationStore>(*store);
        client.id = 1;
        client.local_client_id = kClient;
        client.last_name = "Смирнова";
        auto db = store->openPreparedDatabase();
        db->transaction([&] {
            seed(*db, "clients", kClient, {{"id", kClient}, {"last_name", "Смирнова"}});
            for (int b = 0; b < kBikes; ++b)
                seed(*db, "bikes", bikeId(b),
                     {{"id", bikeId(b)}, {"point_id", kPoint}, {"status", "reserved"}, {"revision", 1}});
            for (int b = 0; b < kFreeBikes; ++b)
                seed(*db, "bikes", freeBikeId(b),
                     {{"id", freeBikeId(b)}, {"point_id", kPoint}, {"status", "available"}, {"revision", 1}});
            for (int n = 0; n < kBookings; ++n) {
                const std::string booking = bookingId(n);
                seed(*db, "bookings", booking,
                     {{"id", booking},
                      {"point_id", kPoint},
                      {"client_id", kClient},
                      {"status", "reserved"},
                      {"start_time", "2026-06-02T10:00:00.000Z"},
                      {"end_time", "2026-06-02T12:00:00.000Z"},
                      {"prepayment_amount", 500.0},
                      {"payment_status", "partial"},
                      {"total_amount", 1200.0},
                      {"revision", 1}});
                // Every booking has one item; the first half a second one.
                const int items = n < kBookings / 2 ? 2 : 1;
                for (int i = 0; i < items; ++i) {
                    const std::string item = numbered(i == 0 ? "b2b2b2b2" : "b3b3b3b3", n);
                    seed(*db, "booking_items", item,
                         {{"id", item}, {"booking_id", booking}, {"bike_id", bikeId(2 * n + i)}, {"revision", 1}});
                }
            }
        });
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    void seed(nurv::SqliteDatabase& db, const std::string& type, const std::string& id, const nurv::Json& payload) {
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db, kAt, id, type, "upsert", payload, options);
    }

    // The next booking of two bikes as the list holds it.
    nurv::BookingRecord nextBooking() {
        nurv::BookingRecord booking;
        const int n = next++ % (kBookings / 2);
        booking.id = n + 1;
        booking.local_booking_id = bookingId(n);
        booking.status = "reserved";
        return booking;
    }

    // A booking of the next two free bikes: a creation takes only bikes that
    // are still available.
    nurv::BookingCreateRequest creation() {
        const int n = nextCreation++;
        nurv::BookingCreateRequest request;
        request.client = client;
        request.point = point;
        for (int i = 0; i < 2; ++i) {
            nurv::InventoryItemRecord bike;
            bike.id = kBikes + (2 * n + i) % kFreeBikes;
            bike.local_ref = freeBikeId(2 * n + i);
            bike.revision = 1;
            request.bikes.push_back(bike);
        }
        request.start = *nurv::Instant::parseIso8601("2026-06-03T10:00:00Z");
        request.hours = 2;
        request.total = nurv::Money::fromRoubles(1200);
        return request;
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// One write of ours on the season's next booking (a creation: on the next
// two free bikes).
void payOne(Fixture& f) { f.bookings->updateBookingPayment(f.nextBooking(), "Карта", "paid"); }
void cancelOne(Fixture& f) { f.bookings->changeBookingStatus(f.nextBooking(), "cancelled"); }
void deleteOne(Fixture& f) { f.bookings->deleteBooking(f.nextBooking()); }
void createOne(Fixture& f) { benchmark::DoNotOptimize(f.bookings->createNextBooking(f.creation())); }

void paymentOurs(benchmark::State& state) {
    for (auto _ : state) payOne(fixture());
}
void cancellationOurs(benchmark::State& state) {
    for (auto _ : state) cancelOne(fixture());
}
void deletionOurs(benchmark::State& state) {
    for (auto _ : state) deleteOne(fixture());
}
void creationOurs(benchmark::State& state) {
    for (auto _ : state) createOne(fixture());
}

void upsertRow(sqlite3* db, const std::string& type, const std::string& id, const std::string& payload,
               const char* parent = nullptr) {
    nurv::bench::upsertRawEntityRow(db, type, id, payload, parent, kPoint, kAt);
}

// The rows a write changes, each once with prepared statements and no
// checks or reads: the booking, its items when they change, its bikes when
// their status changes, each with its event.
struct RawWrite {
    int items = 0;
    int bikes = 0;
    const char* bookingStatus = "reserved";
};

void event(sqlite3* db, const std::string& id, const std::string& payload) {
    nurv::bench::insertRawOutboxRow(db, id, payload, kAt);
}

// The next booking's rows (a creation: a new booking over the next two
// free bikes).
void writeRaw(sqlite3* db, Fixture& f, const RawWrite& write, bool creation) {
    const int n = creation ? f.nextCreation++ : f.next++ % (kBookings / 2);
    const std::string booking = creation ? numbered("f0f0f0f0", n) : bookingId(n);
    const std::string payload = R"({"id":")" + booking + R"(","status":")" + write.bookingStatus +
                                R"(","payment_method":"card","payment_status":"paid","revision":2})";
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    upsertRow(db, "bookings", booking, payload);
    event(db, booking, payload);
    for (int i = 0; i < write.items; ++i) {
        const std::string item =
            creation ? numbered(i == 0 ? "f1f1f1f1" : "f2f2f2f2", n) : numbered(i == 0 ? "b2b2b2b2" : "b3b3b3b3", n);
        const std::string itemPayload = R"({"id":")" + item + R"(","booking_id":")" + booking + R"(","revision":2})";
        upsertRow(db, "booking_items", item, itemPayload, booking.c_str());
        event(db, item, itemPayload);
    }
    for (int i = 0; i < write.bikes; ++i) {
        const std::string bike = creation ? freeBikeId(2 * n + i) : bikeId(2 * n + i);
        const std::string bikePayload =
            R"({"id":")" + bike + R"(","status":")" + (creation ? "reserved" : "available") + R"(","revision":2})";
        upsertRow(db, "bikes", bike, bikePayload);
        event(db, bike, bikePayload);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// One round of each side writes as many rows of each type, checked once per
// write before the timing.
bool writesDiffer(benchmark::State& state, const std::function<void(Fixture&)>& ours, const RawWrite& write,
                  bool creation) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    const std::string oursRows = nurv::bench::rowsAWriteWrote(db, [&] { ours(f); });
    const std::string rawRows = nurv::bench::rowsAWriteWrote(db, [&] { writeRaw(db, f, write, creation); });
    sqlite3_close(db);
    return nurv::bench::sidesDiffer(state, "rows written (cache by type | added to cache, outbox, meta)", oursRows,
                                    rawRows);
}

void raw(benchmark::State& state, const RawWrite& write, bool creation = false) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    for (auto _ : state) writeRaw(db, f, write, creation);
    sqlite3_close(db);
}

constexpr RawWrite kPaymentWrite{0, 0, "reserved"};
constexpr RawWrite kCancellationWrite{0, 2, "cancelled"};
constexpr RawWrite kDeletionWrite{2, 2, "deleted"};
// A new booking: the booking, two items and two reserved bikes.
constexpr RawWrite kCreationWrite{2, 2, "reserved"};

void paymentRaw(benchmark::State& state) {
    if (!writesDiffer(state, payOne, kPaymentWrite, false)) raw(state, kPaymentWrite);
}
void cancellationRaw(benchmark::State& state) {
    if (!writesDiffer(state, cancelOne, kCancellationWrite, false)) raw(state, kCancellationWrite);
}
void deletionRaw(benchmark::State& state) {
    if (!writesDiffer(state, deleteOne, kDeletionWrite, false)) raw(state, kDeletionWrite);
}
void creationRaw(benchmark::State& state) {
    if (!writesDiffer(state, createOne, kCreationWrite, true)) raw(state, kCreationWrite, true);
}

}  // namespace

BENCHMARK(paymentRaw)->Name("BookingPayment/raw")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(paymentOurs)->Name("BookingPayment/ours")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(cancellationRaw)->Name("BookingCancellation/raw")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(cancellationOurs)->Name("BookingCancellation/ours")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(deletionRaw)->Name("BookingDeletion/raw")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(deletionOurs)->Name("BookingDeletion/ours")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(creationRaw)->Name("BookingCreation/raw")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(creationOurs)->Name("BookingCreation/ours")->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
