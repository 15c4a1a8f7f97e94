// The close of a running rental: the refusals of the builder and of the
// transaction, the payment rules of employees and administrators with the
// client debt of a debt close, the deposit resolutions, the prices of items
// finished earlier, the bikes freed, and a repeated close.

#include "core/base/errors.h"
#include "core/crypto/identifiers.h"
#include "rentals/operations/contracts/rental_operation_result.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedBikeC;
using testing::kSeedItemA;
using testing::kSeedItemB;
using testing::kSeedRental;
using testing::sqlite3Output;

// Closes a seeded running rental and reads the resulting cache rows back. A test starts from
// closeInputs() or cashierInputs(), bends the inputs or the stored rows, then calls close(), which
// yields the operation id, or closeRefusal(), which yields the refusal text. The baseline is two
// active items at 600 each with 1200 already paid, so one kopeck more on a price leaves the rental
// unpaid. Rows must be prepared before the close, and a test that closes repeatedly has to seed
// the rental again.
const char* const kReturnedItem = "11111111-0000-4000-8000-000000000009";
const char* const kShiftId = "5f5f5f5f-0000-4000-8000-000000000001";

class RentalCloseTest : public testing::RunningRentalTest {
protected:
    // A cashier working in their own open shift at the point.
    RentalCloseInputs cashierInputs() {
        cashier.role = "cashier";
        cashier.login = "oleg";
        cashier.employeeId = 7;
        RentalCloseInputs in = closeInputs();
        // The inputs hold a pointer, so the login has to be a fixture member: a local one would be
        // gone once this method returns.
        in.login = &cashier;
        // Without the administrator flag the close depends on the open shift set below; the "no
        // admin flag" case shows the refusal when there is none.
        in.administrator = false;
        EmployeeShiftRecord shift;
        // Matches the cashier's employeeId, which makes this the cashier's own shift.
        shift.employee_id = 7;
        shift.point_name = "Набережная";
        shift.status = "active";
        shift.date = "2026-01-01";
        shift.started_at = "2026-01-01T09:00:00+03:00";
        shift.local_shift_id = kShiftId;
        in.shift = shift;
        return in;
    }
    // Edits the payload of every rental row in place and sets no revision, so the expected
    // revision in the inputs still matches. Call it after seeding, because seeding the rental
    // again drops the deposit.
    void holdDeposit(double amount = 500, const std::string& method = "cash") {
        db().execute(
            "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.deposit_status', 'held', "
            "'$.deposit_amount', ?, '$.deposit_method', ?) WHERE entity_type = 'rentals'",
            {amount, method});
    }
    // The column list is pasted into the SQL as written, so it can hold json_extract calls or
    // COUNT(*). Several columns come back joined by "|".
    std::string debts(const std::string& columns) {
        return sqlite3Output(
            file(),
            "SELECT " + columns + " FROM next_entity_cache WHERE entity_type = 'client_debts' ORDER BY entity_id");
    }
    LoginRecord cashier;
};

// The deposit is held for all cases. Those that test a later rule must therefore resolve it first,
// or they would stop at the unresolved deposit.
TEST_F(RentalCloseTest, RefusalsLeaveNothingWritten) {
    holdDeposit();
    struct Case {
        const char* name;
        std::function<void(RentalCloseInputs&)> change;
        std::string refusal;
    };
    // A valid resolution of the held deposit, which lets a case reach the refusal it is about.
    const auto returnCash = [](RentalCloseInputs& in) {
        in.depositResolution = RentalCloseDepositResolution{"return", std::nullopt, std::string("cash")};
    };
    const Case cases[] = {
        {"no admin flag", [](RentalCloseInputs& in) { in.administrator = false; },
         "Rental close without an active shift requires administrator permission."},
        {"bad rental id", [](RentalCloseInputs& in) { in.rentalId = "x"; }, "rental must have a valid server UUID."},
        {"zero revision", [](RentalCloseInputs& in) { in.expectedRevision = 0; },
         "Expected revision must be positive."},
        {"long price reason", [](RentalCloseInputs& in) { in.priceAdjustmentReason = std::string(501, 'x'); },
         "Причина изменения цены должна быть не длиннее 500 символов."},
        {"bad action",
         [](RentalCloseInputs& in) {
             in.depositResolution = RentalCloseDepositResolution{"keep", std::nullopt, {}};
         },
         "Rental deposit action must be return or forfeit."},
        {"forfeit without reason",
         [](RentalCloseInputs& in) {
             // The refusal is about the reason, not the action, so " Forfeit " is recognised
             // despite its spaces and capital, and a reason of one space counts as missing.
             in.depositResolution = RentalCloseDepositResolution{" Forfeit ", std::string(" "), std::nullopt};
         },
         "Укажите причину удержания залога."},
        {"forfeit with method",
         [](RentalCloseInputs& in) {
             in.depositResolution =
                 RentalCloseDepositResolution{"forfeit", std::string("Поломка"), std::string("cash")};
         },
         "У удержанного залога не бывает способа выплаты."},
        {"bonus payout",
         [](RentalCloseInputs& in) {
             in.depositResolution = RentalCloseDepositResolution{"return", std::nullopt, std::string("bonus")};
         },
         "Выберите способ оплаты: наличные, карта или перевод."},
        {"held deposit unresolved", [](RentalCloseInputs&) {},
         "По прокату внесён денежный залог: верните или удержите его перед закрытием."},
        {"stale revision",
         [&](RentalCloseInputs& in) {
             returnCash(in);
             // The stored revision is 5. A higher number is refused just like a lower one would
             // be, since the two have to be equal.
             in.expectedRevision = 6;
         },
         "Прокат изменился после загрузки. Обновите данные и повторите."},
        {"item left out",
         [&](RentalCloseInputs& in) {
             returnCash(in);
             in.items.pop_back();
             // Raising the remaining item to 1200 keeps the total where it was, so the missing
             // item is the only thing wrong.
             in.items[0].price = Money::fromRoubles(1200);
         },
         "Rental close must contain the complete active item set."},
        {"item added",
         [&](RentalCloseInputs& in) {
             returnCash(in);
             // The extra item costs nothing, so again the total stays at 1200 and only the item
             // set differs.
             in.items.push_back(RentalItemPriceLine{testing::kNewItem, kSeedBikeC, Money::fromRoubles(0), std::nullopt,
                                                    std::nullopt, std::nullopt});
         },
         "Rental close must contain the complete active item set."},
        {"bike changed",
         [&](RentalCloseInputs& in) {
             returnCash(in);
             in.items[1].bike_id = kSeedBikeC;
         },
         "An existing rental item cannot change its bike."},
        {"reduction without reason",
         [&](RentalCloseInputs& in) {
             returnCash(in);
             // 500 is below the stored 600, and no price adjustment reason is given.
             in.items[0].price = Money::fromRoubles(500);
         },
         "Укажите причину снижения цены проката."},
        {"admin unpaid without debt mode",
         [&](RentalCloseInputs& in) {
             returnCash(in);
             // 600.01 + 600 makes 1200.01 against 1200 paid: a single kopeck short is already
             // unpaid.
             in.items[0].price = Money::fromRoubles(600.01);
         },
         "Чтобы закрыть неоплаченный прокат, запишите долг и укажите причину."},
        {"admin debt mode without reason",
         [&](RentalCloseInputs& in) {
             returnCash(in);
             in.items[0].price = Money::fromRoubles(600.01);
             in.debtMode = true;
             // Debt mode is on, but a reason made of spaces counts as none, so the refusal is the
             // same as without debt mode.
             in.debtReason = "  ";
         },
         "Чтобы закрыть неоплаченный прокат, запишите долг и укажите причину."},
        {"debt mode on a paid close",
         [&](RentalCloseInputs& in) {
             returnCash(in);
             // Prices are untouched and 1200 is paid, so there is nothing to record as a debt.
             in.debtMode = true;
             in.debtReason = "Нет";
         },
         "Прокат оплачен полностью: долг записывать не нужно."},
    };
    for (const Case& c : cases) {
        // Fresh inputs per case, while the stored rows are shared. The checks after each refusal
        // thus also guarantee that the next case starts from the same state.
        RentalCloseInputs in = closeInputs();
        c.change(in);
        EXPECT_EQ(closeRefusal(in), c.refusal) << c.name;
        expectUnchanged();
        // One query covers two leftovers: a debt row, or a bike that moved from its seeded
        // revision 3.
        EXPECT_EQ(count("entity_type IN ('client_debts') OR (entity_type='bikes' AND revision <> 3)"), "0");
    }
}

TEST_F(RentalCloseTest, AnEmployeeClosesOnlyAFullyPaidRental) {
    RentalCloseInputs in = cashierInputs();
    in.items[0].price = Money::fromRoubles(600.01);
    EXPECT_EQ(closeRefusal(in), "Сотрудник может закрыть только полностью оплаченный прокат.");
    expectUnchanged();
    // Pays the missing kopeck. The rest of the inputs is reused, expected revision included,
    // because the refusal above wrote nothing.
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(0.01), "card", "Прокат", ""}};
    const std::string operationId = close(in);
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(field("rentals", kSeedRental, "actual_end_time"), "2026-01-01T11:00:00.000Z");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_status"), "paid");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_method"), "mixed");
    // The close raises the rental from 5 to 6 and each item from 2 to 3, one step per row.
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
    for (const char* item : {kSeedItemA, kSeedItemB}) {
        EXPECT_EQ(field("rental_items", item, "status"), "completed");
        EXPECT_EQ(field("rental_items", item, "actual_end_time"), "2026-01-01T11:00:00.000Z");
        EXPECT_EQ(revisionOf("rental_items", item), "3");
    }
    EXPECT_EQ(field("bikes", kSeedBikeA, "status"), "available");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "available");
    const Json staged = payloadOf("business_operations", operationId);
    EXPECT_EQ(staged.at("shift_id"), kShiftId);
    EXPECT_EQ(staged.at("total_amount"), 1200.01);
    EXPECT_EQ(outboxCount(), "1");
    // A second close of the completed rental.
    in.expectedRevision = 6;
    in.cashEntries.clear();
    EXPECT_EQ(closeRefusal(in), "Only an active rental can be changed.");
    EXPECT_EQ(outboxCount(), "1");
}

TEST_F(RentalCloseTest, AnAdministratorsDebtCloseLeavesOneOpenDebtForTheKopeck) {
    RentalCloseInputs in = closeInputs();
    in.items.pop_back();
    in.items[0].price = Money::fromRoubles(1200.01);
    // The item dropped from the inputs must also leave the cache, or the close would be refused
    // for an incomplete item set.
    db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'rental_items' AND entity_id = ?", {kSeedItemB});
    in.debtMode = true;
    in.debtReason = " Клиент доплатит завтра ";
    const std::string operationId = close(in);
    EXPECT_EQ(debts("COUNT(*)"), "1");
    // 1200.01 less 1200 has to print as exactly 0.01, which a subtraction of doubles would not
    // give. The debt's id is derived from the operation id, so the same operation leads to the
    // same debt. With a single item the debt names its bike.
    EXPECT_EQ(debts("entity_id, json_extract(payload_json, '$.amount'), json_extract(payload_json, "
                    "'$.outstanding_amount'), json_extract(payload_json, '$.inventory_id'), json_extract(payload_json, "
                    "'$.status'), json_extract(payload_json, '$.source_type'), json_extract(payload_json, '$.reason')"),
              deriveNameBasedUuid(operationId, "client-debt") + "|0.01|0.01|" + kSeedBikeA +
                  "|open|rental_close|Клиент доплатит завтра");
    // The reason is trimmed and added on a new line below the comment already there.
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Старый\nDebt close: Клиент доплатит завтра");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_status"), "partial");
}

TEST_F(RentalCloseTest, ADebtCloseOfTwoItemsNamesNoInventory) {
    RentalCloseInputs in = closeInputs();
    in.items[1].price = Money::fromRoubles(700);
    in.debtMode = true;
    in.debtReason = "Долг";
    close(in);
    // json_type tells a stored JSON null, printed as "null", from a missing key, which would print
    // as nothing. The amount is 600 + 700 - 1200 = 100.
    EXPECT_EQ(debts("json_type(payload_json, '$.inventory_id'), json_extract(payload_json, '$.amount')"), "null|100.0");
}

TEST_F(RentalCloseTest, DepositResolutionsSetTheStatusAndOnlyACashReturnWritesCash) {
    struct Case {
        const char* name;
        RentalCloseDepositResolution resolution;
        const char* status;
        const char* depositRows;
    };
    // With no method given, the return falls back to the stored deposit method, which holdDeposit
    // set to cash, so it writes a cash row too. A card return and a forfeit change only the
    // deposit's state.
    const Case cases[] = {
        {"cash return", {"return", std::nullopt, std::string("cash")}, "returned", "1"},
        {"stored cash method", {"return", std::nullopt, std::nullopt}, "returned", "1"},
        {"card return", {"return", std::nullopt, std::string("card")}, "returned", "0"},
        {"forfeit", {"forfeit", std::string("Поломка рамы"), std::nullopt}, "forfeited", "0"},
    };
    for (const Case& c : cases) {
        // Rows left by the previous case would be counted in this one, so they are cleared before
        // seeding.
        db().execute("DELETE FROM next_entity_cache WHERE entity_type IN ('business_operations', 'cash_operations')");
        db().execute("DELETE FROM next_outbox_events");
        // The previous case completed the rental; seeding makes it active again but without a
        // deposit, so holdDeposit has to follow.
        seedRunningRental();
        holdDeposit();
        RentalCloseInputs in = closeInputs();
        in.depositResolution = c.resolution;
        close(in);
        EXPECT_EQ(field("rentals", kSeedRental, "deposit_status"), c.status) << c.name;
        EXPECT_EQ(field("rentals", kSeedRental, "deposit_resolved_at"), "2026-01-01T11:00:00.000Z") << c.name;
        EXPECT_EQ(count("entity_type='cash_operations' AND json_extract(payload_json, '$.type') = "
                        "'rental_deposit_return' AND json_extract(payload_json, '$.amount') = 500"),
                  c.depositRows)
            << c.name;
    }
    // A resolution without a held deposit.
    seedRunningRental();
    RentalCloseInputs in = closeInputs();
    in.depositResolution = RentalCloseDepositResolution{"return", std::nullopt, std::string("cash")};
    EXPECT_EQ(closeRefusal(in), "По этому прокату нет внесённого денежного залога.");
    // A deposit marked as held with an amount of zero counts as no deposit.
    holdDeposit(0);
    EXPECT_EQ(closeRefusal(in), "По этому прокату нет внесённого денежного залога.");
}

// A partial return keeps the returned item's price in the rental's total and
// paid amount; the close keeps and counts it, so the prepaid rental closes.
TEST_F(RentalCloseTest, AnItemReturnedEarlierKeepsItsPriceAndCounts) {
    // 1500 is the two active items at 600 plus the 300 of the item returned earlier. The cash row
    // and the paid amount below are set to the same sum, so nothing is owed.
    seedRunningRental(Json::object({{"total_amount", 1500.0}}), 0);
    seedIncome(testing::kRunningCashRow, 1500);
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.paid_amount', 1500, "
        "'$.payment_method', 'cash') WHERE entity_type = 'rentals'");
    seedItem(kReturnedItem, "b1b1b1b1-0000-4000-8000-000000000009", 300, "completed");
    seedItem("11111111-0000-4000-8000-00000000000a", "b1b1b1b1-0000-4000-8000-000000000009", 250, "cancelled");
    // The inputs list only the two active items; the finished and the cancelled one are not part
    // of the set a close must contain.
    close(closeInputs());
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1500.0");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_status"), "paid");
    EXPECT_EQ(field("rental_items", kReturnedItem, "price"), "300.0");
    // Still the seeded revision: the returned item is counted without its row being written.
    EXPECT_EQ(revisionOf("rental_items", kReturnedItem), "2");
    // The cancelled item counts nothing and loses its stale price.
    EXPECT_EQ(field("rental_items", "11111111-0000-4000-8000-00000000000a", "price"), "0.0");
    EXPECT_EQ(revisionOf("rental_items", "11111111-0000-4000-8000-00000000000a"), "3");
    // The operation carries only what this close ends, 600 + 600, while the rental's own total
    // also includes the earlier 300.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.total_amount') FROM next_entity_cache WHERE "
                            "entity_type = 'business_operations'"),
              "1200.0");
}

TEST_F(RentalCloseTest, ASignedContractKeepsTheCancelledItemsPriceButCountsOnlyReturns) {
    seedRunningRental(
        Json::object({{"total_amount", 1500.0}, {"rental_contract", Json::object({{"id", "contract-1"}})}}));
    seedItem(kReturnedItem, "b1b1b1b1-0000-4000-8000-000000000009", 300, "returned");
    seedItem("11111111-0000-4000-8000-00000000000a", "b1b1b1b1-0000-4000-8000-000000000009", 250, "cancelled");
    RentalCloseInputs in = closeInputs();
    // 1200 is paid of 1500, so the 300 of the returned item has to be covered here for the close
    // to pass.
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(300), "cash", "Прокат", ""}};
    close(in);
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1500.0");
    // With a contract on the rental the cancelled item's row is left alone, price and revision
    // alike, yet its 250 stays out of the total: 600 + 600 + 300 = 1500.
    EXPECT_EQ(field("rental_items", "11111111-0000-4000-8000-00000000000a", "price"), "250.0");
    EXPECT_EQ(revisionOf("rental_items", "11111111-0000-4000-8000-00000000000a"), "2");
}

// The contract decision counts what the close itself keeps: the returned
// item's price, not the cancelled one's. Terms the client signed and that
// the close leaves as they are need no new signature.
TEST_F(RentalCloseTest, ASignedRentalWithACancelledItemClosesWithoutANewSignature) {
    seedRunningRental(
        Json::object({{"total_amount", 1500.0}, {"rental_contract", Json::object({{"id", "contract-1"}})}}));
    seedItem(kReturnedItem, "b1b1b1b1-0000-4000-8000-000000000009", 300, "returned");
    seedItem("11111111-0000-4000-8000-00000000000a", "b1b1b1b1-0000-4000-8000-000000000009", 250, "cancelled");
    RentalCloseInputs in = closeInputs();
    // A signature rule now applies to the close. Counting the cancelled 250 would give 1750
    // against the signed 1500 and look like changed terms.
    in.contractRules = &signatureEverywhere;
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(300), "cash", "Прокат", ""}};
    close(in);
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1500.0");
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_rental_contract_intents"), "0");
}

// A file of an older version: the rental's items were never given their
// parent column. The close finds them and closes the rental as on a current
// file.
TEST_F(RentalCloseTest, ItemsOfAnOlderFileAreClosedLikeCurrentOnes) {
    seedItem(kReturnedItem, "b1b1b1b1-0000-4000-8000-000000000009", 300, "completed");
    // Must come after the last seeding, so that the returned item loses its columns along with the
    // others.
    forgetDerivedColumns({"rentals", "rental_items", "cash_operations"});
    RentalCloseInputs in = closeInputs();
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(300), "cash", "Прокат", ""}};
    close(in);
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    // 1500 is reached only if the returned item is found as well as the two active ones.
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1500.0");
    for (const char* item : {kSeedItemA, kSeedItemB}) EXPECT_EQ(field("rental_items", item, "status"), "completed");
    EXPECT_EQ(field("rental_items", kReturnedItem, "price"), "300.0");
    EXPECT_EQ(field("bikes", kSeedBikeA, "status"), "available");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "available");
    EXPECT_EQ(outboxCount(), "1");
}

TEST_F(RentalCloseTest, APriceReductionNeedsAReasonAndAddsACommentLine) {
    RentalCloseInputs in = closeInputs();
    in.items[1].price = Money::fromRoubles(500);
    in.priceAdjustmentReason = "Проблема с тормозами";
    in.comment = " Вернул вовремя ";
    // The reduced prices add up to 600 + 500 = 1100; the paid amount is set to the same, so the
    // reduction is all this close has to settle.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.paid_amount', 1100) "
        "WHERE entity_type = 'rentals'");
    close(in);
    // The entered comment is trimmed and takes the place of the old one, and the reason follows on
    // its own line.
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Вернул вовремя\nPrice adjustment: Проблема с тормозами");
}

TEST_F(RentalCloseTest, ABikeInAnotherRunningRentalStaysRented) {
    seedOtherRentalOn(kSeedBikeB);
    close(closeInputs());
    EXPECT_EQ(field("bikes", kSeedBikeA, "status"), "available");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "rented");
    // The bike's row is not written at all, rather than written again with the same status.
    EXPECT_EQ(revisionOf("bikes", kSeedBikeB), "3");
}

TEST_F(RentalCloseTest, EndReadingsOfClosedItemsAreAcceptedAndOfACancelledItemRefused) {
    // Cancelled here despite the constant's name, and priced at zero so that it has no bearing on
    // the payment.
    seedItem(kReturnedItem, "b1b1b1b1-0000-4000-8000-000000000009", 0, "cancelled", kSeedRental,
             Json::object({{"odometer_start_km", "10.00"}}));
    seedItem(kSeedItemA, kSeedBikeA, 600, "active", kSeedRental, Json::object({{"odometer_start_km", "100.00"}}));
    RentalCloseInputs in = closeInputs();
    // 12 is above the start of 10.00, so the reading itself is fine and only the item's status can
    // be the cause of the refusal.
    in.odometerReadings = Json::array({Json::object({{"item_id", kReturnedItem}, {"end_km", "12"}})});
    EXPECT_EQ(closeRefusal(in), "Нельзя дописывать пробег отменённой позиции.");
    expectUnchanged();
    // A decimal comma is accepted and the value is stored with a point and two decimals. The item
    // is still active when the reading arrives and is closed by the same call.
    in.odometerReadings = Json::array({Json::object({{"item_id", kSeedItemA}, {"end_km", "120,5"}})});
    close(in);
    EXPECT_EQ(field("rental_items", kSeedItemA, "odometer_end_km"), "120.50");
}

TEST_F(RentalCloseTest, AClosePastASignatureRuleStoresOnlyTheIntent) {
    RentalCloseInputs in = closeInputs();
    in.contractRules = &signatureEverywhere;
    in.items[0].price = Money::fromRoubles(700);
    // 700 + 600 makes 1300, and this 100 on top of the paid 1200 covers it, so no payment rule
    // stands in the way of the signature rule.
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(100), "cash", "Прокат", ""}};
    try {
        close(in);
        // A needed signature is reported by throwing the result, so a close that returns normally
        // is the failure here.
        ADD_FAILURE() << "no intent";
    } catch (const RentalOperationResult& result) {
        EXPECT_EQ(result.intent().kind, "rental_close");
        // The intent's payload already counts the new cash entry, 1200 + 100, although that entry
        // is not stored.
        EXPECT_EQ(result.intent().payload.at("paid_amount"), 1300.0);
    }
    expectNothingButTheIntent();
}

}  // namespace
}  // namespace nurv
