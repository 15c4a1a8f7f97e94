// The refund of items that come back early: the refusals before and inside
// the transaction (each leaves the file as it was), the refund to the
// balance with its cash row, the cap of earlier refunds, the last item that
// completes the rental, a bike still ridden elsewhere, and a repeated refund
// that records once.

#include "core/base/errors.h"
#include "rentals/changes/refund/build_rental_refund_operation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedClient;
using testing::kSeedItemA;
using testing::kSeedItemB;
using testing::kSeedRental;
using testing::runTask;
using testing::sqlite3Output;

// Builds refunds against the seeded running rental, for which 1200 was paid and which has two
// items on two bikes.
class RentalRefundOperationTest : public testing::RunningRentalTest {
protected:
    // By default an administrator without a shift returns the first item and refunds 200 to the
    // client's balance. Tests vary the amount and method through the arguments and the rest on the
    // returned inputs.
    RentalRefundInputs refundInputs(double amount = 200, const std::string& method = "balance") {
        RentalRefundInputs in;
        in.login = &admin;
        in.clientId = kSeedClient;
        in.employee = employee;
        in.occurredAt = *Instant::parseIso8601("2026-01-01T10:40:00Z");
        in.refundAmount = Money::fromRoubles(amount);
        in.point = point;
        in.refundMethod = method;
        in.rentalId = kSeedRental;
        in.itemIds = {kSeedItemA};
        in.rentalRevision = 5;
        return in;
    }
    // Returns the id of the business operation, which the tests use to read the stored operation
    // back.
    std::string refund(RentalRefundInputs in) {
        return runTask(buildRentalRefundOperation(store.get(), std::move(in)));
    }
    std::string refundRefusal(RentalRefundInputs in) {
        return refusalOf([&] { refund(std::move(in)); });
    }
    // Two different entity types are involved: the column selects cash operations, while the field
    // inside the payload narrows them to those made for a refund. Other cash rows of the rental
    // are therefore left out.
    std::string refundRows(const std::string& columns) {
        return sqlite3Output(file(), "SELECT " + columns +
                                         " FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                                         "json_extract(payload_json, '$.entity_type') = 'rental_refund'");
    }
    // A member and not a local of the table row, because the inputs hold only a pointer to the
    // login and use it after the row's change has returned.
    LoginRecord cashier;
};

TEST_F(RentalRefundOperationTest, RefusalsLeaveTheFileAsItWas) {
    // The deposit of 500 is held for the whole table, though only the last two rows are refused
    // because of it. The rows before them must be stopped by their own rule.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.deposit_status', 'held', "
        "'$.deposit_amount', 500) WHERE entity_type = 'rentals'");
    cashier.role = "cashier";
    struct Case {
        const char* name;
        std::function<void(RentalRefundInputs&)> change;
        std::string refusal;
    };
    // Amounts are tested right at their limits: 0.004 becomes zero once rounded to kopecks and is
    // refused as not positive, and 1200.01 is one kopeck above the 1200 paid.
    const Case cases[] = {
        {"blank rental", [](RentalRefundInputs& in) { in.rentalId = " "; },
         "Не найден серверный идентификатор проката."},
        {"blank client", [](RentalRefundInputs& in) { in.clientId.clear(); },
         "Не найден серверный идентификатор клиента."},
        {"blank item",
         [](RentalRefundInputs& in) {
             // The blank id comes second, after a valid one, so checking just the first item would
             // not be enough.
             in.itemIds = {kSeedItemA, "  "};
         },
         "Не найден серверный идентификатор позиции проката."},
        {"no items", [](RentalRefundInputs& in) { in.itemIds.clear(); },
         "Выберите хотя бы одну позицию проката для возврата."},
        {"same item twice",
         [](RentalRefundInputs& in) {
             // The leading blank makes the two texts differ, yet they are refused as the same
             // item, so ids have to be trimmed before they are compared.
             in.itemIds = {kSeedItemA, std::string(" ") + kSeedItemA};
         },
         "Одна позиция проката выбрана для возврата дважды."},
        {"transfer", [](RentalRefundInputs& in) { in.refundMethod = "transfer"; },
         "Способ возврата должен быть «наличные», «на карту» или «баланс»."},
        {"0.004 rounds to nothing", [](RentalRefundInputs& in) { in.refundAmount = Money::fromRoubles(0.004); },
         "Сумма возврата должна быть больше нуля."},
        {"501-character reason", [](RentalRefundInputs& in) { in.auditReason = std::string(501, 'a'); },
         "Причина должна быть не длиннее 500 символов."},
        {"cashier without a shift", [this](RentalRefundInputs& in) { in.login = &cashier; },
         "Для возврата клиенту сначала откройте смену."},
        {"item of another rental",
         [this](RentalRefundInputs& in) {
             // The other rental must exist first: the refusal is about an item that belongs
             // elsewhere, not about an unknown id.
             seedOtherRentalOn(testing::kSeedBikeC);
             in.itemIds = {"11111111-0000-4000-8000-0000000000f1"};
         },
         "Выбранная позиция относится к другому прокату."},
        {"above what was paid", [](RentalRefundInputs& in) { in.refundAmount = Money::fromRoubles(1200.01); },
         "Сумма возвратов превышает оплаченную сумму проката."},
        {"deposit with an item left",
         [](RentalRefundInputs& in) {
             // Only the first item comes back while the second still rides, so settling the
             // deposit is too early even though the resolution itself is filled in.
             in.deposit = RentalCloseDepositResolution{"return", std::nullopt, "cash"};
         },
         "Залог можно вернуть или удержать только при возврате последнего предмета проката."},
        {"last item, held deposit",
         [](RentalRefundInputs& in) {
             // Both items come back, which would complete the rental, but no deposit resolution is
             // given.
             in.itemIds = {kSeedItemA, kSeedItemB};
         },
         "По прокату внесён денежный залог: верните или удержите его перед закрытием."},
    };
    for (const Case& c : cases) {
        RentalRefundInputs in = refundInputs();
        c.change(in);
        EXPECT_EQ(refundRefusal(in), c.refusal) << c.name;
        // Checked after every row, since a refusal inside the transaction must leave no partial
        // write behind.
        expectUnchanged();
    }
}

TEST_F(RentalRefundOperationTest, ARefundToTheBalanceReturnsTheItemAndCreditsTheClient) {
    const std::string id = refund(refundInputs(200, "balance"));
    // Only the returned item and its bike change. The second item keeps its bike rented and so
    // keeps the rental active.
    EXPECT_EQ(field("rental_items", kSeedItemA, "status"), "completed");
    EXPECT_EQ(field("rental_items", kSeedItemA, "actual_end_time"), "2026-01-01T10:40:00.000Z");
    EXPECT_EQ(field("rental_items", kSeedItemB, "status"), "active");
    EXPECT_EQ(field("bikes", kSeedBikeA, "status"), "available");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "rented");
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
    // The rental keeps what it gave back; its revision stays while items ride.
    EXPECT_EQ(field("rentals", kSeedRental, "refunded_amount"), "200.0");
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "5");
    // The balance method credits the client and also leaves a cash row of type expense. In that
    // row 1200 was paid, 200 goes back, and 1000 is the final amount.
    EXPECT_EQ(field("clients", kSeedClient, "balance"), "200.0");
    EXPECT_EQ(
        refundRows("json_extract(payload_json, '$.category'), json_extract(payload_json, '$.type'), "
                   "json_extract(payload_json, '$.payment_method'), json_extract(payload_json, '$.amount'), "
                   "json_extract(payload_json, '$.original_amount'), json_extract(payload_json, '$.final_amount')"),
        "Возврат клиенту за недокат|expense|balance|200.0|1200.0|1000.0");
    EXPECT_EQ(field("business_operations", id, "kind"), "partial_rental_return");
    // Records just the items returned by this refund, not all items of the rental.
    EXPECT_EQ(field("business_operations", id, "returned_item_ids"), std::string("[\"") + kSeedItemA + "\"]");
    EXPECT_EQ(outboxCount(), "1");
}

TEST_F(RentalRefundOperationTest, TheLastItemsCompleteTheRentalAndReachingTheCapIsAccepted) {
    // 1200 equals the full sum paid, so the cap includes its own limit, and the final amount drops
    // to 0. With both items returned the rental is completed and, unlike after a partial return,
    // its revision goes from 5 to 6.
    RentalRefundInputs in = refundInputs(1200, "cash");
    in.itemIds = {kSeedItemB, kSeedItemA};
    refund(in);
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
    EXPECT_EQ(field("rentals", kSeedRental, "refunded_amount"), "1200.0");
    EXPECT_EQ(refundRows("json_extract(payload_json, '$.final_amount')"), "0.0");
    // Nothing is left to refund.
    RentalRefundInputs more = refundInputs(0.01, "cash");
    // The message is about the rental no longer being active, so the completed status stops even a
    // one-kopeck refund before the cap is considered.
    EXPECT_EQ(refundRefusal(more), "Возврат возможен только по активному прокату.");
}

TEST_F(RentalRefundOperationTest, ABikeStillRiddenInAnotherRentalIsLeftAlone) {
    // Puts the same bike into a second active rental, so returning the item here must not make the
    // bike available.
    seedOtherRentalOn(kSeedBikeA);
    refund(refundInputs());
    EXPECT_EQ(field("bikes", kSeedBikeA, "status"), "rented");
    // The revision is checked along with the status, to catch a write that left the bike rented
    // but still raised its revision.
    EXPECT_EQ(revisionOf("bikes", kSeedBikeA), "3");
}

// A retry after a failure records the refund once; the same refund under
// other terms is refused.
TEST_F(RentalRefundOperationTest, ARepeatedRefundIsRecordedOnce) {
    const std::string first = refund(refundInputs(200, "card"));
    // By now the item is already completed, yet the same refund is not refused: it is matched to
    // the waiting one and gives back the first operation's id, with no second cash row or outbox
    // entry.
    const std::string second = refund(refundInputs(200, "card"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(refundRows("COUNT(*)"), "1");
    EXPECT_EQ(outboxCount(), "1");
    // Same item and amount, but cash in place of card. Different terms neither replace the waiting
    // refund nor pass as a repeat of it.
    EXPECT_EQ(refundRefusal(refundInputs(200, "cash")),
              "Возврат по этим позициям уже ожидает синхронизации с другими условиями.");
    // An administrator may refund without an open shift, and the operation then has no shift id.
    EXPECT_EQ(field("business_operations", first, "shift_id"), "");
}

}  // namespace
}  // namespace nurv
