// Administrative corrections of a cached rental: the command's refusals
// before anything is written, the revision and item history checks of the
// transaction, the bikes it frees and rents, and the cash rows, client
// balance and deposit rows of its money side.

#include "core/base/errors.h"
#include "core/crypto/identifiers.h"
#include "core/errors/errors_operation_reuse.h"
#include "core/errors/errors_revision.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"
#include "rentals/operations/bodies/project_rental_admin_correction_money.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "rental_seed_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedClient;
using testing::kSeedItemA;
using testing::kSeedItemB;
using testing::kSeedRental;

// Each row id the command derives comes from this operation id, so the tests can work out the
// expected ids beforehand. Changing it changes those ids and, because kCashRowsSql sorts last by
// entity_id, may reorder the expected lines.
const char* const kOperation = "0c0c0c0c-0000-4000-8000-000000000001";
const char* const kOldCashRow = "ca5ca5ca-0000-4000-8000-000000000001";
const char* const kOldDepositRow = "ca5ca5ca-0000-4000-8000-000000000002";
// Replaced rows stay in the table marked 'delete', so the query prints the operation column
// instead of filtering on it. A test can then tell a replaced row from a live one. Amounts print
// as they are stored: a seed of 1000.0 and a seed of 1000 give different text.
const char* const kCashRowsSql =
    "SELECT entity_id, json_extract(payload_json,'$.type'), json_extract(payload_json,'$.amount'), operation FROM "
    "next_entity_cache WHERE entity_type='cash_operations' ORDER BY json_extract(payload_json,'$.entity_type'), "
    "json_extract(payload_json,'$.type'), entity_id";

class RentalAdminCorrectionTest : public testing::RentalSeedTest {
protected:
    // The base set-up has to come first, because seedRow writes into the store it prepares. Both
    // bikes get revision 3, the number expectNothingWritten looks for and the one the tests pass
    // with a new item.
    void SetUp() override {
        RentalSeedTest::SetUp();
        // The status below is chosen by comparing pointers, not text. That works because the loop
        // variable holds the same pointer as the constant. Bike A starts as rented to agree with
        // the active item of seedRental.
        for (const char* bike : {kSeedBikeA, kSeedBikeB}) {
            seedRow("bikes", bike,
                    Json::object({{"id", bike},
                                  {"point_id", testing::kSeedPoint},
                                  {"name", std::string("Велосипед ") + bike},
                                  {"category", "misc"},
                                  {"status", bike == kSeedBikeA ? "rented" : "available"},
                                  {"revision", 3}}),
                    3);
        }
    }

    // An active rental of one item on bike A, 1000 paid in cash.
    void seedRental(double paid = 1000, const Json& extra = Json::object(), const std::string& status = "active") {
        // Revision 7 has to match expectedRevision in inputs(), or a correction ends in a revision
        // conflict before it reaches the rule under test.
        Json rental = Json::object({{"id", kSeedRental},
                                    {"point_id", testing::kSeedPoint},
                                    {"client_id", kSeedClient},
                                    {"status", status},
                                    {"total_amount", 1000.0},
                                    {"paid_amount", paid},
                                    {"revision", 7}});
        // Extra keys are applied last, so they replace the defaults above. A status passed this
        // way changes the rental alone; the item below still follows the status parameter, which
        // lets a test pair an odd rental status with an active item.
        for (const auto& entry : extra.items()) rental[entry.key()] = entry.value();
        seedRow("rentals", kSeedRental, rental, 7);
        seedRow("rental_items", kSeedItemA,
                Json::object({{"id", kSeedItemA},
                              {"rental_id", kSeedRental},
                              {"bike_id", kSeedBikeA},
                              {"price", 1000.0},
                              {"status", status == "active" ? "active" : "returned"},
                              {"revision", 2}}),
                2);
        // An unpaid rental gets no cash row at all, so the listing of seedRental(0) starts out
        // empty.
        if (paid > 0) {
            seedRow("cash_operations", kOldCashRow,
                    Json::object({{"id", kOldCashRow},
                                  {"type", "income"},
                                  {"amount", paid},
                                  {"payment_method", "cash"},
                                  {"entity_type", "rental"},
                                  {"entity_id", kSeedRental}}));
        }
    }

    // The defaults describe a correction that the seeded rental accepts and that changes no
    // amount, item or payment method. A test alters one thing and knows that the outcome comes
    // from it. The actor is held by pointer, so a test that substitutes its own LoginRecord must
    // keep it alive until the call returns.
    RentalAdminCorrectionInputs inputs(double paid = 1000, double price = 1000) {
        RentalAdminCorrectionInputs in;
        in.actor = &admin;
        in.operationId = kOperation;
        in.rentalId = kSeedRental;
        in.expectedRevision = 7;
        in.operatorEmployee = employee;
        in.point = point;
        in.reason = "Ошибка кассира";
        in.items = {
            RentalItemState{kSeedItemA, kSeedBikeA, Money::fromRoubles(price), "active", std::nullopt, std::nullopt}};
        in.totalAmount = Money::fromRoubles(price);
        in.paidAmount = Money::fromRoubles(paid);
        // The current split is 1000 in cash whatever paid is, since it describes the rental before
        // the correction. A test that seeds an unpaid rental has to clear it.
        in.currentComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(1000)}};
        // With nothing paid the new split has to stay empty, because a zero payment with a split
        // is itself refused.
        if (paid > 0) in.newComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(paid)}};
        in.operationTime = *Instant::parseIso8601("2026-01-02T09:00:00Z");
        return in;
    }

    // Runs the asynchronous command to its end, so a test can read the tables right afterwards.
    // Exceptions of the command come out of this call.
    std::string correct(const RentalAdminCorrectionInputs& in) {
        return testing::runTask(buildRentalAdminCorrectionOperation(store.get(), in)).operationId;
    }
    // Turns a refusal into its text for comparison. An accepted command gives "none", which
    // matches no expected message, so a missing refusal shows up as a failed comparison.
    // Exceptions that are not a StateError pass through and fail the test.
    std::string refusal(const RentalAdminCorrectionInputs& in) {
        try {
            correct(in);
        } catch (const StateError& error) {
            return error.what();
        }
        return "none";
    }
    std::string cashRows() { return testing::sqlite3Output(file(), kCashRowsSql); }
    // Repeats the derivation of the command under the fixed operation id. The names given here are
    // part of what the tests pin down: a renamed one yields another id, and the expected rows no
    // longer match.
    std::string derived(const std::string& name) { return deriveNameBasedUuid(kOperation, name); }
    std::string split(const std::string& method) { return derived("rental_admin_correction:payment_split:" + method); }
    // Compares the tables with the untouched seed: rental at revision 7, items at 2, bikes at 3,
    // no deleted row, no cash row beyond the two seeded ids, no recorded operation and an empty
    // outbox. The first check counts exactly one rental, so seedRental must have run before.
    void expectNothingWritten() {
        EXPECT_EQ(count("entity_type='rentals' AND revision = 7"), "1");
        EXPECT_EQ(count("entity_type='rental_items' AND revision <> 2"), "0");
        EXPECT_EQ(count("operation = 'delete'"), "0");
        EXPECT_EQ(count("entity_type='cash_operations' AND entity_id NOT IN ('" + std::string(kOldCashRow) + "','" +
                        kOldDepositRow + "')"),
                  "0");
        EXPECT_EQ(count("entity_type='bikes' AND revision <> 3"), "0");
        EXPECT_EQ(count("entity_type='business_operations'"), "0");
        EXPECT_EQ(outboxCount(), "0");
    }
};

// Refusals of the command, each with nothing written.
TEST_F(RentalAdminCorrectionTest, BadInputIsRefusedWithNothingWritten) {
    // The command is refused before it needs the rental, but expectNothingWritten counts one
    // rental at revision 7.
    seedRental();
    struct Case {
        const char* name;
        void (*change)(RentalAdminCorrectionInputs&);
        const char* refusal;
    };
    // Each case breaks one rule of an otherwise accepted command. The short reason shows how
    // length is counted: "  аб  " is two letters once trimmed, although they take four bytes in
    // UTF-8, so counting bytes would let it past the minimum of three. The total and the paid
    // amount are each off by a single kopeck, 1000.01 against 1000.
    const Case cases[] = {
        {"no actor", [](RentalAdminCorrectionInputs& in) { in.actor = nullptr; },
         "Для корректировки проката требуется активный пользователь."},
        {"short reason", [](RentalAdminCorrectionInputs& in) { in.reason = "  аб  "; },
         "Укажите причину административной корректировки проката."},
        {"long reason", [](RentalAdminCorrectionInputs& in) { in.reason = std::string(501, 'x'); },
         "Причина не должна превышать 500 символов."},
        {"bad operation id", [](RentalAdminCorrectionInputs& in) { in.operationId = "x"; },
         "rental admin correction operation must have a valid server UUID."},
        {"zero revision", [](RentalAdminCorrectionInputs& in) { in.expectedRevision = 0; },
         "Expected revision must be positive."},
        {"item status", [](RentalAdminCorrectionInputs& in) { in.items[0].status = "closed"; },
         "Недопустимый статус позиции проката: closed."},
        {"canceled item", [](RentalAdminCorrectionInputs& in) { in.items[0].status = "canceled"; },
         "Недопустимый статус позиции проката: canceled."},
        {"same item twice", [](RentalAdminCorrectionInputs& in) { in.items.push_back(in.items[0]); },
         "Одна позиция проката указана дважды."},
        {"two active on one bike",
         [](RentalAdminCorrectionInputs& in) {
             // The second item has its own id, so the check for a repeated item does not catch it,
             // and a price of 0 keeps the item sum at 1000. What remains wrong is the shared bike.
             in.items.push_back(
                 RentalItemState{kSeedItemB, kSeedBikeA, Money::fromRoubles(0), "active", 3, std::nullopt});
         },
         "Один велосипед нельзя указать в двух действующих позициях проката."},
        {"active with end",
         [](RentalAdminCorrectionInputs& in) {
             in.items[0].actual_end_time = *Instant::parseIso8601("2026-01-02T08:00:00Z");
         },
         "У действующей позиции не может быть времени фактического возврата."},
        {"no items", [](RentalAdminCorrectionInputs& in) { in.items.clear(); },
         "Прокат должен содержать хотя бы одну позицию истории."},
        {"total off", [](RentalAdminCorrectionInputs& in) { in.totalAmount = Money::fromRoubles(1000.01); },
         "Итоговая сумма должна точно совпадать с суммой всех позиций проката."},
        {"paid above total", [](RentalAdminCorrectionInputs& in) { in.paidAmount = Money::fromRoubles(1000.01); },
         "Оплаченная сумма не может быть больше итога проката."},
        {"balance twice",
         [](RentalAdminCorrectionInputs& in) {
             // "balance" and "client_balance" are two spellings of one method, so duplicates have
             // to be looked for after the names are normalised. The halves add up to the 1000
             // paid, which keeps the sum check satisfied.
             in.newComposition = {PaymentMethodAmount{"balance", Money::fromRoubles(500)},
                                  PaymentMethodAmount{"client_balance", Money::fromRoubles(500)}};
         },
         "Один способ оплаты указан в распределении дважды."},
        {"current balance twice",
         [](RentalAdminCorrectionInputs& in) {
             // The same pair in the current split has a message of its own, which tells a bad
             // description of the present state from a bad request.
             in.currentComposition = {PaymentMethodAmount{"balance", Money::fromRoubles(500)},
                                      PaymentMethodAmount{"client_balance", Money::fromRoubles(500)}};
         },
         "Текущий состав оплаты содержит повторяющийся способ."},
        {"paid without split", [](RentalAdminCorrectionInputs& in) { in.newComposition.clear(); },
         "Распределите оплаченную сумму по способам оплаты."},
        {"zero paid with split", [](RentalAdminCorrectionInputs& in) { in.paidAmount = Money::fromRoubles(0); },
         "При нулевой оплате распределение должно быть пустым."},
        {"splits off", [](RentalAdminCorrectionInputs& in) { in.newComposition[0].amount = Money::fromRoubles(900); },
         "Сумма способов оплаты должна точно совпадать с полем «Оплачено»."},
        {"blank tariff", [](RentalAdminCorrectionInputs& in) { in.tariffType = "  "; },
         "Тариф проката не может быть пустым."},
        {"returned deposit without receipt",
         [](RentalAdminCorrectionInputs& in) {
             // The deposit has a settlement method and a time of return, but neither the method
             // nor the time of its receipt. A deposit cannot be returned without a record of how
             // it was taken.
             in.deposit = RentalDepositState{"returned",   Money::fromRoubles(500),
                                             std::nullopt, "cash",
                                             std::nullopt, *Instant::parseIso8601("2026-01-02T08:00:00Z")};
         },
         "Для залога укажите сумму, способ получения и время получения."},
        {"allocation with comment",
         [](RentalAdminCorrectionInputs& in) {
             // A correction limited to the payment split may not carry other changes, and even a
             // comment counts as one.
             in.paymentAllocationOnly = true;
             in.comment = "x";
         },
         "Распределение оплаты меняет только способы уже принятой оплаты и доступно администратору."},
    };
    // The inputs are built afresh for each case, so a change made by one does not leak into the
    // next. The tables are checked once after the loop, which covers all the cases together.
    for (const Case& c : cases) {
        RentalAdminCorrectionInputs in = inputs();
        c.change(in);
        EXPECT_EQ(refusal(in), c.refusal) << c.name;
    }
    expectNothingWritten();
}

// The bounds are inclusive: three letters after trimming and 500 characters both pass, next to the
// two and 501 refused above. Validation is called directly and touches no table, so nothing is
// seeded.
TEST_F(RentalAdminCorrectionTest, ReasonOfThreeAndFiveHundredUnitsIsAccepted) {
    RentalAdminCorrectionInputs in = inputs();
    in.reason = " абв ";
    EXPECT_NO_THROW(validateRentalAdminCorrection(in));
    in.reason = std::string(500, 'x');
    EXPECT_NO_THROW(validateRentalAdminCorrection(in));
    // The status is trimmed and lower-cased before it is checked, and the payload carries the
    // normalised form.
    in.items[0].status = " Active ";
    // A difference below one kopeck disappears: 1000.004 is taken as 1000.00 and equals the item
    // sum, while 1000.01 is refused as a wrong total.
    in.totalAmount = Money::fromRoubles(1000.004);
    const RentalAdminCorrectionCommand command = validateRentalAdminCorrection(in);
    EXPECT_EQ(command.payload["items"][0]["status"], "active");
    EXPECT_EQ(command.payload["total_amount"], 1000.0);
    // The id of the cash row is already fixed in the payload at validation. It depends on the
    // operation id and the method, not on anything read from the tables.
    EXPECT_EQ(command.payload["payment_splits"][0]["cash_operation_id"], split("cash"));
}

TEST_F(RentalAdminCorrectionTest, ClientBalanceSplitHasNoCashRowId) {
    RentalAdminCorrectionInputs in = inputs();
    // Both methods are given by their Russian names and come out as codes. The balance part is
    // listed first here but second in the payload, so the order of the input does not decide the
    // order of the splits.
    in.newComposition = {PaymentMethodAmount{"Баланс клиента", Money::fromRoubles(300)},
                         PaymentMethodAmount{"наличные", Money::fromRoubles(700)}};
    const RentalAdminCorrectionCommand command = validateRentalAdminCorrection(in);
    // Comparing the dumped text checks the order of keys and splits as well as their values. The
    // balance part has a null id because it is taken from the client's balance and gets no cash
    // row.
    EXPECT_EQ(
        command.payload["payment_splits"].dump(),
        Json::array(
            {Json::object({{"payment_method", "cash"}, {"amount", 700.0}, {"cash_operation_id", split("cash")}}),
             Json::object({{"payment_method", "client_balance"}, {"amount", 300.0}, {"cash_operation_id", nullptr}})})
            .dump());
}

// Keys are compared in order, so adding, dropping or moving one fails the test. Items, total and
// paid amount are absent because this kind of correction leaves them as they are.
TEST_F(RentalAdminCorrectionTest, AllocationOnlyPayloadKeepsItsTenKeys) {
    RentalAdminCorrectionInputs in = inputs();
    in.paymentAllocationOnly = true;
    Json keys = Json::array();
    const Json payload = validateRentalAdminCorrection(in).payload;
    for (const auto& entry : payload.items()) keys.push_back(entry.key());
    EXPECT_EQ(
        keys.dump(),
        R"(["id","kind","contract_version","rental_id","expected_revision","point_id","employee_id","occurred_at","payment_splits","reason","payment_allocation_only"])");
    // The role is changed on a copy, so the shared admin of the fixture stays as it was. The
    // command accepted above is refused for an employee.
    LoginRecord cashier = admin;
    cashier.role = "employee";
    in.actor = &cashier;
    EXPECT_THROW(validateRentalAdminCorrection(in), StateError);
}

TEST_F(RentalAdminCorrectionTest, StaleRevisionRaisesConflictNamingBoth) {
    seedRental();
    RentalAdminCorrectionInputs in = inputs();
    // The rental is seeded at revision 7, so 6 stands for a form opened before somebody else's
    // change.
    in.expectedRevision = 6;
    try {
        correct(in);
        FAIL() << "no conflict";
    } catch (const RentalRevisionConflict& conflict) {
        EXPECT_STREQ(conflict.what(), "Rental changed locally: expected revision 6, actual revision 7.");
    }
    expectNothingWritten();
    // With the right revision the same operation id goes through, because the refused attempt
    // recorded nothing under it. The new revision has to appear both in the column and inside the
    // payload.
    in.expectedRevision = 7;
    correct(in);
    EXPECT_EQ(count("entity_type='rentals' AND revision = 8 AND json_extract(payload_json,'$.revision') = 8"), "1");
    // The unchanged item is still rewritten one revision up.
    EXPECT_EQ(count("entity_type='rental_items' AND revision = 3"), "1");
}

TEST_F(RentalAdminCorrectionTest, SentTwiceWritesOnceAndAnotherPayloadConflicts) {
    seedRental();
    RentalAdminCorrectionInputs in = inputs();
    in.comment = "первый";
    EXPECT_EQ(correct(in), kOperation);
    // The repeat still expects revision 7 while the rental is now at 8. It succeeds because the
    // operation is recognised by its id before the revision is compared; with the checks the other
    // way round a harmless resend would end as a conflict.
    EXPECT_EQ(correct(in), kOperation);
    EXPECT_EQ(outboxCount(), "1");
    EXPECT_EQ(count("entity_type='rentals' AND revision = 8"), "1");
    // The same id with a changed comment is another command, not a resend. It is refused, and the
    // outbox keeps its one entry.
    in.comment = "второй";
    EXPECT_THROW(correct(in), RentalAdminCorrectionIdConflict);
    EXPECT_EQ(outboxCount(), "1");
}

TEST_F(RentalAdminCorrectionTest, UserWithoutRentalEditRightIsRefused) {
    seedRental();
    LoginRecord cashier = admin;
    cashier.role = "employee";
    // The right to create rentals does not include correcting them. The refusal turns on the
    // missing "edit" key, which the second permission set adds.
    cashier.permissions = R"({"__complete": true, "rental": {"access": true, "create": true}})";
    RentalAdminCorrectionInputs in = inputs();
    in.actor = &cashier;
    EXPECT_EQ(refusal(in), "Корректировка проката доступна администратору или сотруднику с правом изменения прокатов.");
    expectNothingWritten();
    cashier.permissions = R"({"__complete": true, "rental": {"access": true, "edit": true}})";
    EXPECT_TRUE(mayCorrectRentals(&cashier));
}

// These rules depend on the stored rental and its items, so the commands here pass validation by
// themselves and are refused once compared with the rows.
TEST_F(RentalAdminCorrectionTest, HistoryAndStatusChecksOfTheTransaction) {
    struct Case {
        const char* name;
        const char* rentalStatus;
        void (*change)(RentalAdminCorrectionInputs&);
        const char* refusal;
    };
    const Case cases[] = {
        {"empty status", "", [](RentalAdminCorrectionInputs&) {},
         "Текущее состояние проката нельзя безопасно скорректировать."},
        {"no active item left", "active", [](RentalAdminCorrectionInputs& in) { in.items[0].status = "returned"; },
         "В действующем прокате должна остаться хотя бы одна активная позиция."},
        {"item left out", "active",
         [](RentalAdminCorrectionInputs& in) {
             // Price and status equal those of the item left out, so the totals still agree and
             // the missing history is what gets noticed.
             in.items[0] = RentalItemState{kSeedItemB, kSeedBikeB, Money::fromRoubles(1000), "active", 3, std::nullopt};
         },
         "Команда должна сохранить всю существующую историю позиций проката."},
        {"bike replaced", "active", [](RentalAdminCorrectionInputs& in) { in.items[0].bike_id = kSeedBikeB; },
         "У существующей позиции нельзя заменить инвентарь. Завершите старую строку и добавьте новую."},
        {"surcharge without method", "active",
         [](RentalAdminCorrectionInputs& in) {
             // Item price, total, paid amount and split all rise to 1200 together, so the sums
             // agree. What is missing is how the extra 200 was paid.
             in.items[0].price = Money::fromRoubles(1200);
             in.totalAmount = Money::fromRoubles(1200);
             in.paidAmount = Money::fromRoubles(1200);
             in.newComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(1200)}};
         },
         "Выберите фактический способ доплаты."},
        {"method without change", "active",
         [](RentalAdminCorrectionInputs& in) { in.adjustmentPaymentMethod = "cash"; },
         "Способ возврата или доплаты не нужен, потому что оплаченная сумма не меняется."},
    };
    for (const Case& c : cases) {
        // Each case needs a new rental with its own status, so the rows of the previous one go
        // first. Bikes stay, since a refused command leaves them untouched.
        db().execute("DELETE FROM next_entity_cache WHERE entity_type IN ('rentals','rental_items','cash_operations')");
        // The status goes in through the extra keys, so the item stays active even when the
        // rental's own status is empty.
        seedRental(1000, Json::object({{"status", c.rentalStatus}}));
        RentalAdminCorrectionInputs in = inputs();
        c.change(in);
        EXPECT_EQ(refusal(in), c.refusal) << c.name;
        expectNothingWritten();
    }
}

// The restriction depends on both the stored status and the kind of correction: an administrator
// may not rewrite a completed rental but may still move its payment from one method to another.
TEST_F(RentalAdminCorrectionTest, FinishedRentalNeedsSuperAdministratorUnlessAllocationOnly) {
    seedRental(1000, Json::object(), "completed");
    LoginRecord plainAdmin = admin;
    plainAdmin.role = "admin";
    RentalAdminCorrectionInputs in = inputs();
    in.actor = &plainAdmin;
    // The seeded item of a completed rental is returned, and the command has to describe it that
    // way.
    in.items[0].status = "returned";
    EXPECT_EQ(refusal(in), "Завершённый прокат может скорректировать только суперадминистратор.");
    expectNothingWritten();
    in.paymentAllocationOnly = true;
    in.newComposition = {PaymentMethodAmount{"card", Money::fromRoubles(1000)}};
    EXPECT_EQ(correct(in), kOperation);
}

TEST_F(RentalAdminCorrectionTest, FinishingAnItemFreesItsBikeAndANewActiveItemRentsAnother) {
    seedRental();
    RentalAdminCorrectionInputs in = inputs();
    // Item A stays in the list as returned instead of being dropped, because a command must keep
    // the whole item history. Item B is new and costs 0, so the total remains 1000.
    in.items = {RentalItemState{kSeedItemA, kSeedBikeA, Money::fromRoubles(1000), "returned", std::nullopt,
                                *Instant::parseIso8601("2026-01-02T08:00:00Z")},
                RentalItemState{kSeedItemB, kSeedBikeB, Money::fromRoubles(0), "active", 3, std::nullopt}};
    correct(in);
    EXPECT_EQ(payloadOf("bikes", kSeedBikeA)["status"], "available");
    EXPECT_EQ(payloadOf("bikes", kSeedBikeB)["status"], "rented");
    // A new item starts at revision 1, while a rewritten one goes up from its stored revision.
    EXPECT_EQ(payloadOf("rental_items", kSeedItemB)["revision"], 1);
    // The time was given without fractions and is stored with milliseconds.
    EXPECT_EQ(payloadOf("rental_items", kSeedItemA)["actual_end_time"], "2026-01-02T08:00:00.000Z");
}

TEST_F(RentalAdminCorrectionTest, BikeNotAvailableIsRefused) {
    seedRental();
    // Seeding the same id again replaces the row from SetUp. The revision stays 3, so the status
    // is what causes the refusal, and expectNothingWritten still holds.
    seedRow("bikes", kSeedBikeB,
            Json::object({{"id", kSeedBikeB},
                          {"point_id", testing::kSeedPoint},
                          {"name", "Синий"},
                          {"category", "misc"},
                          {"status", "in_repair"},
                          {"revision", 3}}),
            3);
    RentalAdminCorrectionInputs in = inputs();
    in.items.push_back(RentalItemState{kSeedItemB, kSeedBikeB, Money::fromRoubles(0), "active", 3, std::nullopt});
    EXPECT_EQ(refusal(in), "Инвентарь «Синий» сейчас недоступен для проката.");
    expectNothingWritten();
}

TEST_F(RentalAdminCorrectionTest, AllocationOnlyFromCashToCard) {
    seedRental();
    RentalAdminCorrectionInputs in = inputs();
    in.paymentAllocationOnly = true;
    // The sum stays 1000 and only the method changes, so there is no surcharge or refund row: the
    // old cash row is marked deleted and one card row takes its place.
    in.newComposition = {PaymentMethodAmount{"card", Money::fromRoubles(1000)}};
    correct(in);
    EXPECT_EQ(cashRows(),
              std::string(kOldCashRow) + "|income|1000.0|delete\n" + split("card") + "|income|1000.0|upsert");
    const Json row = payloadOf("cash_operations", split("card"));
    EXPECT_EQ(row["category"], "Распределение оплаты проката");
    EXPECT_EQ(row["payment_type_display"], "Карта");
    EXPECT_EQ(row["client_id"], kSeedClient);
    EXPECT_EQ(row["employee_local_id"], 7);
}

// The new split row holds the full 1200 and replaces the old 1000. The 200 taken now also gets a
// row of its own, which would count it twice, so a compensation takes it out again: 1200 + 200 −
// 200 = 1200.
TEST_F(RentalAdminCorrectionTest, SurchargeInCashWritesSplitSurchargeAndCompensation) {
    seedRental();
    RentalAdminCorrectionInputs in = inputs(1200, 1200);
    in.adjustmentPaymentMethod = "cash";
    correct(in);
    const std::string adjustment = derived("rental_admin_correction:cash_adjustment");
    const std::string compensation = derived("rental_admin_correction:adjustment_compensation_cash");
    EXPECT_EQ(cashRows(), std::string(kOldCashRow) + "|income|1000.0|delete\n" + adjustment + "|income|200.0|upsert\n" +
                              compensation + "|expense|200.0|upsert\n" + split("cash") + "|income|1200.0|upsert");
}

// A file of an older version: the rental's item and cash rows were never
// given their parent column. The correction finds them all the same, so the
// cash row it replaces does not stay live beside its replacement.
TEST_F(RentalAdminCorrectionTest, RowsOfAnOlderFileAreCorrectedLikeCurrentOnes) {
    seedRental();
    // Has to follow the seeding, which fills these columns.
    forgetDerivedColumns({"rentals", "rental_items", "cash_operations"});
    RentalAdminCorrectionInputs in = inputs(1200, 1200);
    in.adjustmentPaymentMethod = "cash";
    correct(in);
    const std::string adjustment = derived("rental_admin_correction:cash_adjustment");
    const std::string compensation = derived("rental_admin_correction:adjustment_compensation_cash");
    EXPECT_EQ(cashRows(), std::string(kOldCashRow) + "|income|1000.0|delete\n" + adjustment + "|income|200.0|upsert\n" +
                              compensation + "|expense|200.0|upsert\n" + split("cash") + "|income|1200.0|upsert");
    EXPECT_EQ(payloadOf("rental_items", kSeedItemA)["price"], 1200.0);
    EXPECT_EQ(count("entity_type='rental_items' AND revision = 3"), "1");

    // The same rows found by the scan whether their columns are derived or not.
    const auto scanned = [&] {
        // Sorted, so that the comparison does not depend on the order in which the scan returns
        // rows.
        std::vector<std::string> ids;
        for (const Json& row : loadRentalCashRows(db(), kSeedRental)) ids.push_back(jsonTextForm(row.at("entity_id")));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<std::string> derivedScan = scanned();
    // This also clears the columns of the rows the correction has just written, so the second scan
    // has none of them to rely on.
    forgetDerivedColumns({"cash_operations"});
    EXPECT_EQ(scanned(), derivedScan);
    // The table holds four cash rows, but the replaced one is marked deleted and skipped. The
    // split, the surcharge and its compensation remain.
    EXPECT_EQ(derivedScan.size(), 3U);
}

// The payment was taken in an earlier shift, whose till counted it: its row
// stays there, and the correction writes only the difference, so the cash
// the rental holds falls by the refund alone (1000 − 200 − 200 + 200).
TEST_F(RentalAdminCorrectionTest, APaymentOfAnotherShiftStaysAndOnlyTheDifferenceIsWritten) {
    seedRental();
    // Replaces the seeded payment with one that belongs to a shift. The amount is an integer here,
    // so an untouched row prints as 1000 and not 1000.0.
    seedRow("cash_operations", kOldCashRow,
            Json::object({{"id", kOldCashRow},
                          {"type", "income"},
                          {"amount", 1000},
                          {"payment_method", "cash"},
                          {"shift_id", "5eed0003-0000-4000-8000-000000000001"},
                          {"entity_type", "rental"},
                          {"entity_id", kSeedRental}}));
    RentalAdminCorrectionInputs in = inputs(800, 800);
    in.adjustmentPaymentMethod = "cash";
    correct(in);
    const std::string refund = derived("rental_admin_correction:cash_adjustment");
    const std::string compensation = derived("rental_admin_correction:adjustment_compensation_cash");
    // The split row carries the target less what the kept row already holds: 800 − 1000 = −200,
    // written as an expense of 200. The refund is a second expense of 200, and the compensation
    // brings 200 back in so that it does not lower the total twice.
    EXPECT_EQ(cashRows(), std::string(kOldCashRow) + "|income|1000|upsert\n" + compensation + "|income|200.0|upsert\n" +
                              split("cash") + "|expense|200.0|upsert\n" + refund + "|expense|200.0|upsert");
    EXPECT_EQ(payloadOf("cash_operations", split("cash"))["category"], "Распределение оплаты проката");

    // Moved to the card in full: the cash goes back out, the card comes in.
    RentalAdminCorrectionInputs card = inputs(800, 800);
    // A second correction needs its own id, since the first one with another payload would be a
    // conflict. It expects revision 8 because the first correction raised the rental from 7.
    card.operationId = "0c0c0c0c-0000-4000-8000-000000000002";
    card.expectedRevision = 8;
    card.paymentAllocationOnly = true;
    card.currentComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(800)}};
    card.newComposition = {PaymentMethodAmount{"card", Money::fromRoubles(800)}};
    correct(card);
    const auto of = [](const std::string& name) {
        return deriveNameBasedUuid("0c0c0c0c-0000-4000-8000-000000000002", name);
    };
    // The reversal is for 1000, the amount of the kept row, and not for the 800 the rental holds
    // by now. The kept row cannot be deleted, so it is cancelled in full and the card split then
    // carries the whole payment.
    EXPECT_EQ(testing::sqlite3Output(file(),
                                     "SELECT json_extract(payload_json,'$.type') || ' ' || "
                                     "json_extract(payload_json,'$.payment_method') || ' ' || "
                                     "json_extract(payload_json,'$.amount') FROM next_entity_cache WHERE "
                                     "entity_type='cash_operations' AND operation <> 'delete' AND entity_id IN ('" +
                                         of("rental_admin_correction:payment_split:card") + "','" +
                                         of("rental_admin_correction:kept_payment_reversal:cash") + "') ORDER BY 1"),
              "expense cash 1000.0\nincome card 800.0");
}

// With an empty new split there is no row to replace the old one, so it stays and a single expense
// offsets it: 1000 − 1000 = 0. No compensation is needed. The id is derived from the name
// cash_adjustment even though the refund goes to a card.
TEST_F(RentalAdminCorrectionTest, RefundToCardWithEmptyCompositionKeepsTheOldRow) {
    seedRental();
    RentalAdminCorrectionInputs in = inputs(0);
    in.adjustmentPaymentMethod = "card";
    correct(in);
    EXPECT_EQ(cashRows(), std::string(kOldCashRow) + "|income|1000.0|upsert\n" +
                              derived("rental_admin_correction:cash_adjustment") + "|expense|1000.0|upsert");
    EXPECT_EQ(payloadOf("rentals", kSeedRental)["payment_status"], "unpaid");
}

TEST_F(RentalAdminCorrectionTest, FirstPaymentOfAnUnpaidRental) {
    seedRental(0);
    RentalAdminCorrectionInputs in = inputs(500);
    // inputs() fills in a current split of 1000 in cash, which an unpaid rental does not have.
    in.currentComposition.clear();
    in.adjustmentPaymentMethod = "cash";
    correct(in);
    // Nothing is deleted here, as there was no earlier payment. The rows add up to 500 + 500 − 500
    // = 500, half of the total of 1000, hence the status "partial".
    EXPECT_EQ(cashRows(), derived("rental_admin_correction:cash_adjustment") + "|income|500.0|upsert\n" +
                              derived("rental_admin_correction:adjustment_compensation_cash") +
                              "|expense|500.0|upsert\n" + split("cash") + "|income|500.0|upsert");
    EXPECT_EQ(payloadOf("rentals", kSeedRental)["payment_status"], "partial");
}

TEST_F(RentalAdminCorrectionTest, BalancePartNeedsAClientWithEnoughBalance) {
    seedRental();
    seedRow("clients", kSeedClient, Json::object({{"id", kSeedClient}, {"balance", 200.0}, {"revision", 4}}), 4);
    RentalAdminCorrectionInputs in = inputs();
    // The paid sum stays 1000, so no adjustment method is required; 300 of it moves from cash to
    // the client's balance. A balance of 200 is too small, while 500 leaves 200 and raises the
    // client's revision from 4 to 5.
    in.newComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(700)},
                         PaymentMethodAmount{"client_balance", Money::fromRoubles(300)}};
    EXPECT_EQ(refusal(in), "На балансе клиента недостаточно средств: доступно 200.00, требуется 300.00.");
    expectNothingWritten();
    seedRow("clients", kSeedClient, Json::object({{"id", kSeedClient}, {"balance", 500.0}, {"revision", 4}}), 4);
    correct(in);
    const Json client = payloadOf("clients", kSeedClient);
    EXPECT_EQ(client["balance"], 200.0);
    EXPECT_EQ(client["revision"], 5);
}

TEST_F(RentalAdminCorrectionTest, TheBalanceRefusalWritesItsAmountsWithAPointUnderAnyLocale) {
    seedRental();
    seedRow("clients", kSeedClient, Json::object({{"id", kSeedClient}, {"balance", 200.5}, {"revision", 4}}), 4);
    RentalAdminCorrectionInputs in = inputs();
    in.newComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(700)},
                         PaymentMethodAmount{"client_balance", Money::fromRoubles(300)}};
    // Set after the seeding and the inputs, so the command itself runs under the comma locale.
    // Formatting that followed the locale would print 200,50.
    testing::ScopedCommaLocale comma(tempDir());
    // Without this check the test would pass on a machine where the locale did not take effect,
    // having proved nothing.
    ASSERT_TRUE(comma.active());
    EXPECT_EQ(refusal(in), "На балансе клиента недостаточно средств: доступно 200.50, требуется 300.00.");
}

TEST_F(RentalAdminCorrectionTest, BalancePartWithoutClientIsRefused) {
    // A null client_id replaces the seeded client, so there is no balance to draw on.
    seedRental(1000, Json::object({{"client_id", nullptr}}));
    RentalAdminCorrectionInputs in = inputs();
    in.newComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(700)},
                         PaymentMethodAmount{"client_balance", Money::fromRoubles(300)}};
    EXPECT_EQ(refusal(in), "Для оплаты с баланса у проката должен быть клиент.");
    expectNothingWritten();
}

TEST_F(RentalAdminCorrectionTest, SurchargeFromBalanceWritesNoAdjustmentRow) {
    seedRental();
    seedRow("clients", kSeedClient, Json::object({{"id", kSeedClient}, {"balance", 500.0}}));
    RentalAdminCorrectionInputs in = inputs(1200, 1200);
    // The cash part equals what was already paid and the extra 200 comes from the balance. No new
    // money reaches the till, so neither a surcharge row nor a compensation is written, and the
    // client's balance falls from 500 to 300.
    in.newComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(1000)},
                         PaymentMethodAmount{"client_balance", Money::fromRoubles(200)}};
    in.adjustmentPaymentMethod = "client_balance";
    correct(in);
    EXPECT_EQ(cashRows(),
              std::string(kOldCashRow) + "|income|1000.0|delete\n" + split("cash") + "|income|1000.0|upsert");
    EXPECT_EQ(payloadOf("clients", kSeedClient)["balance"], 300.0);
}

// These fields and held() describe the same deposit, one as stored and one as sent by the command.
// Change them together, or UnchangedDepositIsNotReRecorded would be sending a changed deposit.
const Json kHeldDeposit = Json::object({{"deposit_status", "held"},
                                        {"deposit_amount", 500.0},
                                        {"deposit_method", "cash"},
                                        {"deposit_received_at", "2026-01-01T10:00:00Z"},
                                        {"deposit_resolved_at", nullptr}});

class RentalAdminCorrectionDepositTest : public RentalAdminCorrectionTest {
protected:
    // Adds a deposit of 500 with its own cash row to the paid rental. The row differs from the
    // payment by its entity_type, which lets a correction replace one and leave the other.
    void seedHeldDeposit() {
        seedRental(1000, kHeldDeposit);
        seedRow("cash_operations", kOldDepositRow,
                Json::object({{"id", kOldDepositRow},
                              {"type", "income"},
                              {"amount", 500.0},
                              {"payment_method", "cash"},
                              {"entity_type", "rental_deposit_receive"},
                              {"entity_id", kSeedRental},
                              {"rental_id", kSeedRental}}));
    }
    RentalDepositState held() {
        return RentalDepositState{
            "held",      Money::fromRoubles(500), "cash", std::nullopt, *Instant::parseIso8601("2026-01-01T10:00:00Z"),
            std::nullopt};
    }
};

// The deposit is recorded anew: its old receipt is marked deleted, and a receipt and a return of
// 500 each are written, which cancel out. The payment row stays live because the payment split did
// not change.
TEST_F(RentalAdminCorrectionDepositTest, ReturnedDepositReplacesItsRows) {
    seedHeldDeposit();
    RentalAdminCorrectionInputs in = inputs();
    RentalDepositState returned = held();
    returned.status = "returned";
    returned.settlement_payment_method = "card";
    returned.resolved_at = *Instant::parseIso8601("2026-01-02T08:00:00Z");
    in.deposit = returned;
    correct(in);
    EXPECT_EQ(cashRows(), std::string(kOldCashRow) + "|income|1000.0|upsert\n" +
                              derived("deposit-target-receive-cash") + "|income|500.0|upsert\n" + kOldDepositRow +
                              "|income|500.0|delete\n" + derived("deposit-target-return-cash") +
                              "|expense|500.0|upsert");
    // The "cash" in the derived name refers to the cash row, not to the method: this deposit was
    // paid back to a card.
    EXPECT_EQ(payloadOf("cash_operations", derived("deposit-target-return-cash"))["payment_method"], "card");
    EXPECT_EQ(payloadOf("rentals", kSeedRental)["deposit_status"], "returned");
}

// A stored empty settlement method and the command's null are the same
// deposit: passing it back unchanged leaves its rows alone.
TEST_F(RentalAdminCorrectionDepositTest, UnchangedDepositIsNotReRecorded) {
    seedHeldDeposit();
    RentalAdminCorrectionInputs in = inputs();
    in.deposit = held();
    correct(in);
    EXPECT_EQ(cashRows(),
              std::string(kOldCashRow) + "|income|1000.0|upsert\n" + kOldDepositRow + "|income|500.0|upsert");
}

TEST_F(RentalAdminCorrectionDepositTest, CashRowScanFindsTheRentalsRowsOnly) {
    seedHeldDeposit();
    seedRow("cash_operations", "ca5ca5ca-0000-4000-8000-000000000009",
            Json::object({{"type", "income"}, {"entity_type", "rental"}, {"entity_id", testing::kSeedBooking}}));
    std::string upper = kSeedRental;
    // The cast to unsigned char is required, since std::toupper is undefined for negative values,
    // which a plain char may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Ids are compared without regard to case, and an entity_type other than "rental" still counts
    // when the row names the rental.
    seedRow("cash_operations", "ca5ca5ca-0000-4000-8000-000000000003",
            Json::object({{"type", "income"}, {"entity_type", "rental_payment"}, {"entity_id", upper}}));
    // This row has no entity_type or entity_id and is found through rental_id alone, with the
    // spaces around it ignored.
    seedRow("cash_operations", "ca5ca5ca-0000-4000-8000-000000000004",
            Json::object({{"type", "expense"}, {"rental_id", " " + upper + " "}}));
    // It names the rental correctly but is marked deleted, so the scan has to pass over it.
    seedRow("cash_operations", "ca5ca5ca-0000-4000-8000-000000000005",
            Json::object({{"type", "income"}, {"entity_type", "rental"}, {"entity_id", kSeedRental}}), 1, "delete");
    const std::vector<Json> rows = loadRentalCashRows(db(), kSeedRental);
    std::vector<std::string> ids;
    // The entity_id read here is the cash row's own id in the table, not the payload field of the
    // same name, which holds the rental's id. Of the six seeded rows four remain; the booking's
    // row and the deleted one drop out.
    for (const Json& row : rows) ids.push_back(row.at("entity_id").get<std::string>());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{kOldCashRow, kOldDepositRow, "ca5ca5ca-0000-4000-8000-000000000003",
                                             "ca5ca5ca-0000-4000-8000-000000000004"}));
}

}  // namespace
}  // namespace nurv
