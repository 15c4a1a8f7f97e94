// The audited correction of a stand-alone cash row: the owner of a row, the
// reason and method rules, the counter-row and replacement row with their
// name-based ids (expected values from Python's uuid.uuid5), the staged
// operation, its repeat, and the refusals that leave the file unchanged.

#include "cash/shifts/corrections/cash_operation_correction.h"
#include "cash/shifts/corrections/cash_row_owner.h"

#include "session/records/login_record.h"

#include <gtest/gtest.h>

#include "intents/cash_intents_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

using testing::kIntentPoint;

constexpr const char* kBaseRow = "e5e5e5e5-0000-4000-8000-0000000000a1";
// A correction id has two uses: it is the id of the staged operation and the uuid5 namespace for
// the rows written with it. The same correction therefore leads to the same row ids each time.
constexpr const char* kFirstCorrection = "c0c0c0c0-1111-4000-8000-000000000001";
constexpr const char* kSecondCorrection = "c0c0c0c0-1111-4000-8000-000000000002";
constexpr const char* kOtherPoint = "a0a0a0a0-0000-4000-8000-000000000002";
// uuid.uuid5(UUID(correction), "cash-operation-correction:reverse:" + row in force)
constexpr const char* kFirstReversal = "0b7934f1-a2b0-5aa8-83e5-f94cf12e0e1f";
// The row in force for the second correction is kFirstReplacement, so that id, not kBaseRow, goes
// into the hashed name.
constexpr const char* kSecondReversal = "0bfd5242-f02d-5168-a503-c7bb95b10aa8";
// uuid.uuid5(UUID(correction), "cash-operation-correction:replacement")
constexpr const char* kFirstReplacement = "ca92d231-0caf-5c6d-8017-2700aa03874a";
// The replacement name contains no row id, so this value depends on the correction id alone.
constexpr const char* kSecondReplacement = "47e6c0cf-4d4a-5a9a-9cd4-f7f8b91387d0";

// The full name is more than filler: the correction copies it into the rows it writes as
// actor_name.
LoginRecord loginWithRole(const std::string& role) {
    LoginRecord login;
    login.id = 5;
    login.login = "olga";
    login.fullName = "Ольга Петрова";
    login.role = role;
    return login;
}

// Classification looks at the entity type first and falls back on the id when the type is blank. A
// wrong owner would send staff to the wrong place to cancel a row.
TEST(CashRowOwnerTest, TheFirstMatchingRuleOwnsTheRow) {
    struct Case {
        const char* type;
        const char* id;
        CashRowOwner owner;
    };
    // Types are compared after trimming and lower-casing. Only a row with both type and id blank
    // is standalone: a blank type with id x-1 is other, and so is encashment with a blank id.
    // Order matters for rentals, where rental_deposit has its own owner while
    // rental_deposit_return belongs to the rental. The plural cash_adjustments does not count as
    // cash_adjustment.
    for (const Case& c : std::vector<Case>{{"", "", CashRowOwner::standalone},
                                           {"  ", " ", CashRowOwner::standalone},
                                           {"", "x-1", CashRowOwner::other},
                                           {" Cash_Correction_Expense_Replacement ", "x", CashRowOwner::cashCorrection},
                                           {"rental_deposit", "r", CashRowOwner::rentalDeposit},
                                           {"rental_deposit_return", "r", CashRowOwner::rental},
                                           {"RENTAL", "r", CashRowOwner::rental},
                                           {"repair_payment", "p", CashRowOwner::repair},
                                           {"business_operations", "s", CashRowOwner::shopSale},
                                           {"shop_sale_refund", "s", CashRowOwner::shopSale},
                                           {"salary_advance", "a", CashRowOwner::payrollAdvance},
                                           {"employee_advance", "a", CashRowOwner::payrollAdvance},
                                           {"payroll_payout", "p", CashRowOwner::salaryPayout},
                                           {"salary_payment", "p", CashRowOwner::salaryPayout},
                                           {"cash_adjustment", "c", CashRowOwner::cashAdjustment},
                                           {"cash_adjustments", "c", CashRowOwner::other},
                                           {"encashment", "", CashRowOwner::other}}) {
        EXPECT_EQ(classifyCashRowOwner(c.type, c.id), c.owner) << c.type << " / " << c.id;
    }
}

TEST(CashRowOwnerTest, EachOwnerExplainsWhereItsRowIsCancelled) {
    struct Case {
        CashRowOwner owner;
        const char* type;
        // Empty when there is nothing to explain, which holds here for standalone rows, correction
        // rows and shop sales.
        std::optional<std::string> explanation;
    };
    for (const Case& c : std::vector<Case>{
             {CashRowOwner::standalone, "", std::nullopt},
             {CashRowOwner::cashCorrection, "cash_correction_expense_replacement", std::nullopt},
             {CashRowOwner::shopSale, "shop_sale", std::nullopt},
             {CashRowOwner::rental, "rental_payment",
              "Это деньги проката «Орлова Мария · Forward». Их отменяют вместе с прокатом: аннулирование уберёт "
              "доход из кассы встречной проводкой, договор и история сохранятся. Дальше сервер покажет, что именно "
              "изменится, и попросит подтверждение."},
             {CashRowOwner::rentalDeposit, "rental_deposit",
              "Залог принимается и возвращается в самом прокате; отдельной отмены у этой строки нет."},
             {CashRowOwner::repair, "repair",
              "Это оплата ремонта. Её отменяют в самом ремонте: в карточке уменьшите оплату — касса пересчитается "
              "возвратом, ремонт станет неоплаченным."},
             {CashRowOwner::payrollAdvance, "salary_advance",
              "Аванс сейчас можно только исправить: сумму или способ выдачи. Полная отмена аванса требует "
              "обновления сервера."},
             {CashRowOwner::salaryPayout, "salary_payout",
              "Выплату зарплаты сейчас можно только исправить по способу выдачи (наличные или карта). Полная "
              "отмена выплаты требует обновления сервера."},
             {CashRowOwner::cashAdjustment, "cash_adjustment",
              "Корректировку кассы отменяет встречная корректировка: «Касса → Корректировка» на ту же сумму в "
              "обратную сторону с причиной."},
             // Another operation by its name for staff, never by its code.
             {CashRowOwner::other, " client_debt_payment ",
              "Эту строку создала операция «оплата долга клиента». Отменить её можно только через эту операцию."},
             {CashRowOwner::other, "  fiscal_receipt ",
              "Эту строку создала другая операция. Отменить её можно только через эту операцию."}}) {
        // The label passed last shows up only in the rental text. The other owners are given the
        // same label and must leave it out.
        EXPECT_EQ(ownedCashRowExplanation(c.owner, c.type, "Орлова Мария · Forward"), c.explanation) << c.type;
        // Ties the two functions together: the type that yields the explanation must also classify
        // to that owner. Standalone needs a blank id here, because a blank type with an id would
        // be classified as other.
        EXPECT_EQ(classifyCashRowOwner(c.type, c.owner == CashRowOwner::standalone ? "" : "x"), c.owner) << c.type;
    }
}

TEST(CashCorrectionRulesTest, ReasonsAreCollapsedAndMeasuredInCharacters) {
    // Tabs and line breaks count as whitespace too. Each run becomes one space and the ends are
    // trimmed.
    EXPECT_EQ(normalizeCorrectionReason("  о \t\n к  "), "о к");
    struct Case {
        std::string reason;
        bool valid;
    };
    std::string cyrillic500;
    // The letter takes two bytes in UTF-8, so this string is 1000 bytes but 500 characters. A
    // limit measured in bytes would refuse it.
    for (int i = 0; i < 500; ++i) cyrillic500 += "ж";
    // Length is judged after collapsing. Two characters are refused, while "о   к" shrinks to
    // three and passes. A trailing space after 500 letters disappears, but a space and one more
    // letter make 502 and fail.
    for (const Case& c : std::vector<Case>{{"ок", false},
                                           {"  о   к  ", true},
                                           {cyrillic500, true},
                                           {cyrillic500 + " ", true},
                                           {cyrillic500 + " ж", false},
                                           {"", false}}) {
        EXPECT_EQ(isCorrectionReasonValid(normalizeCorrectionReason(c.reason)), c.valid) << c.reason.size();
    }
}

TEST(CashCorrectionRulesTest, PaymentMethodsByCodeOrWord) {
    struct Case {
        const char* text;
        const char* code;
        const char* shown;
    };
    // An unknown method is not refused at this stage: it passes through trimmed and lower-cased,
    // and is displayed the same way. The refusal comes when a correction is recorded with it, as
    // the "method" case further down shows.
    for (const Case& c : std::vector<Case>{{" CASH ", "cash", "Наличные"},
                                           {"Наличные", "cash", "Наличные"},
                                           {"безнал", "cash", "Наличные"},
                                           {"Карта", "card", "Карта"},
                                           {"card", "card", "Карта"},
                                           {"Перевод", "transfer", "Перевод"},
                                           {"Онлайн", "online", "Онлайн"},
                                           {" Bitcoin ", "bitcoin", "bitcoin"}}) {
        EXPECT_EQ(normalizeCorrectionPaymentMethod(c.text), c.code) << c.text;
        EXPECT_EQ(paymentMethodDisplayText(normalizeCorrectionPaymentMethod(c.text)), c.shown) << c.text;
    }
}

class CashOperationCorrectionTest : public testing::CashIntentsTest {
protected:
    // The base set-up runs first, then the clock is pinned. The staged operation takes its
    // occurred_at from this clock, so the expected text depends on it.
    void SetUp() override {
        CashIntentsTest::SetUp();
        clock.setNow(Instant::fromMillisSinceEpoch(1767261600000));  // 2026-01-01T10:00:00Z
    }
    // Stores an expense of 1500 in cash at revision 1. A null entity type makes it standalone and
    // so correctable, and a null point gives a row tied to no point. The server_field entry stands
    // for data the correction does not know about but must carry into the rows it builds.
    void putBase(Json point = kIntentPoint, Json entityType = Json()) {
        putRow("cash_operations", kBaseRow,
               {{"id", kBaseRow},
                {"point_id", point},
                {"type", "expense"},
                {"category", "Хоз"},
                {"amount", 1500},
                {"payment_method", "cash"},
                {"payment_type_display", "Наличные"},
                {"comment", "лампы"},
                {"date", "2025-12-31"},
                {"entity_type", entityType},
                {"server_field", "kept"}});
    }
    // Builds an input that is valid for a fresh base row, so a test can spoil one field and know
    // what caused the refusal. The state comes from the caller, which lets a test pass one loaded
    // earlier or altered by hand.
    CashOperationCorrectionInput change(const CashOperationCorrectionState& state, const char* id, double amount,
                                        const char* method) {
        CashOperationCorrectionInput input;
        // The input holds a pointer to the fixture's login, which has to stay alive while the
        // input is used.
        input.login = &admin;
        input.auditPointId = kIntentPoint;
        // Deliberately ragged: the stored text must read "ошибка в сумме", which proves that the
        // reason is normalized before it is written.
        input.reason = "  ошибка   в сумме ";
        input.correctionId = id;
        input.amount = Money::fromRoubles(amount);
        input.paymentMethod = method;
        input.state = state;
        return input;
    }
    // Always asks by the base row id, even after corrections. The loader has to follow the chain
    // from there to the values now in force.
    CashOperationCorrectionState state() { return loadCashOperationCorrectionState(*operations, &admin, kBaseRow); }
    // Returns type, amount, method, category, entity type, comment, server_field, revision and
    // point joined by bars, or an empty list if the row does not exist. In SQLite, joining with
    // NULL makes the whole result NULL, hence IFNULL around the parts that may be absent. Revision
    // and point are read from the table's columns, not from the payload.
    std::vector<std::string> row(const std::string& id) {
        return testing::sqlite3Lines(
            file(),
            "SELECT json_extract(payload_json, '$.type') || '|' || json_extract(payload_json, '$.amount') || "
            "'|' || json_extract(payload_json, '$.payment_method') || '|' || "
            "json_extract(payload_json, '$.category') || '|' || IFNULL(json_extract(payload_json, "
            "'$.entity_type'), '') || '|' || IFNULL(json_extract(payload_json, '$.comment'), '') || '|' || "
            "IFNULL(json_extract(payload_json, '$.server_field'), '') || '|' || revision || '|' || "
            "IFNULL(point_id, '') FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
            "entity_id = '" +
                id + "'");
    }
    // Captures every cached row with its revision and payload, in a fixed order, plus the number
    // of outbox events. Equal snapshots mean that a call changed no cached row and queued nothing.
    std::vector<std::string> snapshot() {
        return testing::sqlite3Lines(file(),
                                     "SELECT entity_type || '|' || entity_id || '|' || revision || '|' || payload_json "
                                     "FROM next_entity_cache ORDER BY entity_type, entity_id; SELECT COUNT(*) FROM "
                                     "next_outbox_events");
    }
    const LoginRecord admin = loginWithRole("admin");
};

// Follows two corrections of one row. The stored expense is never edited: 1500 out, 1500 back in
// and 1200 out leave a net expense of 1200. The balance thus becomes right while the history stays
// readable.
TEST_F(CashOperationCorrectionTest, AChangeReversesTheRowInForceAndAddsTheReplacement) {
    putBase();
    const CashOperationCorrectionState first = state();
    EXPECT_EQ(first.direction, "expense");
    EXPECT_DOUBLE_EQ(first.currentAmount.roubles(), 1500);
    EXPECT_EQ(first.currentPaymentMethod, "cash");
    // With no corrections yet, the expected revision equals the base row's own revision.
    EXPECT_EQ(first.expectedRevision, 1);
    EXPECT_EQ(first.pointId, std::optional<std::string>(kIntentPoint));
    EXPECT_EQ(recordCashOperationCorrection(*operations, change(first, kFirstCorrection, 1200, "Карта")).operationId,
              kFirstCorrection);

    const std::string point(kIntentPoint);
    EXPECT_EQ(row(kBaseRow), std::vector<std::string>{"expense|1500|cash|Хоз||лампы|kept|1|" + point});
    // The counter-row takes the amount and method of the row it undoes and flips only the
    // direction. Its entity type names the direction being corrected, so it says expense although
    // the row itself is income.
    EXPECT_EQ(row(kFirstReversal),
              std::vector<std::string>{"income|1500|cash|Хоз|cash_correction_expense_reversal|Отмена предыдущего "
                                       "значения: ошибка в сумме|kept|1|" +
                                       point});
    // The replacement keeps the direction, category and server_field of the base row. Amount and
    // method come from the input, and the comment is built from the reason instead of the old one.
    EXPECT_EQ(row(kFirstReplacement),
              std::vector<std::string>{"expense|1200|card|Хоз|cash_correction_expense_replacement|Скорректированная "
                                       "операция: ошибка в сумме|kept|1|" +
                                       point});
    // The operation sent to the server carries the final values, 1200 by card, together with the
    // revision the user saw. It stays pending here because nothing in this test syncs it.
    EXPECT_EQ(testing::sqlite3Lines(
                  file(),
                  "SELECT json_extract(payload_json, '$.status') || '|' || json_extract(payload_json, "
                  "'$.contract_version') || '|' || json_extract(payload_json, '$.action') || '|' || "
                  "json_extract(payload_json, '$.amount') || '|' || json_extract(payload_json, "
                  "'$.payment_method') || '|' || json_extract(payload_json, '$.expected_revision') || '|' || "
                  "json_extract(payload_json, '$.audit_reason') || '|' || json_extract(payload_json, "
                  "'$.occurred_at') FROM next_entity_cache WHERE entity_type = 'business_operations'"),
              std::vector<std::string>{"pending|cash_operation_correction.v1|update|1200|card|1|ошибка в "
                                       "сумме|2026-01-01T10:00:00.000Z"});
    // Three cache rows were written, but only one event is queued, and it is for the operation.
    // The counter-row and replacement are local and optimistic, so they get no event of their own.
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT entity_id FROM next_outbox_events"),
              std::vector<std::string>{kFirstCorrection});
    // The counter-row also records who made the correction, which operation it belongs to, and the
    // amounts before and after, so it can be read without the operation.
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(payload_json, '$.actor_name') || '|' || "
                                    "json_extract(payload_json, '$.optimistic_operation_id') || '|' || "
                                    "json_extract(payload_json, '$.original_amount') || '|' || "
                                    "json_extract(payload_json, '$.final_amount') FROM next_entity_cache "
                                    "WHERE entity_id = '" +
                                        std::string(kFirstReversal) + "'"),
              std::vector<std::string>{"Ольга Петрова|" + std::string(kFirstCorrection) + "|1500|1200"});

    // The second correction reverses the replacement, not the base row, and
    // builds its own replacement over the base row again.
    clock.advance(std::chrono::minutes(5));
    const CashOperationCorrectionState second = state();
    EXPECT_DOUBLE_EQ(second.currentAmount.roubles(), 1200);
    EXPECT_EQ(second.currentPaymentMethod, "card");
    // The expected revision counts the chain: 1 for the untouched row, 2 after one correction and
    // 3 after two. The revision column of each cache row stays at 1 throughout.
    EXPECT_EQ(second.expectedRevision, 2);
    // 999.999 roubles is rounded to whole kopecks, giving 1000, and the Russian word for the
    // method becomes transfer.
    recordCashOperationCorrection(*operations, change(second, kSecondCorrection, 999.999, "перевод"));
    // Undoes 1200 by card, the values of the first replacement. Reversing the base row again would
    // return 1500 a second time.
    EXPECT_EQ(row(kSecondReversal),
              std::vector<std::string>{"income|1200|card|Хоз|cash_correction_expense_reversal|Отмена предыдущего "
                                       "значения: ошибка в сумме|kept|1|" +
                                       point});
    EXPECT_EQ(row(kSecondReplacement),
              std::vector<std::string>{"expense|1000|transfer|Хоз|cash_correction_expense_replacement|"
                                       "Скорректированная операция: ошибка в сумме|kept|1|" +
                                       point});
    EXPECT_EQ(row(kBaseRow), std::vector<std::string>{"expense|1500|cash|Хоз||лампы|kept|1|" + point});
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"2"});
    EXPECT_EQ(state().expectedRevision, 3);
    EXPECT_DOUBLE_EQ(state().currentAmount.roubles(), 1000);
}

TEST_F(CashOperationCorrectionTest, ACancelWritesOnlyTheCounterRowAndEndsTheChain) {
    putBase();
    // The amount and method are filled in on purpose. A cancel must ignore them, and the staged
    // operation below holds 0 and a null method.
    CashOperationCorrectionInput cancel = change(state(), kFirstCorrection, 700, "card");
    cancel.cancel = true;
    recordCashOperationCorrection(*operations, cancel);
    EXPECT_EQ(row(kFirstReversal).size(), 1u);
    EXPECT_TRUE(row(kFirstReplacement).empty());
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(payload_json, '$.action') || '|' || "
                                    "json_extract(payload_json, '$.amount') || '|' || "
                                    "json_type(payload_json, '$.payment_method') FROM next_entity_cache "
                                    "WHERE entity_type = 'business_operations'"),
              std::vector<std::string>{"cancel|0|null"});
    // After a cancel no row is in force, so the amount is zero and the method empty.
    const CashOperationCorrectionState after = state();
    EXPECT_TRUE(after.cancelled);
    EXPECT_DOUBLE_EQ(after.currentAmount.roubles(), 0);
    EXPECT_EQ(after.currentPaymentMethod, "");
    const std::vector<std::string> before = snapshot();
    EXPECT_EQ(
        failureOf([&] { recordCashOperationCorrection(*operations, change(after, kSecondCorrection, 5, "cash")); }),
        kCashCorrectionAlreadyCancelledMessage);
    // Clears the flag by hand to show that the refusal does not rest on what the caller claims in
    // the state.
    CashOperationCorrectionState pretend = after;
    pretend.cancelled = false;
    EXPECT_EQ(
        failureOf([&] { recordCashOperationCorrection(*operations, change(pretend, kSecondCorrection, 5, "cash")); }),
        kCashCorrectionAlreadyCancelledMessage);
    EXPECT_EQ(snapshot(), before);
}

// Makes a retry harmless, for example when a caller does not know whether the first attempt was
// stored.
TEST_F(CashOperationCorrectionTest, TheSameCorrectionAgainWritesNothingAndAnotherUnderItsIdIsRefused) {
    putBase();
    const CashOperationCorrectionState first = state();
    recordCashOperationCorrection(*operations, change(first, kFirstCorrection, 1200, "card"));
    const std::vector<std::string> before = snapshot();
    // The state still says revision 1, although the first call moved the chain to 2. The repeat
    // therefore has to be recognized before the revision check, or it would be refused as stale.
    EXPECT_EQ(recordCashOperationCorrection(*operations, change(first, kFirstCorrection, 1200, "card")).operationId,
              kFirstCorrection);
    EXPECT_EQ(snapshot(), before);
    // Only the amount differs, 1100 instead of 1200. One id may stand for one command only, so
    // this is refused, and again the reason given is the id and not the old revision.
    EXPECT_EQ(
        failureOf([&] { recordCashOperationCorrection(*operations, change(first, kFirstCorrection, 1100, "card")); }),
        "Cash correction operation id is already used by another command.");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CashOperationCorrectionTest, RefusalsLeaveTheFileUnchanged) {
    putBase();
    const CashOperationCorrectionState first = state();
    const LoginRecord employee = loginWithRole("employee");
    struct Case {
        const char* name;
        // Changes one thing in an otherwise valid input, so the expected message can be traced to
        // that change.
        std::function<void(CashOperationCorrectionInput&)> edit;
        std::string message;
    };
    // The amount 0.004 is above zero but rounds to no kopecks, so the check has to follow the
    // rounding. The stale case claims revision 2 while the row is at 1, and the direction case
    // claims income for a stored expense. Both guard against acting on a screen that no longer
    // matches the file.
    const std::vector<Case> cases{
        {"employee", [&](CashOperationCorrectionInput& in) { in.login = &employee; }, kCashCorrectionAdminOnlyMessage},
        {"nobody", [](CashOperationCorrectionInput& in) { in.login = nullptr; }, kCashCorrectionAdminOnlyMessage},
        {"short reason", [](CashOperationCorrectionInput& in) { in.reason = "  о  "; }, kCashCorrectionReasonMessage},
        {"zero", [](CashOperationCorrectionInput& in) { in.amount = Money::fromRoubles(0.004); },
         kCashCorrectionAmountMessage},
        {"method", [](CashOperationCorrectionInput& in) { in.paymentMethod = "bitcoin"; },
         kCashCorrectionMethodMessage},
        {"bad id", [](CashOperationCorrectionInput& in) { in.correctionId = "C0C0"; },
         "cash correction operation id must have a valid server UUID."},
        {"other point", [](CashOperationCorrectionInput& in) { in.auditPointId = kOtherPoint; },
         "Кассовая операция относится к другой точке."},
        {"stale", [](CashOperationCorrectionInput& in) { in.state.expectedRevision = 2; }, kCashCorrectionStaleMessage},
        {"direction", [](CashOperationCorrectionInput& in) { in.state.direction = "income"; },
         "Направление кассовой операции изменилось. Обновите историю."},
    };
    // Taken once, since every refused case must leave exactly this content. A partial write would
    // also show up in the cases after it.
    const std::vector<std::string> before = snapshot();
    for (const Case& c : cases) {
        // Built anew for each case, so an edit does not leak into the next one.
        CashOperationCorrectionInput input = change(first, kFirstCorrection, 1200, "card");
        c.edit(input);
        EXPECT_EQ(failureOf([&] { recordCashOperationCorrection(*operations, input); }), c.message) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

// A point mismatch is refused only when the row has a point. Without one there is nothing to
// compare, and the staged operation is filed under the audit point.
TEST_F(CashOperationCorrectionTest, ARowWithoutAPointTakesAnyAuditPoint) {
    putBase(Json());
    const CashOperationCorrectionState first = state();
    EXPECT_EQ(first.pointId, std::nullopt);
    CashOperationCorrectionInput input = change(first, kFirstCorrection, 1200, "card");
    input.auditPointId = kOtherPoint;
    recordCashOperationCorrection(*operations, input);
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT point_id FROM next_entity_cache WHERE entity_type = "
                                    "'business_operations'"),
              std::vector<std::string>{kOtherPoint});
    EXPECT_EQ(row(kFirstReplacement).size(), 1u);
}

// These refusals come while loading, before the user has entered a correction. A row may be owned
// by another process, be neither income nor expense, or have an unusable amount.
TEST_F(CashOperationCorrectionTest, LoadingRefusesWhatCannotBeCorrected) {
    struct Case {
        const char* name;
        Json entityType;
        Json type;
        Json amount;
        std::string message;
    };
    // The last amount is text with a decimal comma. Even read as a number it is below half a
    // kopeck, so it cannot count as a sum.
    for (const Case& c : std::vector<Case>{
             {"linked", "rental", "expense", 100,
              "Эта строка создана другим процессом. Исправьте исходную операцию в прокате, ремонте, магазине или "
              "зарплате."},
             {"adjustment", Json(), "adjustment", 100, "Можно исправлять только доходы и расходы."},
             {"no amount", Json(), "income", "0,004", "У кассовой операции некорректная сумма."},
         }) {
        // Reuses the base row id, because state() loads that id and no other.
        putRow("cash_operations", kBaseRow,
               {{"id", kBaseRow}, {"type", c.type}, {"amount", c.amount}, {"entity_type", c.entityType}});
        EXPECT_EQ(failureOf([&] { state(); }), c.message) << c.name;
    }
    const LoginRecord employee = loginWithRole("employee");
    // The row left by the last case has an unusable amount, yet the message is about the role.
    // Access is therefore checked before the row's content is judged.
    EXPECT_EQ(failureOf([&] { loadCashOperationCorrectionState(*operations, &employee, kBaseRow); }),
              kCashCorrectionAdminOnlyMessage);
}

}  // namespace
}  // namespace nurv
