// The update of a running rental: the refusals of the builder and of the
// transaction (each leaving nothing behind), items kept, cancelled and
// added with their bikes, price reductions, planned ends, contract
// extensions, the initial payment correction and the contract intent.

#include "core/base/errors.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/update/append_comment_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kNewItem;
using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedBikeC;
using testing::kSeedItemA;
using testing::kSeedItemB;
using testing::kSeedRental;
using testing::sqlite3Output;

// The numbers below rest on the fixture's seed: a rental at revision 5 that runs from 10:00 to
// 11:00 UTC, two items at 600 each, 1200 paid in cash, bikes at revision 3 and the current time at
// 10:30.
class RentalUpdateTest : public testing::RunningRentalTest {};

// The parse result is dereferenced directly, so the text must be a valid ISO 8601 moment. An
// offset is converted: 13:00+03:00 is the same Instant as 10:00Z.
Instant rentalUpdateAt(const char* text) { return *Instant::parseIso8601(text); }

TEST_F(RentalUpdateTest, RefusalsLeaveNothingWritten) {
    // Bike C is in repair so that the unavailable bike case meets a bike that exists but cannot be
    // rented.
    seedBike(kSeedBikeC, "repair");
    struct Case {
        const char* name;
        std::function<void(RentalUpdateInputs&)> change;
        std::string refusal;
    };
    const Case cases[] = {
        {"blank extension", [](RentalUpdateInputs& in) { in.contractExtensionReason = "  "; },
         "Продление меняет только окончание проката и требует основания."},
        {"extension with club card",
         [](RentalUpdateInputs& in) {
             // The reason itself is valid here; the club card is the forbidden change, since an
             // extension may move only the end.
             in.contractExtensionReason = "Пункт 4";
             in.clubCardApplied = true;
         },
         "Продление меняет только окончание проката и требует основания."},
        {"no admin flag", [](RentalUpdateInputs& in) { in.administrator = false; },
         "Rental update without an active shift requires administrator permission."},
        {"bad rental id", [](RentalUpdateInputs& in) { in.rentalId = "r-1"; }, "rental must have a valid server UUID."},
        {"zero revision", [](RentalUpdateInputs& in) { in.expectedRevision = 0; },
         "Expected revision must be positive."},
        {"no items", [](RentalUpdateInputs& in) { in.items.clear(); }, "Выберите хотя бы один велосипед."},
        {"blank tariff", [](RentalUpdateInputs& in) { in.tariffType = " "; }, "Выберите тариф проката."},
        {"long price reason", [](RentalUpdateInputs& in) { in.priceAdjustmentReason = std::string(501, 'x'); },
         "Причина изменения цены должна быть не длиннее 500 символов."},
        {"long audit reason", [](RentalUpdateInputs& in) { in.auditReason = std::string(501, 'x'); },
         "Причина должна быть не длиннее 500 символов."},
        {"bad correction method", [](RentalUpdateInputs& in) { in.initialPaymentMethod = "bonus"; },
         "Выберите способ оплаты: наличные, карта или перевод."},
        {"stale revision", [](RentalUpdateInputs& in) { in.expectedRevision = 4; },
         "Прокат изменился после загрузки. Обновите данные и повторите."},
        {"cancel without reason",
         [](RentalUpdateInputs& in) {
             // Item A takes over B's 600, so the total stays 1200 and still covers the 1200 paid.
             // What remains wrong is the missing cancellation reason.
             in.items.pop_back();
             in.items[0].price = Money::fromRoubles(1200);
         },
         "Укажите причину отмены части проката."},
        {"bike change",
         [](RentalUpdateInputs& in) {
             // The item keeps its id and points to another bike. The bike's revision is given so
             // that its absence cannot be the reason for the refusal.
             in.items[1].bike_id = kSeedBikeC;
             in.items[1].bike_revision = 3;
         },
         "An existing rental item cannot change its bike."},
        {"unavailable bike",
         [](RentalUpdateInputs& in) {
             in.items.push_back(
                 RentalItemPriceLine{kNewItem, kSeedBikeC, Money::fromRoubles(600), 3, std::nullopt, std::nullopt});
         },
         std::string("Bike ") + kSeedBikeC + " is not available for rental."},
        {"new item without bike revision",
         [](RentalUpdateInputs& in) {
             // Bike C is also in repair, yet the missing revision is what gets reported, so that
             // check comes before the one on the bike's status.
             in.items.push_back(RentalItemPriceLine{kNewItem, kSeedBikeC, Money::fromRoubles(600), std::nullopt,
                                                    std::nullopt, std::nullopt});
         },
         std::string("Bike ") + kSeedBikeC + " requires a synchronized revision before rental item addition."},
        {"reduction without reason", [](RentalUpdateInputs& in) { in.items[0].price = Money::fromRoubles(599.99); },
         "Укажите причину снижения цены проката."},
        {"reduction with short reason",
         [](RentalUpdateInputs& in) {
             // After trimming two letters are left, and such a short reason is refused with the
             // same text as a missing one.
             in.items[0].price = Money::fromRoubles(500);
             in.priceAdjustmentReason = " ок ";
         },
         "Укажите причину снижения цены проката."},
        {"payment above total",
         [](RentalUpdateInputs& in) {
             // The seeded 1200 already covers the total, so a single rouble more makes 1201
             // against 1200.
             in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(1), "cash", "Прокат", ""}};
         },
         "Оплата не может быть больше суммы проката."},
        {"end equal to start",
         [](RentalUpdateInputs& in) { in.plannedEndTime = rentalUpdateAt("2026-01-01T10:00:00Z"); },
         "Плановое окончание проката должно быть позже его начала."},
        {"end before new start",
         [](RentalUpdateInputs& in) {
             // The new end of 11:30 is later than the stored start of 10:00 but earlier than the
             // new start, so the comparison has to use the start given in the same update.
             in.startTime = rentalUpdateAt("2026-01-01T12:00:00Z");
             in.plannedEndTime = rentalUpdateAt("2026-01-01T11:30:00Z");
         },
         "Плановое окончание проката должно быть позже его начала."},
        {"extension to the same end",
         [](RentalUpdateInputs& in) {
             // The stored end is 11:00 as well: an extension must move it strictly later, and an
             // equal end is refused.
             in.contractExtensionReason = "Пункт 4";
             in.plannedEndTime = rentalUpdateAt("2026-01-01T11:00:00Z");
         },
         "Новое окончание проката должно быть позже прежнего."},
        {"extension dropping an item",
         [](RentalUpdateInputs& in) {
             in.contractExtensionReason = "Пункт 4";
             // The audit reason is filled and the price below is raised to 1200, so neither the
             // cancellation check nor the payment check can answer first. The dropped item is the
             // fault under test.
             in.auditReason = "Продление по условиям договора: Пункт 4";
             in.plannedEndTime = rentalUpdateAt("2026-01-01T12:00:00Z");
             in.items.pop_back();
             in.items[0].price = Money::fromRoubles(1200);
         },
         "Продление не меняет состав проката и не снижает цену."},
        {"extension lowering a price",
         [](RentalUpdateInputs& in) {
             in.contractExtensionReason = "Пункт 4";
             in.plannedEndTime = rentalUpdateAt("2026-01-01T12:00:00Z");
             // A falls by 0.01 while B rises by 100, so the total grows to 1299.99. The refusal
             // shows that an extension compares prices item by item and not by their sum.
             in.items[0].price = Money::fromRoubles(599.99);
             in.items[1].price = Money::fromRoubles(700);
         },
         "Продление не меняет состав проката и не снижает цену."},
        {"correction to the stored method", [](RentalUpdateInputs& in) { in.initialPaymentMethod = "cash"; },
         "Для проката нет первоначальной оплаты, которую можно исправить."},
        {"correction with a payment",
         [](RentalUpdateInputs& in) {
             in.initialPaymentMethod = "card";
             // Raising A to 700 makes the total 1300, so the payment of 100 would fit. It is
             // refused because it comes together with a correction.
             in.items[0].price = Money::fromRoubles(700);
             in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(100), "card", "Прокат", ""}};
         },
         "Initial payment correction cannot contain a new payment."},
    };
    for (const Case& c : cases) {
        // Each case starts from new inputs, but all share one database. The check after each
        // refusal therefore also guards the cases that follow: a row left behind would change what
        // they meet.
        RentalUpdateInputs in = updateInputs();
        c.change(in);
        EXPECT_EQ(updateRefusal(in), c.refusal) << c.name;
        expectUnchanged();
    }
}

TEST_F(RentalUpdateTest, ANewCommentRaisesEveryRevisionAndLeavesTheBikes) {
    RentalUpdateInputs in = updateInputs();
    in.comment = "  Новый  ";
    const std::string operationId = update(in);
    // The revision is read in two ways, through revisionOf and as a field of the rental, and both
    // must have moved from 5 to 6.
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
    EXPECT_EQ(field("rentals", kSeedRental, "revision"), "6");
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Новый");
    EXPECT_EQ(revisionOf("rental_items", kSeedItemA), "3");
    EXPECT_EQ(revisionOf("rental_items", kSeedItemB), "3");
    // A change that does not concern the bikes must not write their rows, so no bike may have left
    // revision 3.
    EXPECT_EQ(count("entity_type='bikes' AND revision <> 3"), "0");
    EXPECT_EQ(outboxCount(), "1");
    const Json staged = payloadOf("business_operations", operationId);
    EXPECT_EQ(staged.at("kind"), "rental_update");
    EXPECT_EQ(staged.at("comment"), "Новый");
    EXPECT_EQ(staged.at("payment_status"), "paid");
    // The staged operation carries the revision the change was based on, 5, and not the 6 it
    // produced.
    EXPECT_EQ(staged.at("expected_revision"), 5);
    // The same change again carries a stale revision.
    EXPECT_EQ(updateRefusal(in), "Прокат изменился после загрузки. Обновите данные и повторите.");
    EXPECT_EQ(outboxCount(), "1");
    in.expectedRevision = 6;
    // An absent comment means no change: the stored text must survive the second update and not be
    // cleared.
    in.comment.reset();
    update(in);
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Новый");
}

// A file of an older version: the rental's items were never given their
// parent column; the update still carries them.
TEST_F(RentalUpdateTest, ItemsOfAnOlderFileAreUpdatedLikeCurrentOnes) {
    // The rentals, their items and the cash rows all lose these columns. The results must match
    // those of the comment test above: revision 6 for the rental, 3 for the items and one outbox
    // entry.
    forgetDerivedColumns({"rentals", "rental_items", "cash_operations"});
    RentalUpdateInputs in = updateInputs();
    in.comment = "Новый";
    update(in);
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
    EXPECT_EQ(revisionOf("rental_items", kSeedItemA), "3");
    EXPECT_EQ(revisionOf("rental_items", kSeedItemB), "3");
    EXPECT_EQ(outboxCount(), "1");
}

TEST_F(RentalUpdateTest, ACancelledItemFreesItsBikeUnlessAnotherRentalHoldsIt) {
    RentalUpdateInputs in = updateInputs();
    in.items.pop_back();
    // A carries the whole 1200, so the total does not fall below the amount paid once B is gone.
    in.items[0].price = Money::fromRoubles(1200);
    in.auditReason = "Клиент вернул велосипед";
    update(in);
    EXPECT_EQ(field("rental_items", kSeedItemB, "status"), "cancelled");
    // The cancelled item ends at the fixture's current time, 10:30, and not at the planned end of
    // 11:00.
    EXPECT_EQ(field("rental_items", kSeedItemB, "actual_end_time"), "2026-01-01T10:30:00.000Z");
    EXPECT_EQ(field("rental_items", kSeedItemB, "price"), "600.0");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "available");
    EXPECT_EQ(field("bikes", kSeedBikeA, "status"), "rented");
    // B keeps its price of 600 but no longer counts: the total is A's 1200, not 1800.
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1200.0");

    in = updateInputs();
    in.expectedRevision = 6;
    // A at 1200 and B at 0 add up to the stored total, so no money rule gets in the way and the
    // refusal comes from B's cancelled status.
    in.items = {RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(1200), std::nullopt, std::nullopt,
                                    std::nullopt}};
    // A cancelled item cannot come back.
    in.items.push_back(
        RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(0), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(updateRefusal(in), "Завершённую позицию проката нельзя вернуть в работу.");
}

TEST_F(RentalUpdateTest, ABikeHeldByAnotherRentalStaysRentedWhenCancelled) {
    seedOtherRentalOn(kSeedBikeB);
    RentalUpdateInputs in = updateInputs();
    // Keeping an item whose bike rides in another rental is refused.
    EXPECT_EQ(updateRefusal(in), "Этот велосипед уже выдан в другом активном прокате.");
    // Dropping the item is the way out of the conflict: the update that refused to keep B accepts
    // its cancellation.
    in.items.pop_back();
    in.items[0].price = Money::fromRoubles(1200);
    in.auditReason = "Двойная запись";
    update(in);
    EXPECT_EQ(field("rental_items", kSeedItemB, "status"), "cancelled");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "rented");
    // The bike still stands at revision 3, so its row was not written at all, neither freed nor
    // rented again.
    EXPECT_EQ(revisionOf("bikes", kSeedBikeB), "3");
}

TEST_F(RentalUpdateTest, ANewItemIdOnAKeptBikeReplacesTheItemAndTheBikeStaysRented) {
    RentalUpdateInputs in = updateInputs();
    // The second line keeps bike B under a new item id, which the update treats as one item
    // cancelled and one added. Hence it needs the bike revision that an added item requires and
    // the audit reason that a cancellation requires.
    in.items[1].item_id = kNewItem;
    in.items[1].bike_revision = 3;
    in.auditReason = "Замена позиции";
    update(in);
    EXPECT_EQ(field("rental_items", kSeedItemB, "status"), "cancelled");
    EXPECT_EQ(field("rental_items", kNewItem, "status"), "active");
    // The replacement starts its own history at revision 1 with a new creation time; nothing is
    // carried over from the item it replaces.
    EXPECT_EQ(revisionOf("rental_items", kNewItem), "1");
    EXPECT_EQ(field("rental_items", kNewItem, "created_at"), "2026-01-01T10:30:00.000Z");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "rented");
    // The bike leaves one item and enters another within the same update, so it ends as it began
    // and its revision stays at 3.
    EXPECT_EQ(revisionOf("bikes", kSeedBikeB), "3");
}

TEST_F(RentalUpdateTest, AnAddedBikeIsRentedAndAnOtherRentalsBikeIsRefused) {
    RentalUpdateInputs in = updateInputs();
    in.items.push_back(
        RentalItemPriceLine{kNewItem, kSeedBikeC, Money::fromRoubles(600), 3, std::nullopt, std::nullopt});
    // The third item brings the total to 1800 and this payment brings the paid amount to 1300,
    // hence "partial". The earlier payment was cash and this one is card, hence "mixed".
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(100), "card", "Прокат", ""}};
    update(in);
    EXPECT_EQ(field("bikes", kSeedBikeC, "status"), "rented");
    // Unlike in the two tests above the bike's status really changes, so its row is written and
    // the revision goes from 3 to 4.
    EXPECT_EQ(revisionOf("bikes", kSeedBikeC), "4");
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1800.0");
    EXPECT_EQ(field("rentals", kSeedRental, "paid_amount"), "1300.0");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_status"), "partial");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_method"), "mixed");
    EXPECT_EQ(count("entity_type='cash_operations'"), "2");

    // The bike is seeded as available and then given to another rental. The expected refusal
    // speaks of that rental and not of an unavailable bike.
    seedBike("b1b1b1b1-0000-4000-8000-000000000009", "available");
    seedOtherRentalOn("b1b1b1b1-0000-4000-8000-000000000009");
    in = updateInputs();
    in.expectedRevision = 6;
    // The first three lines are now existing items and need no bike revision; the fourth is the
    // added one and brings revision 3.
    in.items = {
        RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(600), std::nullopt, std::nullopt, std::nullopt},
        RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(600), std::nullopt, std::nullopt, std::nullopt},
        RentalItemPriceLine{kNewItem, kSeedBikeC, Money::fromRoubles(600), std::nullopt, std::nullopt, std::nullopt},
        RentalItemPriceLine{"11111111-0000-4000-8000-000000000004", "b1b1b1b1-0000-4000-8000-000000000009",
                            Money::fromRoubles(600), 3, std::nullopt, std::nullopt}};
    EXPECT_EQ(updateRefusal(in), "Этот велосипед уже выдан в другом активном прокате.");
}

TEST_F(RentalUpdateTest, PriceReductionsAboveTheToleranceNeedAReasonAndLeaveACommentLine) {
    RentalUpdateInputs in = updateInputs();
    in.items[0].price = Money::fromRoubles(599.996);  // rounds to 600.00: within the tolerance
    // The stored total becomes 1200.004 while the new one is 1200.00, so the total also drops by
    // less than the tolerance. The unchanged comment shows that neither difference counted as a
    // reduction.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.total_amount', 1200.004) "
        "WHERE entity_type = 'rentals'");
    update(in);
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Старый");

    // The new total will be 1100, below the 1200 already paid, so the payment is first taken off
    // the rental; otherwise the payment rule would refuse the update.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.paid_amount', 0, "
        "'$.payment_method', NULL) WHERE entity_type = 'rentals'");
    in = updateInputs();
    in.expectedRevision = 6;
    in.items[0].price = Money::fromRoubles(500);
    in.priceAdjustmentReason = "  Скидка постоянному клиенту ";
    update(in);
    // The reason is trimmed and joined to the old comment as a new line, so earlier text is kept.
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Старый\nPrice adjustment: Скидка постоянному клиенту");
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1100.0");
}

TEST_F(RentalUpdateTest, APlannedEndAloneIsComparedWithTheStoredStart) {
    RentalUpdateInputs in = updateInputs();
    in.plannedEndTime = rentalUpdateAt("2026-01-01T13:00:00+03:00");  // 10:00 UTC, the stored start
    EXPECT_EQ(updateRefusal(in), "Плановое окончание проката должно быть позже его начала.");
    // 15:00 at +03:00 is 12:00 UTC, and the rental stores the UTC form with milliseconds whatever
    // offset came in.
    in.plannedEndTime = rentalUpdateAt("2026-01-01T15:00:00+03:00");
    update(in);
    EXPECT_EQ(field("rentals", kSeedRental, "planned_end_time"), "2026-01-01T12:00:00.000Z");
    EXPECT_EQ(field("rentals", kSeedRental, "start_time"), "2026-01-01T10:00:00.000Z");
}

TEST_F(RentalUpdateTest, AnExtensionCountsReturnedItemsAndNeverAsksForASignature) {
    // The stored total of 1500 is made of two items at 600 and the returned one at 300. The
    // extension raises both active items to 900, so the total is 900 + 900 + 300 = 2100, and 1500
    // + 600 paid covers it exactly. Without the returned item it would be 1800, less than the
    // payment.
    seedRunningRental(Json::object({{"total_amount", 1500.0}, {"paid_amount", 1500.0}}), 0);
    seedIncome(testing::kRunningCashRow, 1500);
    seedBike("b1b1b1b1-0000-4000-8000-000000000009", "available");
    seedItem("11111111-0000-4000-8000-000000000009", "b1b1b1b1-0000-4000-8000-000000000009", 300, "returned");
    RentalUpdateInputs in = updateInputs();
    // These rules ask for a signature, and the rental must still be extended directly, with no
    // contract intent stored.
    in.contractRules = &signatureEverywhere;
    in.contractExtensionReason = " Пункт 4: +1 час ";
    // The audit reason repeats the extension reason after a fixed prefix, without the outer spaces
    // that contractExtensionReason carries above.
    in.auditReason = "Продление по условиям договора: Пункт 4: +1 час";
    in.plannedEndTime = rentalUpdateAt("2026-01-01T12:00:00Z");
    in.paidHours = 2;
    in.items[0].price = Money::fromRoubles(900);
    in.items[1].price = Money::fromRoubles(900);
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(600), "cash", "Прокат", "Продление проката"}};
    const std::string operationId = update(in);
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "2100.0");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_status"), "paid");
    EXPECT_EQ(field("rentals", kSeedRental, "planned_end_time"), "2026-01-01T12:00:00.000Z");
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_rental_contract_intents"), "0");
    const Json staged = payloadOf("business_operations", operationId);
    EXPECT_EQ(staged.at("contract_extension"), Json::object({{"reason", "Пункт 4: +1 час"}}));
    EXPECT_EQ(staged.at("total_amount"), 2100.0);
    EXPECT_EQ(staged.at("paid_hours"), 2.0);

    // A plain update of the same rental leaves the returned price out.
    in = updateInputs();
    in.expectedRevision = 6;
    // Two items at 1050 make 2100, exactly the amount paid. Had the returned 300 been counted as
    // in the extension, the total would be 2400.
    in.items[0].price = Money::fromRoubles(1050);
    in.items[1].price = Money::fromRoubles(1050);
    update(in);
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "2100.0");
}

// Each direct call draws a new operation id, so a second call is another
// change of the same rental and kind, refused while the first one waits.
TEST_F(RentalUpdateTest, AChangeNeedingASignatureStoresOnlyTheIntent) {
    RentalUpdateInputs in = updateInputs();
    in.contractRules = &signatureEverywhere;
    // The total rises to 1300, so the new payment of 100 is allowed and the signature is the one
    // thing that holds the change back.
    in.items[0].price = Money::fromRoubles(700);
    in.cashEntries = {CashEntryDraft{std::string("ca5ca5ca-0000-4000-8000-0000000000c1"), Money::fromRoubles(100),
                                     "cash", "Прокат", ""}};
    try {
        update(in);
        // The failure is only recorded and the test goes on, so the checks after the catch still
        // report what was left in the database.
        ADD_FAILURE() << "no intent";
    } catch (const RentalOperationResult& result) {
        EXPECT_EQ(result.intent().state, "awaiting_contract_online");
        EXPECT_EQ(result.intent().kind, "rental_update");
        // The whole projection is compared, so for an update it may hold the client and nothing
        // more.
        EXPECT_EQ(result.intent().projection, Json::object({{"client_id", testing::kSeedClient}}));
    }
    expectNothingButTheIntent();
    EXPECT_EQ(updateRefusal(in),
              "По этой операции уже сохранён договор на других условиях. Открой «Прокат → Незавершённые договоры»: "
              "продолжи его или отмени.");
    expectNothingButTheIntent();
    // The waiting intent would refuse the next call before the employee is looked at, so it is
    // removed first.
    db().execute("DELETE FROM next_rental_contract_intents");
    actorId.reset();
    EXPECT_EQ(updateRefusal(in), "Для договора нужен действующий сотрудник.");
}

TEST_F(RentalUpdateTest, TheInitialPaymentCorrectionRewritesMatchingIncomeRows) {
    RentalUpdateInputs in = updateInputs();
    // The method is given with a capital letter and must be stored as "card".
    in.initialPaymentMethod = "Card";
    // Two income rows that together match the paid amount within 0.005.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.amount', 1000) "
        "WHERE entity_type = 'cash_operations'");
    // 1000 and 199.996 make 1199.996, which is 0.004 short of the 1200 paid and so still matches.
    seedIncome("ca5ca5ca-0000-4000-8000-000000000012", 199.996);
    // An expense of the same rental must neither count towards the match nor be rewritten; its
    // payment method stays empty.
    seedRow("cash_operations", "ca5ca5ca-0000-4000-8000-000000000013",
            Json::object({{"type", "expense"}, {"amount", 5}, {"entity_type", "rental"}, {"entity_id", kSeedRental}}));
    update(in);
    EXPECT_EQ(field("cash_operations", testing::kRunningCashRow, "payment_method"), "card");
    EXPECT_EQ(field("cash_operations", "ca5ca5ca-0000-4000-8000-000000000012", "payment_type_display"), "card");
    EXPECT_EQ(revisionOf("cash_operations", testing::kRunningCashRow), "2");
    EXPECT_EQ(field("cash_operations", "ca5ca5ca-0000-4000-8000-000000000013", "payment_method"), "");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_method"), "card");
}

TEST_F(RentalUpdateTest, TheInitialPaymentCorrectionIsRefusedWithoutAMatchingPayment) {
    const std::string missing = "Первоначальная кассовая запись проката не найдена или уже содержит доплату.";
    // The income is now 1100 against 1200 paid, too far apart to be taken for the initial payment.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.amount', 1100) "
        "WHERE entity_type = 'cash_operations'");
    RentalUpdateInputs in = updateInputs();
    in.initialPaymentMethod = "transfer";
    EXPECT_EQ(updateRefusal(in), missing);
    expectUnchanged();
    // With no cash row left the answer is the same as for an amount that does not match.
    db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'cash_operations'");
    EXPECT_EQ(updateRefusal(in), missing);
    // An amount of 0.004 counts as nothing paid. The cash rows are still gone, yet the message is
    // a different one, so the paid amount is checked before the cash rows are searched.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.paid_amount', 0.004) "
        "WHERE entity_type = 'rentals'");
    EXPECT_EQ(updateRefusal(in), "Для проката нет первоначальной оплаты, которую можно исправить.");
    expectUnchanged();
}

TEST_F(RentalUpdateTest, ACompletedRentalCannotBeUpdated) {
    // Only the status in the payload changes and the revision stays at 5, so the refusal cannot
    // come from a stale revision.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.status', 'completed') "
        "WHERE entity_type = 'rentals'");
    EXPECT_EQ(updateRefusal(updateInputs()), "Only an active rental can be changed.");
}

TEST(RentalCommentLineTest, LinesJoinTheTrimmedComment) {
    // With no comment or a blank one the line stands alone, without a leading line break;
    // otherwise both parts are trimmed and joined by one.
    EXPECT_EQ(appendCommentLine(std::nullopt, " a "), "a");
    EXPECT_EQ(appendCommentLine(std::string("  "), "a"), "a");
    EXPECT_EQ(appendCommentLine(std::string(" x "), " a"), "x\na");
    // Text made of spaces and tabs counts as absent, not as an empty string.
    EXPECT_FALSE(trimmedOrNull(std::string(" \t")).has_value());
}

}  // namespace
}  // namespace nurv
