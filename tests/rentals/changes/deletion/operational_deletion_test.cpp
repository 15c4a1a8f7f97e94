// The server's deletion contract: the preview answer's checks and lenient
// fields, the execute body's keys, the dialog's texts and when it may
// confirm, the record's title and the repair's first-life rule.

#include "rentals/changes/deletion/operational_deletion.h"
#include "core/base/errors.h"
#include "rentals/changes/actions/rental_lifecycle_snapshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Builds an answer with the four fields the preview reader needs, and the tests damage or extend
// fresh copies of it, so no state passes from one test to the next. Its padding, capital letter
// and text revision are deliberate input: the reader turns them into "tok-1", "repair" and 7. The
// parsed preview then feeds the later steps, where its blockers decide whether deletion may be
// confirmed and its kind, id and revision are matched against the record. The execute body, the
// labels and the first-life rule are checked on plain values, without going through the reader.
Json validAnswer() {
    return Json::object({{"preview_token", " tok-1 "}, {"kind", " Repair "}, {"record_id", "r-1"}, {"revision", "7"}});
}

// Each case spoils one field of an otherwise valid answer, so a refusal can come only from that
// field.
TEST(OperationalDeletionPreviewTest, TheRequiredFieldsRefuseADamagedAnswer) {
    struct Case {
        const char* name;
        const char* key;
        Json value;
    };
    // A token of spaces counts as missing, because it is blank once trimmed. The revision must be
    // a number above zero: "7" passes as text in the valid answer, while 0 and "seven" are
    // refused.
    const std::vector<Case> cases = {
        {"no token", "preview_token", "  "},
        {"no record", "record_id", Json()},
        {"revision 0", "revision", 0},
        {"revision text", "revision", "seven"},
        {"other kind", "kind", "booking"},
        // An amount past the bound of money is no amount the dialog can show.
        {"income past the bound", "cash_income_amount", 1e300},
        {"payroll below the bound", "payroll_amount", -1e300},
    };
    for (const Case& c : cases) {
        Json answer = validAnswer();
        answer[c.key] = c.value;
        try {
            // Reaching the next statement means nothing was thrown, and that is the failure. Only
            // FormatError is caught, so an exception of another type also fails the test.
            static_cast<void>(readOperationalDeletionPreview(answer));
            ADD_FAILURE() << c.name;
        } catch (const FormatError& error) {
            // The damaged fields share one message, so the text does not tell which field was
            // wrong; the case name in the failure output does.
            EXPECT_STREQ(error.what(), "Сервер вернул повреждённое подтверждение удаления") << c.name;
        }
    }
    // The top level must be an object; an empty list is refused before any field could be read
    // from it.
    EXPECT_THROW(static_cast<void>(readOperationalDeletionPreview(Json::array())), FormatError);
}

TEST(OperationalDeletionPreviewTest, FieldsReadLeniently) {
    Json answer = validAnswer();
    // A comma works as the decimal point, so "1500,5" reads as 1500.5. The space inside "1 500"
    // makes that amount unreadable, and it becomes 0 instead of 1500 or a refusal, unlike the
    // out-of-bound amounts above.
    answer["cash_income_amount"] = "1500,5";
    answer["payroll_amount"] = "1 500";
    // A fractional count is cut, not rounded: 3.9 gives 3.
    answer["cash_operations_count"] = 3.9;
    // Five entries become three texts. An object gives its message if it has one, otherwise its
    // code; a text is trimmed; the empty text and the number 5 are dropped.
    answer["blockers"] = Json::array({Json::object({{"code", "only_code"}}),
                                      Json::object({{"code", "c"}, {"message", "Есть выплата"}}), "", " текст ", 5});
    // Blank ids are dropped, which leaves "a" and "b".
    answer["financial_root_ids"] = Json::array({"a", " ", "b"});
    // A text where an object belongs leaves the lifecycle absent instead of refusing the preview.
    answer["lifecycle"] = "first_life_open";
    // The status is trimmed and lower-cased, and a blank payment method reads as no method, not as
    // an empty text.
    answer["deposit"] = Json::object({{"status", " HELD "}, {"amount", "500"}, {"receive_payment_method", " "}});
    // A shortfall below zero does not refuse the preview, unlike a count below zero, and the shift
    // ids beside it are still read.
    answer["drawer"] = Json::object({{"shortfall_amount", -50}, {"affected_shift_ids", Json::array({"s1"})}});
    answer["stock_restore_lines"] = "not a list";
    const OperationalDeletionPreview preview = readOperationalDeletionPreview(answer);
    EXPECT_EQ(preview.previewToken, "tok-1");
    EXPECT_EQ(preview.kind, "repair");
    EXPECT_EQ(preview.revision, 7);
    EXPECT_DOUBLE_EQ(preview.cashIncomeAmount.roubles(), 1500.5);
    EXPECT_DOUBLE_EQ(preview.payrollAmount.roubles(), 0);
    EXPECT_EQ(preview.cashOperationsCount, 3);
    EXPECT_EQ(preview.blockers, (std::vector<std::string>{"only_code", "Есть выплата", "текст"}));
    EXPECT_EQ(preview.financialRootIds.size(), 2U);
    EXPECT_FALSE(preview.lifecycle.has_value());
    ASSERT_TRUE(preview.deposit.has_value());
    EXPECT_EQ(preview.deposit->status, "held");
    EXPECT_FALSE(preview.deposit->receiveMethod.has_value());
    ASSERT_TRUE(preview.drawer.has_value());
    EXPECT_EQ(preview.drawer->affectedShiftIds.size(), 1U);
    EXPECT_TRUE(preview.stockRestoreLines.empty());
}

// The counts the dialog shows are the server's: one that is there but below
// zero or not a number damages the preview rather than showing a wrong
// figure; one left out or blank is none.
TEST(OperationalDeletionPreviewTest, ACountBelowZeroOrUnreadableRefusesThePreview) {
    using Count = std::int64_t (*)(const OperationalDeletionPreview&);
    // inDeposit tells whether the key belongs in the deposit object or at the top level, and count
    // reads the matching field back from the parsed preview.
    struct Case {
        const char* key;
        bool inDeposit;
        Count count;
    };
    const Case counts[] = {
        {"cash_operations_count", false, [](const OperationalDeletionPreview& p) { return p.cashOperationsCount; }},
        {"payment_rows_count", false, [](const OperationalDeletionPreview& p) { return p.paymentRowsCount; }},
        {"financial_reversals_count", false,
         [](const OperationalDeletionPreview& p) { return p.financialReversalsCount; }},
        {"payroll_accrual_reversals_count", false,
         [](const OperationalDeletionPreview& p) { return p.payrollAccrualReversalsCount; }},
        {"immutable_event_count", true,
         [](const OperationalDeletionPreview& p) { return p.deposit->immutableEventCount; }},
        {"admin_correction_count", true,
         [](const OperationalDeletionPreview& p) { return p.deposit->adminCorrectionCount; }},
    };
    // An empty read means that the value must refuse the whole preview.
    struct Value {
        Json value;
        std::optional<std::int64_t> read;
    };
    // Numbers and numeric texts are both accepted, and 0 is a valid count although it is not a
    // valid revision. Null and blank give 0, while -1, "-3" and a word are refused.
    const Value values[] = {
        {2, 2},
        {"4", 4},
        {0, 0},
        {Json(), 0},
        {" ", 0},
        {-1, std::nullopt},
        {"-3", std::nullopt},
        {"много", std::nullopt},
    };
    for (const Case& c : counts) {
        for (const Value& v : values) {
            SCOPED_TRACE(std::string(c.key) + " " + v.value.dump());
            Json answer = validAnswer();
            // The deposit is present in each run, also for top-level keys, so the deposit check
            // further down holds for both groups.
            answer["deposit"] = Json::object({{"status", "held"}});
            (c.inDeposit ? answer["deposit"] : answer)[c.key] = v.value;
            if (!v.read) {
                EXPECT_THROW(static_cast<void>(readOperationalDeletionPreview(answer)), FormatError);
                continue;
            }
            const OperationalDeletionPreview preview = readOperationalDeletionPreview(answer);
            // The getters of the deposit counts dereference this optional, so the test must stop
            // here if it is empty.
            ASSERT_TRUE(preview.deposit.has_value());
            EXPECT_EQ(c.count(preview), *v.read);
        }
    }
}

TEST(OperationalDeletionPreviewTest, TheExecuteBodyKeepsItsKeysInOrder) {
    const Json body = operationalDeletionExecuteBody(" Rental ", " id-9 ", 8, " op-1 ", " tok ", "  ошибка ввода  ");
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    // The order is not alphabetical, so a Json type that sorted its keys would put "confirmation"
    // first and fail here.
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "record_id", "expected_revision", "operation_id", "preview_token",
                                              "reason", "confirmation"}));
    // Texts are trimmed and the kind is also lower-cased, so " Rental " is sent as "rental".
    EXPECT_EQ(body["kind"], "rental");
    EXPECT_EQ(body["record_id"], "id-9");
    EXPECT_EQ(body["expected_revision"], 8);
    EXPECT_EQ(body["preview_token"], "tok");
    EXPECT_EQ(body["reason"], "ошибка ввода");
    // The confirmation word is not an argument; the body builder adds it itself.
    EXPECT_EQ(body["confirmation"], "УДАЛИТЬ");
}

TEST(OperationalDeletionPreviewTest, StockLinesAndDepositLabels) {
    // The name is taken from part_name, then part_id, then a general word, and part_name wins over
    // name. The "+2" ending appears only when there is a quantity. A line that is plain text is
    // trimmed and used as it stands.
    EXPECT_EQ(describeStockRestoreLine(Json::object({{"part_id", "p-7"}, {"qty", 2}})), "p-7: +2 на остаток");
    EXPECT_EQ(describeStockRestoreLine(Json::object({{"part_name", "Цепь"}, {"name", "x"}})), "Цепь");
    EXPECT_EQ(describeStockRestoreLine(Json::object()), "Запчасть");
    EXPECT_EQ(describeStockRestoreLine(" Камера "), "Камера");
    EXPECT_EQ(describeStockRestoreLine(""), "Восстановление складского остатка");
    // The status is matched after trimming and without regard to case. An unknown one such as
    // "lost" is shown unchanged, and a blank one becomes a dash.
    const std::vector<std::pair<std::string, std::string>> labels = {{"none", "Нет"},
                                                                     {" Held ", "Удерживается"},
                                                                     {"returned", "Возвращён"},
                                                                     {"forfeited", "Удержан"},
                                                                     {"invalid", "Некорректен"},
                                                                     {"lost", "lost"},
                                                                     {"  ", "-"}};
    for (const auto& [status, label] : labels) EXPECT_EQ(depositStatusLabel(status), label) << status;
}

TEST(OperationalDeletionPreviewTest, TheConfirmFollowsReasonWordAndBlockers) {
    OperationalDeletionPreview preview;
    struct Case {
        std::string reason;
        std::string word;
        bool blocked;
        bool enabled;
    };
    // The reason is measured after trimming, so "ок  " counts as two characters and is too short,
    // while 1000 characters pass and 1001 do not. The word may have spaces around it, but its case
    // and punctuation must match exactly. A single blocker outweighs a good reason and word.
    const std::vector<Case> cases = {
        {"ок  ", "УДАЛИТЬ", false, false},
        {"дубль", "УДАЛИТЬ", false, true},
        {"дубль", "  УДАЛИТЬ ", false, true},
        {"дубль", "удалить", false, false},
        {"дубль", "УДАЛИТЬ.", false, false},
        {"дубль", "УДАЛИТЬ", true, false},
        {std::string(1000, 'a'), "УДАЛИТЬ", false, true},
        {std::string(1001, 'a'), "УДАЛИТЬ", false, false},
    };
    for (const Case& c : cases) {
        // The list is set anew for each case; otherwise the blocker of one case would also disable
        // the cases after it.
        preview.blockers = c.blocked ? std::vector<std::string>{"Есть выплата"} : std::vector<std::string>{};
        EXPECT_EQ(canConfirmOperationalDeletion(preview, c.reason, c.word), c.enabled) << c.reason.size() << c.word;
    }
    // The hint appears for a reason that is begun but too short; an empty field gets no error
    // text.
    EXPECT_EQ(deletionReasonError("ок  ").value_or(""), "Кратко укажите причину");
    EXPECT_FALSE(deletionReasonError("").has_value());
    EXPECT_FALSE(deletionReasonError("дубль").has_value());
}

TEST(OperationalDeletionPreviewTest, TheTitleAndTheMatchOfThePreview) {
    // Blank parts are left out of the title. When both are blank it falls back to the prefix and
    // number, as in "Ремонт #12".
    EXPECT_EQ(operationalDeletionTitle(" Иван ", " Stels ", "Прокат #", 4), "Иван · Stels");
    EXPECT_EQ(operationalDeletionTitle("", " ", "Ремонт #", 12), "Ремонт #12");
    OperationalDeletionPreview preview = readOperationalDeletionPreview(validAnswer());
    // The match works on the parsed values, so the answer's " Repair " and "7" agree with "repair"
    // and 7. A different revision or kind alone breaks it.
    EXPECT_TRUE(previewMatchesRecord(preview, "repair", "r-1", 7));
    EXPECT_FALSE(previewMatchesRecord(preview, "repair", "r-1", 8));
    EXPECT_FALSE(previewMatchesRecord(preview, "rental", "r-1", 7));
    EXPECT_EQ(operationalDeletionBlockedText({"a", "b"}), "Удаление заблокировано сервером:\na\nb");
}

TEST(OperationalDeletionPreviewTest, ARepairIsInItsFirstLifeOnlyOpenAndUntouched) {
    struct Case {
        const char* name;
        Json payload;
        bool open;
    };
    // Status text is compared without regard to case or to spaces around the hyphen. A reopen
    // count counts even as the text "1", while a blank reopened_at does not. An empty cancelled_at
    // still takes precedence over canceled_at, so that row stays open; only a null one lets
    // canceled_at be used, and the row is then closed.
    const std::vector<Case> cases = {
        {"готово", {{"status", "Готово"}}, true},
        {"issued", {{"status", "Готово"}, {"issued_at", "2026-05-01T10:00:00Z"}}, false},
        {"reopen text", {{"status", "new"}, {"reopen_count", "1"}}, false},
        {"blank reopened", {{"status", "new"}, {"reopened_at", "  "}}, true},
        {"IN WORK", {{"status", "IN WORK"}}, true},
        {"in - work", {{"status", " in - work "}}, true},
        {"closed", {{"status", "closed"}}, false},
        {"empty", {{"status", ""}}, false},
        {"empty cancelled keeps canceled out",
         {{"status", "new"}, {"cancelled_at", ""}, {"canceled_at", "2026-05-01T10:00:00Z"}},
         true},
        {"null cancelled falls back",
         {{"status", "new"}, {"cancelled_at", Json()}, {"canceled_at", "2026-05-01"}},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(isOpenFirstLifeRepairRow(c.payload), c.open) << c.name;
}

}  // namespace
}  // namespace nurv
