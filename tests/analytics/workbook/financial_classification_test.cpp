/*
 * Feeds hand-made cash rows to the classifier and checks the financial class, the effect on cash
 * and on profit, and the reasons for a manual check. Class and effects are separate results: a row
 * can move cash without touching profit, or the other way round. Classification looks at one row
 * at a time, so duplicates are found in a second step over the classified rows. That step has to
 * come after, because it works on the classifier's output.
 */
#include "analytics/workbook/financial_classification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Local time in the tests is Moscow (UTC+3).
Instant at(const char* text) { return *Instant::parseIso8601(text); }

// The defaults describe an ordinary row: 100.00 in minor units, entered five minutes after the
// operation and on the same day, so it is not backdated. Tests change single fields from there,
// which ties a different result to the changed field.
CashWorkbookSourceRow source(std::string type, std::string category, std::string comment = "",
                             std::int64_t amount = 10000) {
    CashWorkbookSourceRow row;
    row.entity_id = "op-1";
    row.operation_at = at("2026-05-02T12:00:00");
    row.created_at = at("2026-05-02T12:05:00");
    row.type = std::move(type);
    row.amount_minor = amount;
    row.category = std::move(category);
    row.comment = std::move(comment);
    row.employee = "Иван";
    row.period_at = row.operation_at;
    row.period_basis = "Дата операции";
    return row;
}

// Looks for one exact text and ignores other reasons. Tests that must rule out further reasons
// compare the whole list instead.
bool hasReason(const FinancialOperationRow& row, std::string_view reason) {
    for (const std::string& r : row.review_reasons) {
        if (r == reason) return true;
    }
    return false;
}

TEST(FinancialClassification, ClassesAndEffects) {
    // Cash takes its sign from the type, and profit changes only for revenue, payroll and
    // operating expense in this table. The same comment about buying a bicycle is an investment on
    // an expense but revenue on an income, so the direction is part of the decision. A
    // reconciliation moves nothing, whatever its amount.
    const struct {
        CashWorkbookSourceRow row;
        FinancialClass financialClass;
        std::int64_t cashFlow, pnl;
    } cases[] = {
        {source("income", "Внесение собственных средств"), FinancialClass::ownerContribution, 10000, 0},
        {source("expense", "Прочее", "покупка велосипеда для проката"), FinancialClass::capexInvestment, -10000, 0},
        {source("income", "Прочее", "покупка велосипеда для проката"), FinancialClass::operatingRevenue, 10000, 10000},
        {source("expense", "Зарплата", "за март"), FinancialClass::payroll, -10000, -10000},
        {source("reconciliation", "Сверка"), FinancialClass::internalTransfer, 0, 0},
        {source("expense", "ИНКАССАЦИЯ"), FinancialClass::internalTransfer, -10000, 0},
        {source("expense", "Погашение", "тело кредита"), FinancialClass::financing, -10000, 0},
        {source("out", "Хозтовары"), FinancialClass::unknownNeedsReview, 10000, 0},  // "out" is no expense word
        {source("expense", "Хозтовары"), FinancialClass::operatingExpense, -10000, -10000},
        {source("expense", "Общие изъятия"), FinancialClass::ownerWithdrawal, -10000, 0},
        // Cash brought into the till and a rental's deposit taken and given
        // back move cash outside revenue.
        {source("income", "Внесение наличных", "Снятие с расчётного счёта"), FinancialClass::internalTransfer, 10000,
         0},
        {source("income", "Rental deposit"), FinancialClass::internalTransfer, 10000, 0},
        {source("expense", "Rental deposit"), FinancialClass::internalTransfer, -10000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.type + " " + c.row.category + " " + c.row.comment);
        const FinancialOperationRow row = classifyWorkbookOperation(c.row);
        EXPECT_EQ(row.financial_class, c.financialClass);
        EXPECT_EQ(row.cash_flow_minor, c.cashFlow);
        EXPECT_EQ(row.pnl_impact_minor, c.pnl);
        // A single row can't be known as a duplicate, so the group stays empty until
        // markDuplicateOperations has run.
        EXPECT_EQ(row.duplicate_group_id, "");
    }
    EXPECT_EQ(financialClassKey(FinancialClass::operatingRevenue), "operating_revenue");
    EXPECT_EQ(financialClassLabel(FinancialClass::operatingRevenue), "Операционная выручка");
}

TEST(FinancialClassification, SourcesPaymentsAndCorrections) {
    // Bonuses bring in no cash but still count as revenue. The method is recognised despite the
    // capital letter and the spaces around it.
    CashWorkbookSourceRow bonus = source("income", "Прокат");
    bonus.payment_method = " Бонусы ";
    FinancialOperationRow row = classifyWorkbookOperation(bonus);
    EXPECT_EQ(row.cash_flow_minor, 0);
    EXPECT_EQ(row.pnl_impact_minor, 10000);

    // With an empty type the class has to come from source_type. The amount stays positive because
    // source_type does not turn its sign.
    CashWorkbookSourceRow legacyExpense = source("", "Аренда помещения");
    legacyExpense.source_type = "legacy_expense";
    row = classifyWorkbookOperation(legacyExpense);
    EXPECT_EQ(row.financial_class, FinancialClass::operatingExpense);
    EXPECT_EQ(row.pnl_impact_minor, 10000);  // the sign follows the type word alone
    EXPECT_TRUE(hasReason(row, "Историческая / импортированная операция — проверить период"));

    CashWorkbookSourceRow legacyIncome = source("", "Прокат");
    legacyIncome.source_type = "legacy_income";
    row = classifyWorkbookOperation(legacyIncome);
    EXPECT_EQ(row.financial_class, FinancialClass::operatingRevenue);
    // An old income row gets no reason for review, unlike the old expense above.
    EXPECT_TRUE(row.review_reasons.empty());

    // The source outweighs the category here: money moved between payment methods is no new sale,
    // so no cash comes in.
    CashWorkbookSourceRow reallocation = source("income", "Магазин");
    reallocation.source_type = "shop_sale_correction_reallocation_card";
    row = classifyWorkbookOperation(reallocation);
    EXPECT_EQ(row.financial_class, FinancialClass::internalTransfer);
    EXPECT_EQ(row.cash_flow_minor, 0);

    // The category is the one that is an ordinary expense in the table above. The type still says
    // income, so the cash effect stays positive although the class is an expense.
    CashWorkbookSourceRow correction = source("income", "Хозтовары");
    correction.source_type = "cash_correction_expense_fix";
    row = classifyWorkbookOperation(correction);
    EXPECT_EQ(row.financial_class, FinancialClass::operatingExpense);  // an outflow by its source
    EXPECT_EQ(row.cash_flow_minor, 10000);

    // A deleted row is still classified and returned, but with both amounts at zero so that it
    // can't change a sum.
    CashWorkbookSourceRow deleted = source("income", "Прокат");
    deleted.deleted = true;
    row = classifyWorkbookOperation(deleted);
    EXPECT_EQ(row.cash_flow_minor, 0);
    EXPECT_EQ(row.pnl_impact_minor, 0);
    EXPECT_TRUE(hasReason(row, "Удалённая запись сохранена только для аудита"));
}

TEST(FinancialClassification, ReviewReasons) {
    FinancialOperationRow row = classifyWorkbookOperation(source("expense", "Внесение собственных средств"));
    // The full list is compared, so the wrong direction must be the only reason given.
    EXPECT_EQ(row.review_reasons,
              (std::vector<std::string>{"Внесение владельца записано как списание — проверить направление"}));
    row = classifyWorkbookOperation(source("income", "Изъятие владельца"));
    EXPECT_TRUE(hasReason(row, "Изъятие владельца записано как поступление — проверить направление"));
    EXPECT_TRUE(operationNeedsReview(row));

    // Calendar days are counted, not spans of 24 hours: from noon on 2 May to 09:00 on 5 May is
    // less than three full days, yet gives 3.
    CashWorkbookSourceRow late = source("income", "Прокат");
    late.created_at = at("2026-05-05T09:00:00");
    row = classifyWorkbookOperation(late);
    EXPECT_EQ(row.backdated_days, 3);
    EXPECT_EQ(row.review_reasons, (std::vector<std::string>{"Внесено задним числом: 3 дн."}));
    // Only 21 hours later, but on the next date, so it counts as 1. One day is recorded without
    // asking for a review.
    late.created_at = at("2026-05-03T09:00:00");
    row = classifyWorkbookOperation(late);
    EXPECT_EQ(row.backdated_days, 1);
    EXPECT_TRUE(row.review_reasons.empty());
    EXPECT_FALSE(operationNeedsReview(row));
    // A row entered before its operation took place gives 0, not a negative number.
    late.created_at = at("2026-04-20T09:00:00");
    EXPECT_EQ(classifyWorkbookOperation(late).backdated_days, 0);

    const char* const payrollReason = "В комментарии найден период зарплаты — требуется подтверждение";
    // A month has to begin a word: it is found in "мартовская" but not inside "Смарт-часы", and an
    // underscore before it counts as part of the word. Brackets and commas do separate words.
    // Numbers follow the same rule, so the 12.5 stuck to a letter is no period.
    for (const auto& [comment, reason] : std::vector<std::pair<std::string, bool>>{{"за март", true},
                                                                                   {"за 03.2024", true},
                                                                                   {"Смарт-часы", false},
                                                                                   {"аванс, сентябрь", true},
                                                                                   {"премия (май)", true},
                                                                                   {"x12.5", false},
                                                                                   {"мартовская", true},
                                                                                   {"премия_март", false}}) {
        CashWorkbookSourceRow pay = source("expense", "Зарплата", comment);
        EXPECT_EQ(hasReason(classifyWorkbookOperation(pay), payrollReason), reason) << comment;
        // Once the period comes from a structured field, the comment no longer matters and the
        // reason must go away for the same text.
        pay.period_basis = "Структурированный период: payroll_period";
        EXPECT_FALSE(hasReason(classifyWorkbookOperation(pay), payrollReason)) << comment;
    }
    // The digits 23.04 would pass as a period by themselves, but not as the tail of a longer
    // number. A slash works as a separator as well as a dot.
    EXPECT_FALSE(mentionsPayrollPeriod("123.04"));
    EXPECT_TRUE(mentionsPayrollPeriod("выплата 1/5"));

    row = classifyWorkbookOperation(source("out", "Хозтовары"));
    EXPECT_EQ(row.review_reasons, (std::vector<std::string>{"Не удалось уверенно определить финансовый класс"}));
}

TEST(FinancialClassification, DuplicatesClusterWithinFifteenMinutes) {
    std::vector<FinancialOperationRow> rows;
    // The id comes from the number of rows so far, taken before the new one is added, so the ids
    // run op-0, op-1 and on. Type, category and comment are the same in all rows, which leaves
    // time, amount and deletion to decide.
    const auto add = [&](const char* created, std::int64_t amount = 10000, bool deleted = false) {
        CashWorkbookSourceRow row = source("expense", "Хозтовары", "лампы", amount);
        row.entity_id = "op-" + std::to_string(rows.size());
        row.created_at = at(created);
        row.deleted = deleted;
        rows.push_back(classifyWorkbookOperation(row));
    };
    add("2026-05-02T12:00:00");
    add("2026-05-02T12:10:00");               // 10 minutes after: same cluster
    add("2026-05-02T12:30:00");               // 20 minutes after the second: alone
    add("2026-05-02T12:31:00", 10000, true);  // deleted: never marked
    // Added last of the first five but created between the first two. The different amount keeps
    // it out of their group, and it doesn't break the pair either.
    add("2026-05-02T12:05:00", 500000);       // other amount
    add("2026-05-02T13:00:00");
    add("2026-05-02T13:16:00");  // 16 minutes: not marked
    add("2026-05-02T14:00:00");
    add("2026-05-02T14:14:00");
    // The gap is measured from the row before, not from the first of the group: 14:00 to 14:28 is
    // 28 minutes, but each step is 14.
    add("2026-05-02T14:28:00");  // a chain within 15 minutes each: one cluster

    const std::vector<FinancialOperationRow> marked = markDuplicateOperations(rows);
    std::vector<std::string> marks;
    for (const FinancialOperationRow& row : marked) marks.push_back(row.duplicate_group_id);
    // The marks stand in the order the rows were added. Rows left alone use up no number, so the
    // second group is DUP-0002 even though several single rows lie between the two.
    EXPECT_EQ(marks, (std::vector<std::string>{"DUP-0001", "DUP-0001", "", "", "", "", "", "DUP-0002", "DUP-0002",
                                               "DUP-0002"}));
    // Belonging to a duplicate group puts a row up for review, here an otherwise ordinary expense.
    EXPECT_TRUE(operationNeedsReview(marked[0]));
    EXPECT_EQ(marked[0].id, rows[0].id);
}

}  // namespace
}  // namespace nurv
