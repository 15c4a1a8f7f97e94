// The next backend's booking writer over a real main database: a booking of
// two bikes with its prepayment written whole, each refusal writing
// nothing, and the payment, cancellation, no-show and deletion with the
// bikes set free in the same transaction.

#include "bookings/operations/booking_operation_store.h"
#include "bookings/operations/cash_operation_payload.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include "operations_fixture.h"

namespace nurv {
namespace {

using testing::sqlite3Output;

constexpr const char* kPoint = "a0000000-0000-4000-8000-000000000001";
constexpr const char* kClient = "a0000000-0000-4000-8000-000000000002";
constexpr const char* kBikeA = "a0000000-0000-4000-8000-000000000003";
constexpr const char* kBikeB = "a0000000-0000-4000-8000-000000000004";

class BookingOperationStoreTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        seedRow("bikes", kBikeA, {{"id", kBikeA}, {"name", "Stels"}, {"status", "available"}}, 3);
        seedRow("bikes", kBikeB, {{"id", kBikeB}, {"name", "Forward"}, {"status", "available"}}, 1);
        seedRow("clients", kClient, {{"id", kClient}, {"last_name", "Смирнова"}}, 1);
        bookings = std::make_unique<BookingOperationStore>(*store);
    }
    static InventoryItemRecord bike(const char* id, std::int64_t revision) {
        InventoryItemRecord item;
        item.id = revision;
        item.local_ref = id;
        item.category = "Городской";
        item.revision = revision;
        return item;
    }
    BookingCreateRequest request(double prepayment = 500) {
        BookingCreateRequest r;
        r.client.local_client_id = kClient;
        r.client.last_name = "Смирнова";
        r.client.first_name = "Ольга";
        r.bikes = {bike(kBikeA, 3), bike(kBikeB, 1)};
        r.point = RentalPoint{1, "Центр", std::string(kPoint)};
        r.start = clock.now() + std::chrono::hours(2);
        r.hours = 2;
        r.total = Money::fromKopecks(120000);
        r.prepayment = Money::fromRoubles(prepayment);
        r.prepaymentMethod = "Наличные";
        r.employeeId = "a0000000-0000-4000-8000-000000000009";
        if (prepayment > 0) {
            CashOperationPayloadInputs cash;
            cash.category = "Предоплата брони";
            cash.comment = "Бронь: Смирнова Ольга";
            cash.date = "2026-01-01";
            cash.amount = Money::fromRoubles(prepayment);
            cash.point = r.point;
            cash.paymentMethod = "Наличные";
            cash.at = "2026-01-01T08:00:00Z";
            r.prepaymentCash = buildCashOperationPayload(cash);
        }
        return r;
    }
    std::string count(const std::string& where) { return sqlite3Output(file(), "SELECT COUNT(*) FROM " + where); }
    std::string bikeStatuses() {
        return sqlite3Output(file(),
                             "SELECT group_concat(json_extract(payload_json,'$.status'), ',') FROM (SELECT "
                             "payload_json FROM next_entity_cache WHERE entity_type='bikes' ORDER BY "
                             "entity_id)");
    }
    BookingRecord record(const std::string& entityId) {
        BookingRecord b;
        b.id = 7;
        b.local_booking_id = entityId;
        return b;
    }

    std::unique_ptr<BookingOperationStore> bookings;
};

TEST_F(BookingOperationStoreTest, ABookingOfTwoBikesIsWrittenWholeWithItsPrepaymentAndEvents) {
    const std::string id = bookings->createNextBooking(request());
    const Json booking = payloadOf("bookings", id);
    EXPECT_EQ(booking.at("status"), "reserved");
    EXPECT_EQ(booking.at("payment_status"), "partial");
    EXPECT_EQ(booking.at("payment_method"), "Наличные");
    EXPECT_EQ(booking.at("tariff_type"), "hourly");
    EXPECT_EQ(booking.at("half_hours"), false);
    EXPECT_EQ(booking.at("point_id"), kPoint);
    EXPECT_EQ(booking.at("client_id"), kClient);
    EXPECT_EQ(booking.at("comment"), nullptr);
    EXPECT_EQ(count("next_entity_cache WHERE entity_type='booking_items' AND json_extract(payload_json,"
                    "'$.booking_id')='" +
                    id + "'"),
              "2");
    EXPECT_EQ(bikeStatuses(), "reserved,reserved");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json,'$.entity_type') || '|' || "
                            "json_extract(payload_json,'$.entity_id') || '|' || "
                            "json_extract(payload_json,'$.amount') || '|' || "
                            "json_extract(payload_json,'$.payment_method') FROM next_entity_cache WHERE "
                            "entity_type='cash_operations'"),
              "booking_prepayment|" + id + "|500.0|cash");
    // One event per row: the prepayment, the booking, two items, two bikes.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT group_concat(entity_type, ',') FROM (SELECT entity_type FROM "
                            "next_outbox_events ORDER BY rowid)"),
              "cash_operations,bookings,booking_items,bikes,booking_items,bikes");
    EXPECT_EQ(count("next_outbox_events WHERE status <> 'Pending'"), "0");
    // The bike's event carries only the status change, at the next revision.
    EXPECT_EQ(sqlite3Output(
                  file(), "SELECT payload_json FROM next_outbox_events WHERE entity_id='" + std::string(kBikeA) + "'"),
              Json({{"id", kBikeA},
                    {"status", "reserved"},
                    {"updated_at", booking.at("created_at")},
                    {"revision", 4},
                    {"_offline_actor_user_id", "actor-1"}})
                  .dump());
}

TEST_F(BookingOperationStoreTest, EachRefusalWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(BookingCreateRequest&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"no point id", [](BookingCreateRequest& r) { r.point->external_id.reset(); },
         "Booking point does not have a new API entity id"},
        {"client not synced", [](BookingCreateRequest& r) { r.client.local_client_id = " "; },
         "Client does not have a new API entity id"},
        {"no bikes", [](BookingCreateRequest& r) { r.bikes.clear(); }, "Добавьте в бронь хотя бы один велосипед."},
        {"same bike twice", [](BookingCreateRequest& r) { r.bikes[1] = r.bikes[0]; },
         "Один и тот же велосипед нельзя добавить дважды."},
        {"prepayment without cash row", [](BookingCreateRequest& r) { r.prepaymentCash.reset(); },
         "Предоплата брони не записана в кассу: бронь не создана."},
        {"cash row of another amount", [](BookingCreateRequest& r) { (*r.prepaymentCash)["amount"] = 499.99; },
         "Кассовая запись предоплаты не совпала с бронью: бронь не создана."},
        {"cash row of another point", [](BookingCreateRequest& r) { (*r.prepaymentCash)["point_id"] = "x"; },
         "Кассовая запись предоплаты не совпала с бронью: бронь не создана."},
        {"bonus payment", [](BookingCreateRequest& r) { (*r.prepaymentCash)["payment_method"] = "online"; },
         "Предоплату брони можно принять наличными, картой или переводом."},
        {"negative prepayment",
         [](BookingCreateRequest& r) {
             r.prepayment = Money::fromKopecks(-100);
             r.prepaymentCash.reset();
         },
         "Предоплата брони не может быть отрицательной."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookingCreateRequest r = request();
        c.change(r);
        try {
            bookings->createNextBooking(r);
            ADD_FAILURE() << "accepted";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(count("next_entity_cache WHERE entity_type NOT IN ('bikes', 'clients')"), "0");
        EXPECT_EQ(count("next_outbox_events"), "0");
        EXPECT_EQ(bikeStatuses(), "available,available");
    }
}

TEST_F(BookingOperationStoreTest, AFailureInsideTheTransactionRollsEveryRowBack) {
    // The file refuses the first item row, after the prepayment and the
    // booking were staged.
    db().execute(
        "CREATE TRIGGER refuse_items BEFORE INSERT ON next_entity_cache WHEN NEW.entity_type = 'booking_items' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_ANY_THROW(bookings->createNextBooking(request()));
    EXPECT_EQ(count("next_entity_cache WHERE entity_type NOT IN ('bikes', 'clients')"), "0");
    EXPECT_EQ(count("next_outbox_events"), "0");
    EXPECT_EQ(bikeStatuses(), "available,available");
}

TEST_F(BookingOperationStoreTest, ACategoryBikeWithoutAStoredRegistryIsRefused) {
    BookingCreateRequest r = request(0);
    r.bikes[1].category = "adult";
    try {
        bookings->createNextBooking(r);
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Сначала синхронизируй категории и тарифы.");
    }
    EXPECT_EQ(count("next_outbox_events"), "0");
}

TEST_F(BookingOperationStoreTest, PaymentSendsNullForABlankMethodAndNormalisesTheStatus) {
    const std::string id = bookings->createNextBooking(request(0));
    db().execute("DELETE FROM next_outbox_events");
    bookings->updateBookingPayment(record(id), "  ", "PAID ");
    Json booking = payloadOf("bookings", id);
    EXPECT_EQ(booking.at("payment_method"), nullptr);
    EXPECT_EQ(booking.at("payment_status"), "paid");
    EXPECT_EQ(booking.at("revision"), 2);
    bookings->updateBookingPayment(record(id), "Карта", "whatever");
    booking = payloadOf("bookings", id);
    EXPECT_EQ(booking.at("payment_method"), "Карта");
    EXPECT_EQ(booking.at("payment_status"), "unpaid");
    // The two changes of the unsent booking are one event.
    EXPECT_EQ(count("next_outbox_events"), "1");
}

TEST_F(BookingOperationStoreTest, CancellationAndNoShowFreeTheBikesAndAnyOtherStatusDoesNot) {
    struct Case {
        const char* status;
        const char* written;
        const char* bikes;
    };
    for (const Case& c :
         {Case{"no_show", "no_show", "available,available"}, Case{"CANCELED", "cancelled", "available,available"},
          Case{"late", "late", "reserved,reserved"}}) {
        SCOPED_TRACE(c.status);
        db().execute(
            "DELETE FROM next_entity_cache WHERE entity_type IN ('bookings','booking_items','cash_operations')");
        db().execute("DELETE FROM next_outbox_events");
        const std::string id = bookings->createNextBooking(request(0));
        db().execute("DELETE FROM next_outbox_events");
        bookings->changeBookingStatus(record(id), c.status);
        EXPECT_EQ(payloadOf("bookings", id).at("status"), c.written);
        EXPECT_EQ(bikeStatuses(), c.bikes);
        if (std::string(c.bikes).rfind("available", 0) == 0) {
            // Each bike gets its own event, never merged.
            EXPECT_EQ(count("next_outbox_events WHERE entity_type='bikes'"), "2");
        }
    }
}

TEST_F(BookingOperationStoreTest, DeletionMarksTheBookingAndItsItemsDeletedAndFreesTheBikes) {
    const std::string id = bookings->createNextBooking(request(0));
    db().execute("DELETE FROM next_outbox_events");
    bookings->deleteBooking(record(id));
    EXPECT_EQ(count("next_entity_cache WHERE entity_type IN ('bookings','booking_items') AND operation='delete'"), "3");
    EXPECT_EQ(count("next_outbox_events WHERE operation='delete'"), "3");
    EXPECT_EQ(sqlite3Output(file(), "SELECT payload_json FROM next_outbox_events WHERE entity_type='bookings'"),
              Json({{"id", id}, {"_offline_actor_user_id", "actor-1"}}).dump());
    EXPECT_EQ(bikeStatuses(), "available,available");
    EXPECT_TRUE(BookingOperationStore::listBookingItems(db(), id).empty());
    // The deleted booking is no longer there to change.
    try {
        bookings->changeBookingStatus(record(id), "cancelled");
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Booking was not found in new API cache");
        // Where it is shown it says what happened and what to do.
        EXPECT_EQ(personRefusalShown(error, "booking:status", nullptr),
                  "Бронь не найдена среди данных с сервера: возможно, её уже удалили. Нажмите «Синх».");
    }
    BookingRecord noEntity;
    try {
        bookings->deleteBooking(noEntity);
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Booking does not have a new API entity id");
    }
}

}  // namespace
}  // namespace nurv
