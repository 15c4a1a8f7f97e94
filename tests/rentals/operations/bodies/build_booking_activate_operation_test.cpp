// Booking activation on the seeded booking of three bikes (1000.00 with
// 100.00 prepaid): partial activations keep exact remainders, a repeat of
// the same activation writes nothing, and another selection is refused
// while the first is on its way.

#include "rentals/operations/bodies/build_booking_activate_operation.h"
#include "core/base/errors.h"
#include "core/crypto/identifiers.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "rental_seed_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using namespace nurv::testing;

// A rental id is derived from the operation id, so reusing the first id means the same activation
// and the second id means a new one.
const char* const kFirstOperation = "0a0a0a0a-0000-4000-8000-000000000001";
const char* const kSecondOperation = "0a0a0a0a-0000-4000-8000-000000000002";

// Builds activation inputs for the seeded booking, runs them against the fixture's store and reads
// the result back from the database file with SQL. The checks thus see what was stored and not
// what the operation says it stored.
class BookingActivateTest : public RentalSeedTest {
protected:
    // Amounts are in roubles. The cash has to cover the total less the prepayment that falls to
    // the chosen bikes: for one bike 333.34 - 33.34 = 300.00, for two 666.67 - 66.67 = 600.00.
    BookingActivateInputs activation(const std::string& operationId, std::vector<std::string> bikes, double total,
                                     double cash) {
        BookingActivateInputs in;
        in.operationId = operationId;
        in.tariffWord = "Сутки";
        in.login = &admin;
        in.booking.local_booking_id = kSeedBooking;
        in.total = Money::fromRoubles(total);
        // With zero cash the entry list stays empty, so no entry of 0.00 is sent. The case with
        // nothing selected uses this.
        if (cash > 0)
            in.cashEntries = {
                CashEntryDraft{std::nullopt, Money::fromRoubles(cash), "cash", "Прокат", "Доплата при выдаче брони"}};
        in.employee = employee;
        in.occurredAt = *Instant::parseIso8601("2026-01-01T10:00:00Z");
        in.plannedEnd = *Instant::parseIso8601("2026-01-02T10:00:00Z");
        in.point = point;
        // The revisions must be filled in before the next line moves the list away, or the loop
        // would find nothing to go through. Seeded bikes stand at revision 3, and tests of a stale
        // card overwrite the value afterwards.
        for (const std::string& bike : bikes) in.expectedRevisions[bike] = 3;
        in.selectedBikeIds = std::move(bikes);
        return in;
    }
    std::string activate(const BookingActivateInputs& in) {
        return runTask(buildBookingActivateOperation(store.get(), in)).operationId;
    }
    // Returns "none" when the activation went through, and its rows are then stored. Only
    // StateError is turned into text; another exception fails the test.
    std::string refusal(const BookingActivateInputs& in) {
        try {
            activate(in);
        } catch (const StateError& error) {
            return error.what();
        }
        return "none";
    }
    // Gives status, total and prepayment joined by "|". There is no filter by id, so the one-line
    // expectations rely on the single seeded booking. An untouched booking reads 1000.0|100.0, and
    // one with nothing left reads 0|0.
    std::string bookingState() {
        return sqlite3Output(file(),
                             "SELECT json_extract(payload_json,'$.status'), "
                             "json_extract(payload_json,'$.total_amount'), "
                             "json_extract(payload_json,'$.prepayment_amount') FROM next_entity_cache WHERE "
                             "entity_type='bookings'");
    }
    // Finds the rental by deriving its id from the operation id, in the same way as the operation
    // does. Sorting by bike id fixes the order of the lines, so an uneven kopeck can be expected
    // at a known place.
    std::string itemPrices(const std::string& operationId) {
        const std::string rental = deriveNameBasedUuid(operationId, "booking_activate:rental");
        return sqlite3Output(file(),
                             "SELECT json_extract(payload_json,'$.price') FROM next_entity_cache WHERE "
                             "entity_type='rental_items' AND parent_id='" +
                                 rental + "' ORDER BY json_extract(payload_json,'$.bike_id')");
    }
};

TEST_F(BookingActivateTest, TwoOfThreeBikesKeepTheRemainderOnTheBooking) {
    // The first bike id is in capitals with spaces around it. The activation still has to match it
    // to the stored bike and to its expected revision, which is keyed by the same untidy text.
    const BookingActivateInputs first =
        activation(kFirstOperation, {" B1B1B1B1-0000-4000-8000-000000000001 ", kSeedBikeB}, 666.67, 600.00);
    EXPECT_EQ(activate(first), kFirstOperation);
    // 100000 kopecks over three bikes are 33334, 33333 and 33333. The first two are taken here,
    // and together they make 666.67.
    EXPECT_EQ(itemPrices(kFirstOperation), "333.34\n333.33");
    // What is left is found by subtraction: 1000.00 - 666.67 = 333.33, and of the prepayment
    // 100.00 - 66.67 = 33.33. The booking stays reserved as long as a bike remains.
    EXPECT_EQ(bookingState(), "reserved|333.33|33.33");
    // The paid amount joins the 600.00 in cash with 66.67 of the prepayment, which equals the
    // total and makes the rental paid. The tariff word given in Russian is stored as "daily".
    const std::string rental = deriveNameBasedUuid(kFirstOperation, "booking_activate:rental");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json,'$.total_amount'), "
                            "json_extract(payload_json,'$.paid_amount'), "
                            "json_extract(payload_json,'$.payment_status'), "
                            "json_extract(payload_json,'$.tariff_type') FROM next_entity_cache WHERE "
                            "entity_type='rentals' AND entity_id='" +
                                rental + "'"),
              "666.67|666.67|paid|daily");
    // Activated booking items keep their cache rows, marked with the delete operation, so they are
    // counted by that mark and not by rows that disappear.
    EXPECT_EQ(count("entity_type='booking_items' AND operation='delete'"), "2");
    EXPECT_EQ(count("entity_type='bikes' AND json_extract(payload_json,'$.status')='rented'"), "2");
    // Rental, items, cash, bikes and booking travel together in a single outbox event.
    EXPECT_EQ(outboxCount(), "1");

    // The same call again is the same activation and writes nothing.
    EXPECT_EQ(activate(first), kFirstOperation);
    EXPECT_EQ(outboxCount(), "1");
    EXPECT_EQ(count("entity_type='rentals'"), "1");
    // Another selection under a new id while the first is on its way.
    const BookingActivateInputs third = activation(kSecondOperation, {kSeedBikeC}, 333.33, 300.00);
    // The third bike itself is free. What holds it back is the first activation's event, which has
    // not been acknowledged yet.
    EXPECT_EQ(refusal(third),
              "Предыдущая выдача этой брони ещё не подтверждена сервером. Дождись синхронизации и повтори выдачу "
              "остальных позиций.");
    EXPECT_EQ(count("entity_type='rentals'"), "1");

    // Once the server acknowledged the first, the last bike takes the rest.
    db().execute("UPDATE next_outbox_events SET status = 'acked'");
    // The inputs refused above are sent again unchanged. This works because the refusal stored
    // nothing under their id and the third bike still has revision 3.
    EXPECT_EQ(activate(third), kSecondOperation);
    EXPECT_EQ(itemPrices(kSecondOperation), "333.33");
    // The last bike uses up the rest: 300.00 in cash and 33.33 of the prepayment pay for its
    // 333.33. With nothing left the booking turns to activated.
    EXPECT_EQ(bookingState(), "activated|0|0");
}

TEST_F(BookingActivateTest, ARejectedActivationWaitsForReconciliation) {
    activate(activation(kFirstOperation, {kSeedBikeA}, 333.34, 300.00));
    db().execute("UPDATE next_outbox_events SET status = 'RejectedPendingReconcile'");
    // A rejected activation also blocks the remaining bikes, but with another text than one still
    // on its way, since waiting for a synchronization is not the same as waiting for
    // reconciliation.
    EXPECT_EQ(refusal(activation(kSecondOperation, {kSeedBikeB}, 333.33, 300.00)),
              "The rejected booking activation is waiting for authoritative reconciliation.");
}

// An activation refused for what changed since the booking was read (an
// earlier activation refused and not yet reconciled, a bike's card changed)
// reads in words that say what to do where it is shown.
TEST_F(BookingActivateTest, ARefusedActivationIsShownInWordsThatSayWhatToDo) {
    BookingActivateInputs stale = activation(kFirstOperation, {kSeedBikeA}, 333.34, 300.00);
    stale.expectedRevisions[kSeedBikeA] = 2;
    // Gives the text a person would see, where refusal() gives the error's own text. No log
    // callback is passed here.
    const auto shown = [this](const BookingActivateInputs& in) {
        try {
            activate(in);
        } catch (const StateError& error) {
            return personRefusalShown(error, "booking:activate", nullptr);
        }
        return std::string("none");
    };
    EXPECT_EQ(shown(stale),
              "Карточка выбранного велосипеда уже изменилась на другом устройстве. Данные не сохранены: нажмите "
              "«Синх», снова выберите инвентарь и повторите действие.");
    // The same operation id can be used again because the stale attempt above left nothing behind.
    // This activation is needed only so that there is an event to mark as rejected.
    activate(activation(kFirstOperation, {kSeedBikeA}, 333.34, 300.00));
    db().execute("UPDATE next_outbox_events SET status = 'RejectedPendingReconcile'");
    EXPECT_EQ(shown(activation(kSecondOperation, {kSeedBikeB}, 333.33, 300.00)),
              "Бронь не выдана: прежнюю выдачу этой брони сервер отклонил, и она ещё не сверена. Нажмите «Синх» и "
              "повторите выдачу.");
}

// A dead-lettered activation never reaches the server by itself: it is not
// replayed as if it were on its way, whatever the selection.
TEST_F(BookingActivateTest, ADeadLetteredActivationWaitsForReconciliation) {
    const BookingActivateInputs first = activation(kFirstOperation, {kSeedBikeA}, 333.34, 300.00);
    activate(first);
    db().execute("UPDATE next_outbox_events SET status = 'DeadLetter'");
    const char* const waiting = "The rejected booking activation is waiting for authoritative reconciliation.";
    // These are the very inputs that were stored. While the event was still pending such a repeat
    // would return the first id, but after a dead letter it is refused like a new selection.
    EXPECT_EQ(refusal(first), waiting);
    EXPECT_EQ(refusal(activation(kSecondOperation, {kSeedBikeB}, 333.33, 300.00)), waiting);
    EXPECT_EQ(count("entity_type='rentals'"), "1");
    EXPECT_EQ(outboxCount(), "1");
}

// A file of an older version: the booking's items were never given their
// parent column. The activation finds them (and their missing snapshots)
// and activates as on a current file.
TEST_F(BookingActivateTest, ItemsOfAnOlderFileAreActivatedLikeCurrentOnes) {
    forgetDerivedColumns({"bookings", "booking_items"});
    // Bikes and amounts are those of the first test, so a different result could only come from
    // the cleared columns.
    const BookingActivateInputs first = activation(kFirstOperation, {kSeedBikeA, kSeedBikeB}, 666.67, 600.00);
    EXPECT_EQ(activate(first), kFirstOperation);
    EXPECT_EQ(itemPrices(kFirstOperation), "333.34\n333.33");
    EXPECT_EQ(bookingState(), "reserved|333.33|33.33");
    EXPECT_EQ(count("entity_type='booking_items' AND operation='delete'"), "2");
    EXPECT_EQ(outboxCount(), "1");
}

// The cases share one database and one operation id. That works only as long as a refusal leaves
// nothing behind, and the successful activation at the end, under the same id, depends on it as
// well.
TEST_F(BookingActivateTest, RefusalsWriteNothing) {
    // The first item costs 300.00 and the second is the parameter. With 300 the items meet the
    // total of 600.00; with 250 they make 550.00 and are refused. The cash is 600.00 less the
    // prepaid 66.67, which is 533.33.
    const auto promoted = [this](double second) {
        BookingActivateInputs in = activation(kFirstOperation, {kSeedBikeA, kSeedBikeB}, 600.00, 533.33);
        const auto item = [](const char* booking, const char* bike, double price) {
            return Json::object(
                {{"item_id", deriveNameBasedUuid(kFirstOperation, std::string("booking_activate:item:") + booking)},
                 {"bike_id", bike},
                 {"price", price}});
        };
        in.promotion = Json::object({{"reservation_id", "r-1"},
                                     {"items", Json::array({item(kSeedBookingItems[0], kSeedBikeA, 300.0),
                                                            item(kSeedBookingItems[1], kSeedBikeB, second)})}});
        return in;
    };
    BookingActivateInputs stale = activation(kFirstOperation, {kSeedBikeA}, 333.34, 300.00);
    stale.expectedRevisions[kSeedBikeA] = 2;
    // 299.99 and the prepaid 33.34 make 333.33, one kopeck below the price of 333.34.
    BookingActivateInputs shortPaid = activation(kFirstOperation, {kSeedBikeA}, 333.34, 299.99);
    BookingActivateInputs zeroRevision = activation(kFirstOperation, {kSeedBikeA}, 333.34, 300.00);
    // Zero also differs from the stored revision 3, yet the refusal speaks of a positive revision,
    // so that check comes before the comparison.
    zeroRevision.expectedRevisions[kSeedBikeA] = 0;
    BookingActivateInputs noLength = activation(kFirstOperation, {kSeedBikeA}, 333.34, 300.00);
    noLength.plannedEnd = noLength.occurredAt;
    const struct {
        const char* name;
        BookingActivateInputs in;
        std::string refusal;
    } cases[] = {
        {"stale revision", stale,
         std::string("Bike ") + kSeedBikeA + " revision changed before booking activation: expected 2, actual 3."},
        {"a kopeck short", shortPaid, "Чтобы выдать бронь, оплатите прокат полностью."},
        {"zero revision", zeroRevision, "Expected revision must be positive."},
        {"no duration", noLength, "Укажите срок проката больше нуля."},
        {"nothing selected", activation(kFirstOperation, {}, 0, 0), "Выберите хотя бы один забронированный велосипед."},
        {"promotion prices off the total", promoted(250.0),
         "Цены позиций по акции не сходятся с итогом выдачи. Выдача не сохранена."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.in), c.refusal);
        EXPECT_EQ(count("entity_type IN ('rentals','rental_items','cash_operations','business_operations')"), "0");
        EXPECT_EQ(count("entity_type='booking_items' AND operation='delete'"), "0");
        // Besides the missing new rows, the booking must still have its full total and prepayment,
        // so that nothing was taken off before the refusal.
        EXPECT_EQ(bookingState(), "reserved|1000.0|100.0");
        EXPECT_EQ(outboxCount(), "0");
    }
    // Promotion prices that add up are taken as they are.
    activate(promoted(300.0));
    EXPECT_EQ(itemPrices(kFirstOperation), "300.0\n300.0");
}

TEST(BookingActivationWordsTest, TariffAndPaymentWords) {
    // Spaces and capitals do not matter, Cyrillic ones included. A tariff code passes through as
    // it is, and "week" comes out as hourly without an error.
    EXPECT_EQ(normalizeBookingTariffType(" Ночь "), "night");
    EXPECT_EQ(normalizeBookingTariffType("ct_adult_daily"), "ct_adult_daily");
    EXPECT_EQ(normalizeBookingTariffType("week"), "hourly");
    // An unfamiliar payment word becomes card, but "bonus" is refused outright and not turned into
    // a card payment.
    EXPECT_EQ(normalizeBookingPaymentMethod(Json("something")), "card");
    EXPECT_THROW(normalizeBookingPaymentMethod(Json("bonus")), StateError);
    EXPECT_TRUE(toBoolLoose(Json(" YES ")));
    EXPECT_FALSE(toBoolLoose(Json(0)));
    // 100000 is 3 × 33333 + 1, and the odd kopeck goes to the first part, so the parts always add
    // up to the whole.
    EXPECT_EQ(splitKopecks(Money::fromRoubles(1000), 3), (std::vector<std::int64_t>{33334, 33333, 33333}));
}

}  // namespace
}  // namespace nurv
