/*
 * Runs financial corrections of an issued, paid repair against a real SQLite file and reads back
 * the rows they leave. A test seeds the repair with seedIssuedPaidRepair, takes a valid request
 * from correctionTo, alters the fields it is about, and passes it to
 * buildRepairFinancialCorrection, directly or through errorOf. Results are read as payloads or by
 * SQL over next_entity_cache, where a removed row stays with the operation "delete". The seeded
 * revision 3 and the expected revision in the request have to agree, and each successful
 * correction raises it by one.
 */
#include "repairs/operations/correction/repair_financial_correction.h"
#include "core/base/errors.h"
#include "core/errors/errors_revision.h"
#include "repair_fixture.h"
#include "repairs/operations/correction/correction_client.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// Also the namespace from which uuid5 derives the ids of the written cash rows, so it has to be a
// well-formed UUID.
constexpr const char* kCorrectionOperation = "5e000000-0000-4000-8000-0000000000c1";
constexpr const char* kIssuePayment = "4b000000-0000-4000-8000-00000000000b";

class RepairFinancialCorrectionTest : public RepairDatabaseTest {
protected:
    // An issued repair: one service at 1000, paid 1000 in cash by its issue.
    void seedIssuedPaidRepair(const char* status = "issued") {
        // The amounts have to agree with each other: total, paid amount, service line and cash
        // payment are all 1000, and the tests work out refunds and surcharges from that. The last
        // argument is the revision, 3, which correctionTo expects.
        seedRow("repairs", kRepairId,
                Json::object({{"id", kRepairId},
                              {"status", status},
                              {"point_id", kRepairPoint},
                              {"client_id", kRepairClient},
                              {"master_id", kRepairMaster},
                              {"total_amount", 1000},
                              {"paid_amount", 1000},
                              {"payment_status", "paid"},
                              {"payment_method", "cash"}}),
                3);
        seedRow("repair_services", kLineA,
                Json::object({{"id", kLineA},
                              {"repair_id", kRepairId},
                              {"service_id", kServiceA},
                              {"service_name", "Настройка"},
                              {"qty", 1},
                              {"price", 1000}}));
        // Carries no shift id. A test that needs the payment to belong to a certain shift seeds
        // the same id again, which replaces this row.
        seedRow("cash_operations", kIssuePayment,
                Json::object({{"id", kIssuePayment},
                              {"entity_type", "repair_issue_payment"},
                              {"entity_id", kRepairId},
                              {"type", "income"},
                              {"amount", 1000},
                              {"payment_method", "cash"}}));
    }
    // The price is used for the single service line and for the total, so the request passes the
    // sum check as it stands. Paid amount, current composition, new split and adjustment method
    // are left unset; a price other than the 1000 already paid therefore still needs at least an
    // adjustment method. The request points to the fixture's login rather than holding its own.
    RepairFinancialCorrectionInputs correctionTo(double price) const {
        RepairFinancialCorrectionInputs inputs;
        inputs.login = &login;
        inputs.operationId = kCorrectionOperation;
        inputs.repairId = kRepairId;
        inputs.expectedRevision = 3;
        inputs.point = point;
        inputs.employee = master;
        inputs.occurredAt = clock.now();
        inputs.services = {RepairServiceLine{kLineA, kServiceA, "Настройка", 1, Money::fromRoubles(price)}};
        inputs.totalAmount = Money::fromRoubles(price);
        inputs.reason = "Скидка постоянному клиенту";
        inputs.workDescription = "KR_REPAIR_SPLIT labor=800 parts=0";
        return inputs;
    }
    // A club card client with `bonus` on the bonus balance, after the paid
    // 1 000 of the issued repair is corrected to 800 onto the client's balance.
    Json clubClientAfterACorrectionOntoTheBalance(const Json& bonus) {
        // Seeds the repair itself, so callers should not do it first. Rows that must influence the
        // correction, such as an earlier cashback, have to be seeded before the call, since the
        // correction runs inside it.
        seedIssuedPaidRepair();
        seedRow("clients", kRepairClient,
                Json::object({{"id", kRepairClient}, {"balance", 0}, {"bonus_balance", bonus}, {"club_card", "да"}}));
        RepairFinancialCorrectionInputs inputs = correctionTo(800);
        inputs.paidAmount = Money::fromRoubles(800);
        inputs.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(1000)}};
        inputs.newSplit = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(800)}};
        inputs.adjustmentMethod = "client_balance";
        buildRepairFinancialCorrection(*store, inputs);
        return payloadOf("clients", kRepairClient);
    }
    // Returns a marker text when nothing is thrown, so a correction that unexpectedly succeeds
    // shows up as a plain mismatch. In that case its rows have been written, which matters to
    // checks made later in the same test.
    std::string errorOf(const RepairFinancialCorrectionInputs& inputs) {
        try {
            buildRepairFinancialCorrection(*store, inputs);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "<no error>";
    }
    // Computes the expected id with Python's uuid module, independently of the C++ code under
    // test. Version 5 ids depend only on namespace and name, so the same operation gives the same
    // row ids again when repeated. The name is pasted into a quoted Python string and must not
    // contain quotes or backslashes.
    std::string uuid5(const std::string& name) {
        return python(std::string("import uuid\nprint(uuid.uuid5(uuid.UUID('") + kCorrectionOperation + "'), '" + name +
                      "'))\n");
    }
};

TEST_F(RepairFinancialCorrectionTest, InputChecksComeBeforeTheDatabase) {
    // Each row starts from a fresh valid request and applies its own change, so the expected
    // message can be traced to that change alone. No repair is seeded in this test: the refusals
    // have to come from the request itself.
    const auto with = [this](auto change) {
        RepairFinancialCorrectionInputs inputs = correctionTo(800);
        change(inputs);
        return inputs;
    };
    // Most rows sit just past a limit. " ab " has four characters but two once trimmed, 0.0004
    // becomes 0.000 at three decimals, and 800.01 is one kopeck over 800. Line ids must be unique
    // across services and parts together, which is why a part reusing the service's line id is
    // refused.
    const std::pair<RepairFinancialCorrectionInputs, std::string> rows[] = {
        {with([](auto& i) { i.reason = " ab "; }), "Укажите причину финансовой корректировки ремонта."},
        {with([](auto& i) { i.reason = std::string(501, 'a'); }), "Причина не должна превышать 500 символов."},
        {with([](auto& i) { i.expectedRevision = 0; }), "Expected revision must be positive."},
        {with([](auto& i) { i.services[0].qty = 0.0004; }), "service quantity rounds to zero at 0.001 precision."},
        {with([](auto& i) { i.services[0].qty = 1e9 + 1; }),
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {with([](auto& i) {
             i.services.push_back(RepairServiceLine{kLineB, kServiceA, "x", 1, Money()});
         }),
         "Одна услуга ремонта указана дважды."},
        {with([](auto& i) {
             i.parts = {RepairPartLine{kLineA, kPartA, 1, Money()}};
         }),
         "Один идентификатор строки ремонта указан дважды."},
        {with([](auto& i) { i.totalAmount = Money::fromRoubles(800.01); }),
         "Итоговая сумма не совпадает с суммой услуг и запчастей."},
        {with([](auto& i) { i.paidAmount = Money::fromRoubles(800.01); }),
         "Оплаченная сумма ремонта не может быть больше итоговой суммы."},
        {with([](auto& i) {
             // The split itself is correct, 800 against 800 paid. It is refused because the
             // request does not say how the existing payment was made up.
             i.newSplit = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(800)}};
             i.paidAmount = Money::fromRoubles(800);
         }),
         "Текущий состав оплаты не подтверждён. Синхронизируйте ремонт и повторите сохранение."},
        {with([](auto& i) {
             i.paidAmount = Money::fromRoubles(800);
             i.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(1000)}};
             // Both names mean cash once normalised, so this is a duplicate although the texts
             // differ. The parts add up to 800, which keeps the sum check from being the one that
             // refuses.
             i.newSplit = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(500)},
                                                           {"Наличные", Money::fromRoubles(300)}};
         }),
         "Один способ оплаты указан в распределении дважды."},
        {with([](auto& i) {
             // Here the methods differ and the sum is wrong: 500 + 300.01 is 800.01 against 800
             // paid. A single kopeck is enough for a refusal.
             i.paidAmount = Money::fromRoubles(800);
             i.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(1000)}};
             i.newSplit = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(500)},
                                                           {"card", Money::fromRoubles(300.01)}};
         }),
         "Сумма частей оплаты должна точно совпадать с полем «Оплачено»."},
        {with([](auto& i) {
             i.paidAmount = Money::fromRoubles(0);
             i.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(1000)}};
             i.newSplit = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(10)}};
         }),
         "При нулевой оплате распределение по способам должно быть пустым."},
    };
    for (const auto& [inputs, message] : rows) EXPECT_EQ(errorOf(inputs), message);
    // Breaks two rules at once, a role that is not allowed and an empty reason. The message about
    // the role shows that permission is checked before the contents.
    RepairFinancialCorrectionInputs admin = correctionTo(800);
    LoginRecord plain = login;
    plain.role = "admin";
    admin.login = &plain;
    admin.reason = "";
    EXPECT_EQ(errorOf(admin), "Финансовую корректировку ремонта может выполнить только суперадминистратор.");
}

TEST_F(RepairFinancialCorrectionTest, LinesTotalsAndSplitsOfThePayload) {
    RepairFinancialCorrectionInputs inputs = correctionTo(10.01);
    // Rounding is done per line: 1.5 × 1001 kopecks is 1501.5, rounded to 1502, and two such lines
    // make 3004, or 30.04. Rounding only the sum would give 30.03, the total refused first. The
    // lines are passed with B before A to show that the payload puts them in its own order.
    inputs.services = {RepairServiceLine{kLineB, kServiceB, "b", 1.5, Money::fromKopecks(1001)},
                       RepairServiceLine{kLineA, kServiceA, "a", 1.5, Money::fromKopecks(1001)}};
    inputs.totalAmount = Money::fromRoubles(30.03);
    EXPECT_EQ(errorOf(inputs), "Итоговая сумма не совпадает с суммой услуг и запчастей.");
    inputs.totalAmount = Money::fromRoubles(30.04);
    inputs.paidAmount = Money::fromRoubles(30.04);
    inputs.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(1000)}};
    // The client balance goes first and under its display name. The payload is expected to hold
    // the stored method names, with cash ahead of client_balance.
    inputs.newSplit = std::vector<PaymentMethodAmount>{{"Баланс клиента", Money::fromRoubles(10)},
                                                       {"cash", Money::fromRoubles(20.04)}};
    inputs.adjustmentMethod = "Наличные";
    // Takes the request and a clock but no store, so the payload can be examined without seeding a
    // repair.
    const RepairFinancialCorrection checked = checkRepairFinancialCorrection(inputs, clock);
    EXPECT_EQ(checked.payload.at("total_amount"), 30.04);
    EXPECT_EQ(checked.payload.at("services").at(0).at("line_id"), kLineA);
    EXPECT_EQ(checked.payload.at("services").at(0).at("qty"), 1.5);
    const Json splits = checked.payload.at("payment_splits");
    EXPECT_EQ(splits.at(0).at("payment_method"), "cash");
    EXPECT_EQ(splits.at(0).at("cash_operation_id"), uuid5("repair_financial_correction:payment_split:cash"));
    EXPECT_EQ(splits.at(1).at("payment_method"), "client_balance");
    // Money taken from the client's balance does not pass through the till, so this part gets no
    // cash operation id, while the cash part gets one derived from the operation and the method.
    EXPECT_FALSE(splits.at(1).contains("cash_operation_id"));
    EXPECT_EQ(checked.payload.at("adjustment_cash_operation_id"), uuid5("repair_financial_correction:cash_adjustment"));
}

// The repair was paid in an earlier, closed shift, whose till counted the
// 1000: its row stays there, and the correction writes only the difference,
// so the cash the repair holds falls by the refund alone (1000 − 200 − 200
// + 200).
TEST_F(RepairFinancialCorrectionTest, PaidCashRepairCorrectedDownWithASplit) {
    seedIssuedPaidRepair();
    constexpr const char* kClosedShift = "5eed0002-0000-4000-8000-000000000002";
    Json paid = payloadOf("cash_operations", kIssuePayment);
    // Replaces the seeded payment with the same row tied to a shift. This is what makes the
    // correction keep the 1000 and write differences beside it.
    paid["shift_id"] = kClosedShift;
    seedRow("cash_operations", kIssuePayment, paid);
    RepairFinancialCorrectionInputs inputs = correctionTo(800);
    inputs.paidAmount = Money::fromRoubles(800);
    inputs.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(1000)}};
    inputs.newSplit = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(800)}};
    inputs.adjustmentMethod = "cash";
    EXPECT_EQ(buildRepairFinancialCorrection(*store, inputs).operationId, kCorrectionOperation);

    // The three rows the correction adds, each of 200: an expense for the reduced split, the
    // refund to the client, and an income that offsets one of these two expenses. Without the
    // offset the repair would hold 600 instead of 800.
    const std::string split = uuid5("repair_financial_correction:payment_split:cash");
    const std::string refund = uuid5("repair_financial_correction:cash_adjustment");
    const std::string compensation = uuid5("repair-financial-adjustment-compensation-cash");
    // Sorting by entity type and not by id keeps the expected text readable, as the ids are
    // hashes. A missing shift prints as "-", which shows that the new rows are not put into the
    // closed shift. The seeded amount prints as 1000 and the written ones as 200.0 because their
    // JSON numbers are an integer and a real.
    const std::string rows = sqlite3Output(
        file(),
        "SELECT entity_id, json_extract(payload_json, '$.type'), json_extract(payload_json, '$.entity_type'), "
        "json_extract(payload_json, '$.amount'), coalesce(json_extract(payload_json, '$.shift_id'), '-') FROM "
        "next_entity_cache WHERE entity_type = 'cash_operations' AND operation <> 'delete' ORDER BY "
        "json_extract(payload_json, '$.entity_type'), json_extract(payload_json, '$.type')");
    EXPECT_EQ(rows, compensation + "|income|repair_financial_reclassification|200.0|-\n" + split +
                        "|expense|repair_financial_split|200.0|-\n" + kIssuePayment +
                        "|income|repair_issue_payment|1000|" + kClosedShift + "\n" + refund +
                        "|expense|repair_refund|200.0|-");
    const Json repair = payloadOf("repairs", kRepairId);
    EXPECT_EQ(repair.at("paid_amount"), 800);
    EXPECT_EQ(repair.at("payment_status"), "paid");
    EXPECT_EQ(repair.at("payment_method"), "cash");
    EXPECT_EQ(repair.at("revision"), 4);

    // Repeating the same request must change nothing, and the dump compares the whole database.
    // The request still expects revision 3 while the repair is now at 4, so a repeat has to be
    // recognised before the revision is compared.
    const std::string before = sqlite3Output(file(), ".dump");
    buildRepairFinancialCorrection(*store, inputs);
    EXPECT_EQ(sqlite3Output(file(), ".dump"), before);
    // The operation id is bound to its contents: the same id with only another reason is refused,
    // not treated as a repeat.
    inputs.reason = "Другая причина";
    EXPECT_EQ(errorOf(inputs), "Repair financial correction operation id is already used by another payload.");
}

// Prepaid 500 in cash, the rest paid in cash at the issue, then a correction
// that states the whole 1000 paid as one cash split: the live cash rows of
// the repair add up to 1000, the prepayment is not counted beside the split.
TEST_F(RepairFinancialCorrectionTest, ANewSplitReplacesThePrepaymentRowsToo) {
    seedIssuedPaidRepair();
    // Overwrites the 1000 payment just seeded, so that issue and prepayment are 500 each and
    // together match the paid amount of the repair.
    seedRow("cash_operations", kIssuePayment,
            Json::object({{"id", kIssuePayment},
                          {"entity_type", "repair_issue_payment"},
                          {"entity_id", kRepairId},
                          {"type", "income"},
                          {"amount", 500},
                          {"payment_method", "cash"}}));
    constexpr const char* kPrepayment = "4b000000-0000-4000-8000-00000000000c";
    seedRow("cash_operations", kPrepayment,
            Json::object({{"id", kPrepayment},
                          {"entity_type", "repair_prepayment"},
                          {"entity_id", kRepairId},
                          {"type", "income"},
                          {"amount", 500},
                          {"payment_method", "cash"}}));
    RepairFinancialCorrectionInputs inputs = correctionTo(1000);
    inputs.paidAmount = Money::fromRoubles(1000);
    inputs.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(1000)}};
    inputs.newSplit = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(1000)}};
    inputs.adjustmentMethod = "cash";
    buildRepairFinancialCorrection(*store, inputs);
    // A count of 1 proves that no 500 row is left live beside the new split; a sum alone would not
    // tell one row from two.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*), sum(json_extract(payload_json, '$.amount')) FROM "
                            "next_entity_cache WHERE entity_type = 'cash_operations' AND operation <> "
                            "'delete' AND json_extract(payload_json, '$.type') = 'income'"),
              "1|1000.0");
    // The prepayment row remains in the cache marked as deleted, so queries for live cash rows
    // have to filter on the operation, as the one above does.
    EXPECT_EQ(sqlite3Output(file(), std::string("SELECT operation FROM next_entity_cache WHERE entity_id = '") +
                                        kPrepayment + "'"),
              "delete");
}

TEST_F(RepairFinancialCorrectionTest, WithoutAPaidAmountTheRefundFollowsTheTotal) {
    seedIssuedPaidRepair();
    RepairFinancialCorrectionInputs inputs = correctionTo(800);
    // The total falls from 1000 to 800, so 200 must go back to the client and the request has to
    // say how. The refusal does not use up the operation id: the same id succeeds below once the
    // method is set.
    EXPECT_EQ(errorOf(inputs), "Выберите способ автоматического возврата клиенту.");
    inputs.adjustmentMethod = "cash";
    buildRepairFinancialCorrection(*store, inputs);
    // With no new split the original payment stays live, and the refund of 200 is a separate row.
    EXPECT_EQ(sqlite3Output(file(), std::string("SELECT operation FROM next_entity_cache WHERE entity_id = '") +
                                        kIssuePayment + "'"),
              "upsert");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*), json_extract(payload_json, '$.amount') FROM next_entity_cache "
                            "WHERE entity_type = 'cash_operations' AND json_extract(payload_json, "
                            "'$.entity_type') = 'repair_refund'"),
              "1|200.0");
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("paid_amount"), 800);
}

TEST_F(RepairFinancialCorrectionTest, SurchargeOnlyForAFullyPaidRepair) {
    seedIssuedPaidRepair();
    // Raising the total to 1500 on a repair with 1000 paid leaves 500 to collect. It is booked as
    // income by card, and since the first 1000 was cash the repair's payment method becomes mixed.
    RepairFinancialCorrectionInputs inputs = correctionTo(1500);
    inputs.adjustmentMethod = "card";
    buildRepairFinancialCorrection(*store, inputs);
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("payment_method"), "mixed");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.type'), json_extract(payload_json, "
                            "'$.amount') FROM next_entity_cache WHERE json_extract(payload_json, "
                            "'$.entity_type') = 'repair_financial_correction'"),
              "income|500.0");
}

TEST_F(RepairFinancialCorrectionTest, StateRefusalsWriteNothing) {
    seedIssuedPaidRepair("cancelled");
    const std::string before = sqlite3Output(file(), ".dump");
    EXPECT_EQ(errorOf(correctionTo(800)), "Текущее состояние ремонта нельзя безопасно скорректировать.");
    // The repair is cancelled here as well, yet the message is about the revision: a stale request
    // is reported as stale before the repair's status is considered.
    RepairFinancialCorrectionInputs stale = correctionTo(800);
    stale.expectedRevision = 2;
    EXPECT_EQ(errorOf(stale), "Repair changed locally: expected revision 2, actual revision 3.");
    EXPECT_EQ(sqlite3Output(file(), ".dump"), before);
}

TEST_F(RepairFinancialCorrectionTest, PartStockOfAnIssuedRepair) {
    seedIssuedPaidRepair();
    seedRow("parts", kPartA,
            Json::object({{"id", kPartA}, {"name", "Тормоз"}, {"qty", 1}, {"point_id", kRepairPoint}}));
    RepairFinancialCorrectionInputs inputs = correctionTo(1000);
    // The part has a zero price, so the total of 1000 still matches and only the stock is at
    // issue. The shortage leaves operation id and revision as they were, and the next attempt
    // reuses both.
    inputs.parts = {RepairPartLine{kLineP, kPartA, 2, Money()}};
    EXPECT_EQ(errorOf(inputs), "Недостаточно запчасти \"Тормоз\": остаток 1, требуется 2.");
    inputs.parts = {RepairPartLine{kLineP, kPartA, 1, Money()}};
    buildRepairFinancialCorrection(*store, inputs);
    EXPECT_EQ(payloadOf("parts", kPartA).at("qty"), 0);
    EXPECT_EQ(payloadOf("repair_parts", kLineP).at("writeoff_status"), "written_off");

    // The request lists no parts, and since the lines describe the whole repair after the
    // correction, the missing line means the part is taken off and its stock returned, 0 + 1. The
    // contents differ from the first correction, so a new operation id and revision 4 are needed.
    RepairFinancialCorrectionInputs removal = correctionTo(1000);
    removal.operationId = "5e000000-0000-4000-8000-0000000000c2";
    removal.expectedRevision = 4;
    buildRepairFinancialCorrection(*store, removal);
    EXPECT_EQ(payloadOf("parts", kPartA).at("qty"), 1);
    // Once more without parts, under another id. The stock stays at 1, so a line already removed
    // is not returned a second time.
    removal.operationId = "5e000000-0000-4000-8000-0000000000c3";
    removal.expectedRevision = 5;
    buildRepairFinancialCorrection(*store, removal);
    EXPECT_EQ(payloadOf("parts", kPartA).at("qty"), 1);
}

// A part row that keeps its stock under "quantity" has it corrected there.
TEST_F(RepairFinancialCorrectionTest, PartStockUnderQuantityIsCorrectedUnderThatKey) {
    seedIssuedPaidRepair();
    seedRow("parts", kPartA,
            Json::object({{"id", kPartA}, {"name", "Тормоз"}, {"quantity", 8}, {"point_id", kRepairPoint}}));
    RepairFinancialCorrectionInputs inputs = correctionTo(1000);
    inputs.parts = {RepairPartLine{kLineP, kPartA, 2, Money()}};
    buildRepairFinancialCorrection(*store, inputs);
    const Json part = payloadOf("parts", kPartA);
    // 8 − 2 is 6. Adding a "qty" key beside it would leave the row with two stock figures, hence
    // the check that none appears.
    EXPECT_EQ(part.at("quantity"), 6);
    EXPECT_FALSE(part.contains("qty"));
}

TEST_F(RepairFinancialCorrectionTest, ClientBalanceAndClubCashback) {
    const Json client = clubClientAfterACorrectionOntoTheBalance(5);
    // The 200 difference between 1000 paid and 800 goes to the balance, which started at 0. No
    // repair_refund row may appear as well, or the client would be credited twice.
    EXPECT_EQ(client.at("balance"), 200);
    // No earlier cashback is known: the bonus balance stays, flagged.
    EXPECT_EQ(client.at("bonus_balance"), 5);
    EXPECT_EQ(client.at("bonus_balance_reconciliation_required"), true);
    EXPECT_EQ(client.at("bonus_balance_reconciliation_operation_id"), kCorrectionOperation);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*) FROM next_entity_cache WHERE json_extract(payload_json, "
                            "'$.entity_type') = 'repair_refund'"),
              "0");
}

// With the issue's cashback known, the bonus balance moves by the new
// cashback less it, to the kopeck: 50,10 + (80 - 100,20) is 29,90.
TEST_F(RepairFinancialCorrectionTest, AKnownCashbackMovesTheBonusBalanceByTheDifference) {
    // Has to exist before the helper is called, because the correction looks up the earlier
    // cashback while it runs. The result is stored as JSON text inside the row, hence the dump.
    seedRow("business_operations", "6a000000-0000-4000-8000-000000000003",
            Json::object({{"id", "6a000000-0000-4000-8000-000000000003"},
                          {"kind", "repair_issue"},
                          {"repair_id", kRepairId},
                          {"result_json", Json::object({{"repair_id", kRepairId}, {"cashback", 100.2}}).dump()}}));
    const Json client = clubClientAfterACorrectionOntoTheBalance(50.1);
    EXPECT_EQ(client.at("balance"), 200);
    // Compares the serialised text, not the number, so any remainder of floating-point arithmetic
    // in the stored value would show.
    EXPECT_EQ(client.at("bonus_balance").dump(), "29.9");
    EXPECT_EQ(client.at("bonus_balance_reconciliation_required"), false);
}

TEST_F(RepairFinancialCorrectionTest, NegativeCachedBalanceBlocksTheCorrection) {
    seedIssuedPaidRepair();
    seedRow("clients", kRepairClient, Json::object({{"id", kRepairClient}, {"balance", -1}}));
    // The amounts do not change at all, 1000 against 1000, and still the correction is refused
    // because of the client's cached balance of −1.
    RepairFinancialCorrectionInputs inputs = correctionTo(1000);
    EXPECT_EQ(errorOf(inputs), "client balance must be finite and non-negative.");
}

TEST_F(RepairFinancialCorrectionTest, CashbackOfTheNewestConfirmedCorrection) {
    // Seeds one finished operation of this repair. The two kinds keep their figure under different
    // keys, "cashback" for an issue and "cashback_after" for a correction.
    const auto operation = [&](const char* id, const char* kind, const Json& result) {
        seedRow("business_operations", id,
                Json::object({{"id", id}, {"kind", kind}, {"repair_id", kRepairId}, {"result_json", result.dump()}}));
    };
    EXPECT_EQ(resolveRepairCashback(db(), kRepairId), std::nullopt);
    // The amount is given as text with a decimal comma: "12,5" has to be read as 12 roubles 50
    // kopecks, which is 1250.
    operation("6a000000-0000-4000-8000-000000000001", "repair_issue",
              Json::object({{"repair_id", kRepairId}, {"cashback", "12,5"}}));
    EXPECT_EQ(resolveRepairCashback(db(), kRepairId), std::optional<Money>(Money::fromKopecks(1250)));
    // Both operations are now present, and the correction's 30 takes the place of the issue's
    // 12.50; the two are not added up.
    operation("6a000000-0000-4000-8000-000000000002", "repair_financial_correction",
              Json::object({{"repair_id", kRepairId}, {"cashback_after", 30}, {"revision", 4}}));
    EXPECT_EQ(resolveRepairCashback(db(), kRepairId), std::optional<Money>(Money::fromKopecks(3000)));
}

}  // namespace
}  // namespace nurv::testing
