// The booking write of the rental changes: the cache row and its outbox
// event together, the event's payload and merging, and a failing caller's
// transaction that leaves neither behind.

#include "rentals/changes/actions/write_booking_entity_change.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "operations_fixture.h"

namespace nurv {
namespace {

using testing::sqlite3Output;

// Serves both as the entity id of the write and as the payload's "id", so the row and event
// queries find one booking.
constexpr const char* kBooking = "b0b0b0b0-0000-4000-8000-000000000001";

class WriteBookingEntityChangeTest : public testing::OperationsDatabaseTest {
protected:
    // Passes a fixed time and entity type, so tests differ only in payload, revision and merging.
    // No connection is handed over, so the write commits by itself.
    std::string write(const Json& payload, std::int64_t revision, bool coalesce = true,
                      const std::optional<Json>& outboxPayload = std::nullopt) {
        return writeBookingEntityChange(*store, "2026-05-01T09:00:00.000Z", kBooking, "bookings", payload, revision,
                                        coalesce, outboxPayload);
    }
    // Reads the database file rather than asking the store, so it sees what was committed.
    // Ordering by rowid gives insertion order.
    std::string events() {
        return sqlite3Output(file(),
                             "SELECT entity_type || '|' || entity_id || '|' || payload_json FROM "
                             "next_outbox_events ORDER BY rowid");
    }
};

TEST_F(WriteBookingEntityChangeTest, WritesTheRowAndOneEventCarryingThePayloadOrTheOutboxPayload) {
    struct Case {
        const char* name;
        std::optional<Json> outboxPayload;
        Json expectedEvent;
    };
    const Json payload = {{"id", kBooking}, {"payment_status", "paid"}, {"payment_method", "Карта"}};
    const Json patch = {{"payment_status", "paid"}};
    for (const Case& c : {Case{"payload", std::nullopt, payload}, Case{"outbox payload", patch, patch}}) {
        SCOPED_TRACE(c.name);
        // With merging on, the second case would otherwise join the first case's pending event.
        db().execute("DELETE FROM next_outbox_events");
        const std::string eventId = write(payload, 4, true, c.outboxPayload);
        // Holds in the second case too: a separate outbox payload changes the event, while the
        // cached row still gets the full payload.
        EXPECT_EQ(payloadOf("bookings", kBooking), payload);
        EXPECT_EQ(sqlite3Output(file(), "SELECT revision FROM next_entity_cache WHERE entity_id = '" +
                                            std::string(kBooking) + "'"),
                  "4");
        // The outbox stamps the signed-in actor on every event.
        Json event = c.expectedEvent;
        event["_offline_actor_user_id"] = "actor-1";
        EXPECT_EQ(events(), std::string("bookings|") + kBooking + "|" + event.dump());
        // The output equals one id, which proves both that a single event exists and that the
        // write returned its id.
        EXPECT_EQ(sqlite3Output(file(), "SELECT event_id FROM next_outbox_events"), eventId);
    }
}

TEST_F(WriteBookingEntityChangeTest, ASecondChangeMergesIntoThePendingEventUnlessTheFlagIsOff) {
    for (const bool coalesce : {true, false}) {
        SCOPED_TRACE(coalesce);
        db().execute("DELETE FROM next_outbox_events");
        // Merging is on here, but the outbox was just emptied, so this write creates a new event
        // in both rounds.
        const std::string first = write({{"id", kBooking}, {"payment_status", "unpaid"}}, 2);
        const std::string second = write({{"id", kBooking}, {"payment_status", "paid"}}, 3, coalesce);
        EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_outbox_events"), coalesce ? "1" : "2");
        // A merged write returns the id of the event it joined; with the flag off it gets a new
        // one.
        EXPECT_EQ(second == first, coalesce);
        EXPECT_EQ(payloadOf("bookings", kBooking).at("payment_status"), "paid");
    }
}

TEST_F(WriteBookingEntityChangeTest, InsideTheCallersTransactionAFailureLaterLeavesNeitherRowNorEvent) {
    const std::shared_ptr<SqliteDatabase> open = store->entityCache().openPrepared();
    SqliteDatabase& tx = *open;
    EXPECT_THROW(tx.transaction([&] {
        // Passing &tx makes both inserts part of the open transaction. Without it the write would
        // commit separately and outlive the rollback.
        writeBookingEntityChange(*store, "2026-05-01T09:00:00.000Z", kBooking, "bookings",
                                 {{"id", kBooking}, {"payment_status", "paid"}}, 2, true, std::nullopt, &tx);
        // Thrown after the write has returned, so both rows were already written inside the
        // transaction and must be rolled back.
        throw std::runtime_error("later step failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'bookings'"), "0");
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_outbox_events"), "0");

    // The same write on its own commits both.
    write({{"id", kBooking}, {"payment_status", "paid"}}, 2);
    // Shows that the zeros above came from the rollback and not from a write that stores nothing.
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'bookings'"), "1");
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_outbox_events"), "1");
}

}  // namespace
}  // namespace nurv
