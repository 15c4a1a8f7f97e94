// The legacy backend's booking writer: a one-bike booking as one
// "pending_create" row with its one "booking.create", later changes folded
// into that create or queued as patches, deletion, and the issue as a
// rental, each in one transaction.

#include "bookings/operations/legacy_booking_writes.h"
#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "core/base/errors.h"
#include "core/net/legacy_api_client.h"

#include <gtest/gtest.h>

#include "operations_fixture.h"

namespace nurv {
namespace {

using testing::sqlite3Output;

// Exercises the legacy booking writer against the fixture's SQLite database. A test calls a
// writer, then reads back the two tables it touches: bookings_cache, the local copy of the
// booking, and outbox_operations, the queue of changes. Checking both after one call shows whether
// row and queue moved together. What gets queued depends on the booking's identity: a negative id
// goes with its own queued create, a positive one with patches, and id 0 with nothing. The last
// test adds the rental and inventory tables, which an issue changes along with the booking.
class LegacyBookingWritesTest : public testing::OperationsDatabaseTest {
protected:
    // The prepayment is a third of the total, 300 of 900 roubles, which is what makes the stored
    // payment status "partial" in the tests below.
    LegacyBookingCreate create() {
        LegacyBookingCreate c;
        c.client.id = 41;
        c.client.last_name = "Смирнова";
        c.client.first_name = "Ольга";
        c.client.phone_normalized = "+79161234567";
        c.bike.id = 12;
        c.bike.name = "Stels Navigator 500";
        c.bike.category = "adult";
        c.point = RentalPoint{3, "Центр", std::nullopt};
        c.start = clock.now() + std::chrono::hours(1);
        c.hours = 2;
        c.halfHour = true;
        c.total = Money::fromKopecks(90000);
        c.prepayment = Money::fromKopecks(30000);
        c.prepaymentMethod = "Наличные";
        return c;
    }
    std::string q(const std::string& sql) { return sqlite3Output(file(), sql); }
    // Reads the stored row back as a record, since the writers take a BookingRecord and the id
    // given to a new booking is known only from the table. Call it only while bookings_cache holds
    // exactly one row.
    BookingRecord rowRecord() {
        const std::vector<Json> rows = db().query("SELECT * FROM bookings_cache");
        EXPECT_EQ(rows.size(), 1u);
        return bookingRecordFromRow(rows.front());
    }
    const std::string device = "vantle-device";
};

TEST_F(LegacyBookingWritesTest, ABookingIsOnePendingRowAndOneCreateThatLaterChangesRewrite) {
    const std::string localId = createLegacyBooking(*database, clock, device, create());
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins with
    // this prefix".
    EXPECT_EQ(localId.rfind("vantle_", 0), 0u);
    EXPECT_EQ(q("SELECT local_state || '|' || status || '|' || payment_status || '|' || local_booking_id FROM "
                "bookings_cache"),
              "pending_create|reserved|partial|" + localId);
    // In SQL, joining text with NULL gives NULL, so COALESCE keeps the whole line readable when
    // the create has no row_id.
    EXPECT_EQ(q("SELECT operation_type || '|' || table_name || '|' || COALESCE(row_id, '-') FROM outbox_operations"),
              "booking.create|bookings|-");
    const Json payload = Json::parse(q("SELECT payload_json FROM outbox_operations"));
    EXPECT_EQ(payload.at("local_booking_id"), localId);
    EXPECT_EQ(payload.at("tariff_type"), "hourly");
    EXPECT_EQ(payload.at("half_hours"), true);
    EXPECT_EQ(payload.at("client_name"), "Смирнова Ольга");
    EXPECT_EQ(payload.at("source_type"), "desktop");

    // A payment and a no-show of the queued booking rewrite its create.
    const BookingRecord booking = rowRecord();
    EXPECT_LT(booking.id, 0);
    // Both words are empty, so the writer has to supply them: the status ends as "unpaid" although
    // the booking was stored as "partial". The type reads "Наличные", the same word the create
    // carried.
    updateLegacyBookingPayment(*database, clock, device, booking, "", "");
    // The record was read before the payment change and still says "partial". The row must
    // nevertheless end as "unpaid", so a status change may not write the record's other fields
    // back.
    changeLegacyBookingStatus(*database, clock, device, booking, "no_show");
    EXPECT_EQ(q("SELECT COUNT(*) FROM outbox_operations"), "1");
    const Json rewritten = Json::parse(q("SELECT payload_json FROM outbox_operations"));
    EXPECT_EQ(rewritten.at("payment_type"), "Наличные");
    EXPECT_EQ(rewritten.at("payment_status"), "unpaid");
    EXPECT_EQ(rewritten.at("status"), "no_show");
    EXPECT_EQ(q("SELECT status || '|' || payment_status || '|' || local_state FROM bookings_cache"),
              "no_show|unpaid|pending_create");

    // Deleting it drops the create with the row.
    deleteLegacyBooking(*database, clock, device, rowRecord());
    EXPECT_EQ(q("SELECT COUNT(*) FROM outbox_operations"), "0");
    EXPECT_EQ(q("SELECT COUNT(*) FROM bookings_cache"), "0");
}

TEST_F(LegacyBookingWritesTest, AKnownBookingIsPatchedAndItsDeletionQueued) {
    // A positive id and no local id: there is no create to fold a change into, so changes travel
    // as operations that name row 77.
    BookingRecord known;
    known.id = 77;
    known.status = "reserved";
    db().execute(
        "INSERT INTO bookings_cache (id, status, payment_status, local_state, cached_at) VALUES (77, "
        "'reserved', 'unpaid', '', 'x')");
    updateLegacyBookingPayment(*database, clock, device, known, "Карта", "paid");
    EXPECT_EQ(q("SELECT operation_type || '|' || row_id FROM outbox_operations"), "booking.patch|77");
    const Json patch = Json::parse(q("SELECT payload_json FROM outbox_operations"));
    // The patch carries the booking's id under two keys, "id" and "booking_id", and both are
    // expected.
    EXPECT_EQ(patch.at("id"), 77);
    EXPECT_EQ(patch.at("booking_id"), 77);
    EXPECT_EQ(patch.at("payment_type"), "Карта");
    EXPECT_EQ(q("SELECT payment_type || '|' || local_state FROM bookings_cache"), "Карта|pending_patch");
    deleteLegacyBooking(*database, clock, device, known);
    // The inner query sorts by rowid, so the joined text shows the order of queueing. The deletion
    // comes after the patch and does not replace it, unlike a booking with a queued create, whose
    // queue is left empty.
    EXPECT_EQ(q("SELECT group_concat(operation_type, ',') FROM (SELECT operation_type FROM outbox_operations ORDER BY "
                "rowid)"),
              "booking.patch,table.delete");
    EXPECT_EQ(q("SELECT COUNT(*) FROM bookings_cache"), "0");
}

TEST_F(LegacyBookingWritesTest, EdgesOfTheQueue) {
    // A booking with neither a server id nor a local id leaves no operation.
    db().execute("INSERT INTO bookings_cache (id, status, local_state, cached_at) VALUES (0, 'reserved', '', 'x')");
    BookingRecord nothing;
    nothing.id = 0;
    deleteLegacyBooking(*database, clock, device, nothing);
    // The row still goes although nothing is queued for it.
    EXPECT_EQ(q("SELECT COUNT(*) FROM outbox_operations") + "|" + q("SELECT COUNT(*) FROM bookings_cache"), "0|0");
    // A local booking whose create was already sent: its row changes, nothing
    // is queued.
    db().execute(
        "INSERT INTO bookings_cache (id, status, local_booking_id, local_state, cached_at) VALUES (-5, "
        "'reserved', 'vantle_1_abcdef', 'pending_create', 'x')");
    // The outbox is empty here, so there is no create to rewrite, and the negative id gives a
    // patch no server row to name.
    BookingRecord sent;
    sent.id = -5;
    sent.local_booking_id = "vantle_1_abcdef";
    changeLegacyBookingStatus(*database, clock, device, sent, "cancelled");
    EXPECT_EQ(q("SELECT COUNT(*) FROM outbox_operations"), "0");
    EXPECT_EQ(q("SELECT status FROM bookings_cache"), "cancelled");
    // A failure of the row write leaves no queued change behind.
    db().execute("INSERT INTO bookings_cache (id, status, local_state, cached_at) VALUES (9, 'reserved', '', 'x')");
    // The trigger refuses only updates of bookings_cache, so an insert into the outbox would
    // succeed by itself. An empty outbox afterwards therefore shows that both writes share one
    // transaction. It is created after row 9 is inserted and would not block inserts anyway.
    db().execute(
        "CREATE TRIGGER refuse_rows BEFORE UPDATE ON bookings_cache BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END");
    BookingRecord known;
    known.id = 9;
    EXPECT_ANY_THROW(updateLegacyBookingPayment(*database, clock, device, known, "Карта", "paid"));
    EXPECT_EQ(q("SELECT COUNT(*) FROM outbox_operations"), "0");
}

TEST_F(LegacyBookingWritesTest, IssuingMakesTheRentalAndActivatesTheBookingTogether) {
    // The id must equal the bike id in create(), or the issue would have no inventory row to turn
    // from "reserved" to "rented".
    db().execute(
        "INSERT INTO inventory_cache (id, name, status, cached_at) VALUES (12, 'Stels Navigator 500', "
        "'reserved', 'x')");
    createLegacyBooking(*database, clock, device, create());
    LegacyApiClient api(BackendConfig(), clock);
    LegacyRentalInventoryCache inventory(*database, api, clock);
    const std::string group = issueLegacyBooking(inventory, *database, clock, device, rowRecord());
    EXPECT_EQ(group.rfind("vantle_booking_", 0), 0u);
    // The returned group id is the link between the two records: the booking keeps it as
    // activated_group_id and the rental as group_id.
    EXPECT_EQ(q("SELECT status || '|' || activated_group_id FROM bookings_cache"), "activated|" + group);
    EXPECT_EQ(q("SELECT status || '|' || payment_status || '|' || group_id || '|' || local_state FROM rental_cache"),
              "active|partial|" + group + "|pending_create");
    EXPECT_EQ(q("SELECT status FROM inventory_cache WHERE id = 12"), "rented");
    // The booking's change went into its own queued create.
    EXPECT_EQ(q("SELECT group_concat(operation_type, ',') FROM (SELECT operation_type FROM outbox_operations ORDER BY "
                "rowid)"),
              "booking.create,rental.create");
    // A default record names no bike. The try block is used instead of a throw macro so that the
    // message shown to the user can be compared too.
    BookingRecord bikeless;
    try {
        issueLegacyBooking(inventory, *database, clock, device, bikeless);
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "У брони нет велосипеда");
    }
}

}  // namespace
}  // namespace nurv
